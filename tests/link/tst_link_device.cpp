// The device link against the simulated device over a pseudo-terminal,
// through the real serial port code.
#include "CL_Funcs.h"
#include "CL_cls_HardwareStatus.h"
#include "CL_cls_PjSettings.h"
#include "ComPort.h"
#include "DeviceSimulator.h"
#include "SimPtyEndpoint.h"
#include "dm_IF_ForHardware.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <utility>

namespace {

// The host's own hint, handed to the link in init(). hangUpDuringWait() expects the line logged
// for a lost port to end with exactly this text.
const QString kAdvice = QStringLiteral("アダプターを差し直してください。");

using TLinkCall = std::function<bool(Tmod_IF_ForHardware&)>;

// One call on the link and the frames it must put on the wire. Frames are written without their
// ESC and CR, which Wire() adds for the raw comparison. Name serves both as the data row's name
// and as the failure message in closedPort().
struct TCommandCase {
    const char* Name;
    TLinkCall Call;
    QStringList Frames;
};

// Builds a picture-in-picture state in one expression so that a case fits in the table. The source
// is given as a plain number and cast to its enum unchecked, so it should be one the enum knows.
TPiPStat PiP(TPiPMode a_Mode, int a_Source, bool a_View, TDivisionSettings a_Division, int a_Size,
             int a_X, int a_Y) {
    TPiPStat pip;
    pip.Mode = a_Mode;
    pip.SubSource = static_cast<THdmiInputSourceNum>(a_Source);
    pip.Standard_View = a_View;
    pip.Division_View = a_Division;
    pip.Size = a_Size;
    pip.PositionX = a_X;
    pip.PositionY = a_Y;
    return pip;
}

// Builds settings whose values can all be followed into a COM frame or back out of one. The result
// is shared so that a table entry can keep it alive by holding a copy of the pointer.
std::shared_ptr<TPjSettings> Setting(int a_Id, TBaudRate a_Baud, TParityBits a_Parity,
                                     TFlowControl a_Flow, int a_Interval, int a_Timeout) {
    auto settings = std::make_shared<TPjSettings>("x", a_Id, pjtUser);
    settings->ComPortSettings().SetBaudrate(a_Baud);
    settings->ComPortSettings().SetParity(a_Parity);
    settings->ComPortSettings().SetFlowControl(a_Flow);
    settings->CmdSettings().SetCmdResponseCheckInterval(a_Interval);
    settings->CmdSettings().SetCmdReceiveTimeout(a_Timeout);
    return settings;
}

// The table is built once, on first use, and the same vector then serves commandBytes_data(),
// commandBytes() and closedPort(). Rows are addressed by index, so it must not change while the
// tests run.
const std::vector<TCommandCase>& CommandCases() {
    static const std::vector<TCommandCase> cases = [] {
        TDswStat dsw;
        dsw.SetValue_ByCmdStr("10100000");
        // The "com set" case captures this shared pointer by value. A reference would dangle,
        // because the lambda is kept in the static table after this function has returned.
        // Expected frame: 030211005 is id 03, then 021 for baud rate, parity and flow control,
        // then interval 10 and time-out 05.
        const auto com = Setting(3, br9600, prEven, fcHardware, 10, 5);
        using L = Tmod_IF_ForHardware;
        // Numbers are packed without separators, so each width matters. Switches 10100000 behind
        // the on digit give 110100000; output 2 with mode 2 and time 50 gives 2050; volumes 5, 10,
        // 100, 0, 0 and a set flag give 005 010 100 000 000 1 run together.
        return std::vector<TCommandCase>{
            {"run mode",
             [](L& l) { return l.SendCmd_ForRun_RequestRunMode(false); },
             {"@RUN ?MOD"}},
            {"power", [](L& l) { return l.SendCmd_ForRun_RequestSysPowerStat(); }, {"@RUN ?PWR"}},
            {"gpo", [](L& l) { return l.SendCmd_ForRun_RequestGpioOutputStat(); }, {"@RUN ?GPO:0"}},
            {"pjp", [](L& l) { return l.SendCmd_ForRun_RequestPjPowerStat(); }, {"@RUN ?PJP:0"}},
            {"hop",
             [](L& l) { return l.SendCmd_ForRun_RequestHdmiOutputSelStat(2); },
             {"@RUN ?HOP:2"}},
            {"pip request",
             [](L& l) { return l.SendCmd_ForRun_RequestPiPStat(1); },
             {"@RUN ?PIP:1", "@RUN ?PDS:1", "@RUN ?SSC:1"}},
            {"aop", [](L& l) { return l.SendCmd_ForRun_RequestAudioOutputStat(); }, {"@RUN ?AOP"}},
            {"vli", [](L& l) { return l.SendCmd_ForRun_RequestInputVolume(); }, {"@RUN ?VLI"}},
            {"vlm", [](L& l) { return l.SendCmd_ForRun_RequestMicVolume(); }, {"@RUN ?VLM"}},
            {"power on",
             [dsw](L& l) { return l.SendCmd_ForRun_SetSysPowerStat_On(dsw); },
             {"@RUN >PWR 110100000"}},
            {"power off",
             [](L& l) { return l.SendCmd_ForRun_SetSysPowerStat_Off(); },
             {"@RUN >PWR 0"}},
            {"gpo short",
             [](L& l) { return l.SendCmd_ForRun_SetGpioOutputStat(0, 1, -1); },
             {"@RUN >GPO:0 1"}},
            {"gpo one-shot",
             [](L& l) { return l.SendCmd_ForRun_SetGpioOutputStat(2, 2, 50); },
             {"@RUN >GPO:2 2050"}},
            {"pjp on",
             [](L& l) { return l.SendCmd_ForRun_SetPjPowerStat(1, true); },
             {"@RUN >PJP:1 1"}},
            {"pjp all off",
             [](L& l) { return l.SendCmd_ForRun_SetPjPowerStat(0, false); },
             {"@RUN >PJP:0 0"}},
            {"hop set",
             [](L& l) { return l.SendCmd_ForRun_SetHdmiOutputSelStat(2, 3, false); },
             {"@RUN >HOP:2 30"}},
            {"hop blackout",
             [](L& l) { return l.SendCmd_ForRun_SetHdmiOutputSelStat(1, 0, true); },
             {"@RUN >HOP:1 01"}},
            {"pip standard",
             [](L& l) {
                 // A standard picture takes two frames. PIP carries source 2 and view 1 as 21; PDS
                 // carries size 25, X 1920 and Y 1080 as 2519201080, the positions being four
                 // digits wide.
                 return l.SendCmd_ForRun_SetPiPStat(
                     1, PiP(pmStandard, 2, true, dsSubLeft, 25, 1920, 1080));
             },
             {"@RUN >PIP:1 21", "@RUN >PDS:1 2519201080"}},
            {"pip wide size",
             [](L& l) {
                 // Size 100 takes three digits where 25 took two, so the PDS value grows to eleven
                 // characters: 100, 0000, 0005. The size field has no fixed width, unlike the
                 // positions behind it.
                 return l.SendCmd_ForRun_SetPiPStat(2,
                                                    PiP(pmStandard, 0, false, dsNone, 100, 0, 5));
             },
             {"@RUN >PIP:2 00", "@RUN >PDS:2 10000000005"}},
            {"split none",
             [](L& l) {
                 // A divided picture takes the single SSC frame, and its position is not sent.
                 // This case and the next both pass size 25, yet with dsNone the two digits after
                 // the source are 00, while dsSubLeft gives 12.
                 return l.SendCmd_ForRun_SetPiPStat(1, PiP(pmDivision, 4, true, dsNone, 25, 1, 1));
             },
             {"@RUN >SSC:1 400"}},
            {"split left",
             [](L& l) {
                 return l.SendCmd_ForRun_SetPiPStat(2,
                                                    PiP(pmDivision, 3, false, dsSubLeft, 25, 1, 1));
             },
             {"@RUN >SSC:2 312"}},
            {"aop set",
             [](L& l) { return l.SendCmd_ForRun_SetAudioOutputStat(2); },
             {"@RUN >AOP 2"}},
            {"vli set",
             [](L& l) { return l.SendCmd_ForRun_SetInputVolume(5, 10, 100, 0, 0, true); },
             {"@RUN >VLI 0050101000000001"}},
            {"vlm set",
             [](L& l) { return l.SendCmd_ForRun_SetMicVolume(7, false); },
             {"@RUN >VLM 0070"}},
            {"mode start",
             [](L& l) { return l.SendCmd_ForRun_SetPjConfigExecType(pjcExecType_Start, false); },
             {"@RUN >PJC 0"}},
            {"mode quit update",
             [](L& l) {
                 return l.SendCmd_ForRun_SetPjConfigExecType(pjcExecType_Quit_WithUpdate, false);
             },
             {"@RUN >PJC 1"}},
            {"mode quit",
             [](L& l) {
                 return l.SendCmd_ForRun_SetPjConfigExecType(pjcExecType_Quit_WithoutUpdate, false);
             },
             {"@RUN >PJC 2"}},
            {"com request",
             [](L& l) { return l.SendCmd_ForPjConfig_RequestComSettings(1, false); },
             {"@PJC:1 ?COM"}},
            {"pon request",
             [](L& l) { return l.SendCmd_ForPjConfig_RequestPowerOnCmd(2, false); },
             {"@PJC:2 ?PON"}},
            {"pof request",
             [](L& l) { return l.SendCmd_ForPjConfig_RequestPowerOffCmd(1, false); },
             {"@PJC:1 ?POF"}},
            {"prq request",
             [](L& l) { return l.SendCmd_ForPjConfig_RequestPowerStatRequestCmd(1, false); },
             {"@PJC:1 ?PRQ"}},
            {"pnt request",
             [](L& l) {
                 return l.SendCmd_ForPjConfig_RequestPowerStatNotifyCmd(2, pjpsRunning, false);
             },
             {"@PJC:2 ?PNT:1"}},
            {"com set",
             [com](L& l) { return l.SendCmd_ForPjConfig_SetComSettings(1, com.get(), false); },
             {"@PJC:1 >COM 030211005"}},
            {"com none",
             [](L& l) { return l.SendCmd_ForPjConfig_SetComSettings(1, nullptr, false); },
             {"@PJC:1 >COM 00"}},
            {"pon set",
             [](L& l) {
                 // The value goes out as a two-digit count and the hex pairs without their commas:
                 // six values become 06 and then 505752204F4E. An empty command, as in the next
                 // case, becomes 00.
                 return l.SendCmd_ForPjConfig_SetPowerOnCmd(1, "50,57,52,20,4F,4E", false);
             },
             {"@PJC:1 >PON 06505752204F4E"}},
            {"pof empty",
             [](L& l) { return l.SendCmd_ForPjConfig_SetPowerOffCmd(1, "", false); },
             {"@PJC:1 >POF 00"}},
            {"prq wildcard",
             [](L& l) {
                 // A wildcard ** counts as a value like the others and is sent as it stands, so
                 // three values give 0350**4E.
                 return l.SendCmd_ForPjConfig_SetPowerStatRequestCmd(2, "50,**,4E", false);
             },
             {"@PJC:2 >PRQ 0350**4E"}},
            {"pnt set",
             [](L& l) {
                 return l.SendCmd_ForPjConfig_SetPowerStatNotifyCmd(1, pjpsStandby, "30", false);
             },
             {"@PJC:1 >PNT:0 0130"}},
            {"battery",
             [](L& l) { return l.SendCmd_ForCslDebug_RequestBatteryLevel(); },
             {"@CSL ?VLT"}},
        };
    }();
    return cases;
}

// Each character goes out as the low 8 bits of its code: text that is not
// printable ASCII, or a command that is no command text, would end the frame
// early or change it on the wire. None of these sends anything.
const std::vector<TCommandCase>& UnsendableCases() {
    static const std::vector<TCommandCase> cases = [] {
        using L = Tmod_IF_ForHardware;
        // The two Chinese characters have the codes 4E0D and 4E1B, so their low bytes are 0D and
        // 1B, which are CR and ESC. Cut to eight bits, the text would end its own frame and start
        // a second one that reads "@RUN >PWR 0".
        const QString forged =
            QStringLiteral("50") + QChar(0x4E0D) + QChar(0x4E1B) + QStringLiteral("@RUN >PWR 0");
        // The character in the AOP row has the code 6539. Its low byte 39 is the digit 9, so the
        // frame would look like a well-formed "@RUN >AOP 9" on the wire. That is why the check has
        // to look at the text before it is cut down to bytes.
        return std::vector<TCommandCase>{
            {"CR and ESC in a frame",
             [](L& l) { return l.SendCmd("@RUN ?MOD\r\x1b@RUN >PWR 0"); },
             {}},
            {"CR and ESC by their low byte",
             [forged](L& l) { return l.SendCmd("@RUN ?MOD " + forged); },
             {}},
            {"a letter that loses its high byte",
             [](L& l) { return l.SendCmd(QStringLiteral("@RUN >AOP 改")); },
             {}},
            {"power on command with CR by its low byte",
             [forged](L& l) { return l.SendCmd_ForPjConfig_SetPowerOnCmd(1, forged, false); },
             {}},
            {"power off value of three digits",
             [](L& l) { return l.SendCmd_ForPjConfig_SetPowerOffCmd(1, "1FF", false); },
             {}},
            {"status request of 100 values",
             [](L& l) {
                 // The values are valid one by one; it is their number that is too large, as 100
                 // does not fit the two-digit count in front of them.
                 return l.SendCmd_ForPjConfig_SetPowerStatRequestCmd(
                     1, QStringList(100, "FF").join(u','), false);
             },
             {}},
            {"notification with a space",
             [](L& l) {
                 // Values are separated by commas, so the space makes this no command text. The
                 // row also asks to wait for the answer, so it covers a refusal on the waiting
                 // path, which must still leave just one log line.
                 return l.SendCmd_ForPjConfig_SetPowerStatNotifyCmd(1, pjpsRunning, "50 4F", true);
             },
             {}},
        };
    }();
    return cases;
}

// Gives the exact bytes expected for a list of frames: ESC, the text, CR for each, with nothing
// between one frame and the next.
QByteArray Wire(const QStringList& a_Frames) {
    QByteArray bytes;
    for (const QString& frame : a_Frames) {
        bytes += '\x1b' + frame.toLatin1() + '\r';
    }
    return bytes;
}

}  // namespace

// Qt Test runs init() and cleanup() around every test function and every data row, so each row
// gets its own simulator, pseudo-terminal and link, with the port already open. A test that needs
// it closed, or opened differently, closes it first.
class TestLinkDevice : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void commandBytes_data();
    void commandBytes();
    void closedPort();
    void textThatIsNoFrameSendsNothing_data();
    void textThatIsNoFrameSendsNothing();
    void modemLinesLowAtOpen_data();
    void modemLinesLowAtOpen();
    void readDialogue();
    void comIdsReadBackAsWritten_data();
    void comIdsReadBackAsWritten();
    void faultyAnswersStillAcknowledge_data();
    void faultyAnswersStillAcknowledge();
    void wrongModeAnswer();
    void timeout();
    void unfinishedFrameDoesNotHoldTheFlush();
    void hangUpDuringWait();
    void staleBytesDroppedAtOpen_data();
    void staleBytesDroppedAtOpen();
    void framesHandledAsTheyArrive_data();
    void framesHandledAsTheyArrive();
    void bytesThatCameDuringAFrameAreHandled();

  private:
    bool Open();

    QTemporaryDir* f_Dir = nullptr;
    TDeviceSimulator* f_Sim = nullptr;
    TSimPtyEndpoint* f_Pty = nullptr;
    Tmod_IF_ForHardware* f_Link = nullptr;
    // The link works on this object through a pointer, so tests read the effect of received frames
    // here. It outlives each link, and init() resets it before the next one is attached.
    THardwareStatus f_Status;
    TCslBoxStatus f_Csl;
    // Receives what is read back from the device. Its port number selects whose answers are taken,
    // so tests that read settings set it first.
    TPjSettings_ReadTemp* f_ReadTemp = nullptr;
    // Each line the link logs, in order. Tests tell sent from received frames by the prefix of the
    // line.
    QStringList f_Log;
};

// The pseudo-terminal must be up before Open(), since its path is the port to open. The status
// objects, log writer and advice are attached before that as well, so nothing that arrives on the
// fresh port finds them missing.
void TestLinkDevice::init() {
    f_Dir = new QTemporaryDir;
    f_Sim = new TDeviceSimulator;
    f_Pty = new TSimPtyEndpoint(f_Sim);
    QVERIFY2(f_Pty->Start(f_Dir->filePath("device")), qPrintable(f_Pty->ErrorString()));
    f_Link = new Tmod_IF_ForHardware;
    f_ReadTemp = new TPjSettings_ReadTemp;
    f_Status.Init();
    f_Log.clear();
    f_Link->SetHardwareStatus(&f_Status);
    f_Link->SetCslBoxStatus(&f_Csl);
    f_Link->SetPjSettings_ReadTemp(f_ReadTemp);
    f_Link->SetEnvSetting("KTR-PV71A");
    f_Link->SetLogWriter([this](const QString& a_Line) { f_Log << a_Line; });
    f_Link->SetPortLostAdvice(kAdvice);
    QVERIFY(Open());
}

void TestLinkDevice::cleanup() {
    // The link goes first, because it still points to the status, the read settings and the log.
    // The endpoint goes before the simulator it was built on, and the directory holding the device
    // path goes last.
    delete f_Link;
    delete f_Pty;
    delete f_Sim;
    delete f_ReadTemp;
    delete f_Dir;
}

// Opens the link on the simulator's current path. Also used to open again after a hang-up, and in
// staleBytesDroppedAtOpen() on a port that may still be open.
bool TestLinkDevice::Open() {
    TMyComPortSettings settings;
    settings.SetBaudrate(br38400);
    settings.SetParity(prNone);
    settings.SetFlowControl(fcHardware);
    return f_Link->OpenComPort(f_Pty->PortPath(), settings);
}

void TestLinkDevice::commandBytes_data() {
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < CommandCases().size(); ++i) {
        QTest::newRow(CommandCases()[i].Name) << int(i);
    }
}

void TestLinkDevice::commandBytes() {
    QFETCH(int, index);
    const TCommandCase& c = CommandCases()[std::size_t(index)];
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(c.Call(*f_Link));
    // The pty cannot report CTS: it counts as asserted, so no CTS wait.
    QVERIFY(elapsed.elapsed() < 900);
    // The bytes cross the pseudo-terminal through the event loop, so the frames are polled for
    // instead of compared at once. The raw comparison after it catches what a frame list would not
    // show, such as stray bytes between frames.
    QTRY_COMPARE(f_Sim->ReceivedFrames(), c.Frames);
    QCOMPARE(f_Sim->ReceivedRaw(), Wire(c.Frames));
    QStringList sent;
    for (const QString& line : std::as_const(f_Log)) {
        if (line.startsWith(QStringLiteral("送-> "))) {
            // The prefix is four characters long, the last one a space, so what remains is the
            // bare frame. Received lines carry another prefix and are skipped.
            sent << line.mid(4);
        }
    }
    QCOMPARE(sent, c.Frames);
}

void TestLinkDevice::closedPort() {
    QVERIFY(f_Link->CloseComPort());
    QVERIFY(!f_Link->IsPortOpen());
    QVERIFY(f_Link->CloseComPort());  // closing twice is fine
    for (const TCommandCase& c : CommandCases()) {
        // Every command in the table must report failure on a closed port, whatever its arguments.
        QVERIFY2(!c.Call(*f_Link), c.Name);
    }
    // Waiting operations fail at once too, after the flush.
    QElapsedTimer elapsed;
    elapsed.start();
    // Called with waiting on. The limit of 500 ms shows that it does not sit out an answer that
    // cannot come.
    QVERIFY(!f_Link->SendCmd_ForPjConfig_RequestComSettings(1, true));
    QVERIFY(elapsed.elapsed() < 500);
    // Absence cannot be polled for, so a stray byte gets time to arrive before the simulator is
    // checked.
    WaitMSec(100);
    QVERIFY(f_Sim->ReceivedRaw().isEmpty());
    QVERIFY(f_Log.isEmpty());
}

void TestLinkDevice::textThatIsNoFrameSendsNothing_data() {
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < UnsendableCases().size(); ++i) {
        QTest::newRow(UnsendableCases()[i].Name) << int(i);
    }
}

void TestLinkDevice::textThatIsNoFrameSendsNothing() {
    QFETCH(int, index);
    // The call itself has to report the refusal. The pause after it gives anything wrongly written
    // time to reach the simulator.
    QVERIFY(!UnsendableCases()[std::size_t(index)].Call(*f_Link));
    WaitMSec(200);
    QCOMPARE(f_Sim->ReceivedRaw(), QByteArray());
    // One line says why; none claims a frame was sent.
    QCOMPARE(f_Log.size(), 1);
    QVERIFY2(!f_Log[0].startsWith(QStringLiteral("送-> ")), qPrintable(f_Log[0]));
}

void TestLinkDevice::modemLinesLowAtOpen_data() {
    QTest::addColumn<int>("flow");
    QTest::addColumn<QStringList>("lines");  // output lines set while opening
    QTest::newRow("no flow control") << int(fcNone) << QStringList{"DTR off", "RTS off"};
    // RTS belongs to the handshake: the driver raises it when it can receive.
    QTest::newRow("RTS/CTS") << int(fcHardware) << QStringList{"DTR off"};
}

void TestLinkDevice::modemLinesLowAtOpen() {
    // A pty has no modem lines, so their state cannot be read back here; the
    // port reports every line it sets, which is what is checked.
    QFETCH(int, flow);
    QFETCH(QStringList, lines);
    TComPort* port = f_Link->ComPort1();
    QVERIFY(f_Link->CloseComPort());
    QObject listening;  // ends the connections below with the test
    QStringList set;
    connect(port, &TComPort::ModemLineSet, &listening,
            [&set](TComPort::TModemLine a_Line, bool a_On, bool) {
                set << QStringLiteral("%1 %2").arg(
                    a_Line == TComPort::TModemLine::DTR ? "DTR" : "RTS", a_On ? "on" : "off");
            });
    QStringList setWhenOpen;
    connect(port, &TComPort::ConnectionChanged, &listening, [&](bool a_Open) {
        if (a_Open) {
            // Keeps a copy of the lines set up to the moment the port reports itself open.
            // Comparing this copy and the full list tells a line set too late from one set in
            // time.
            setWhenOpen = set;
        }
    });

    TMyComPortSettings settings;
    settings.SetFlowControl(static_cast<TFlowControl>(flow));
    QVERIFY(f_Link->OpenComPort(f_Pty->PortPath(), settings));
    // All of it before the port counts as open, so before any command.
    QCOMPARE(setWhenOpen, lines);
    QCOMPARE(set, lines);
    // Sending must not move the lines either: the list stays as it was at opening, and the command
    // still arrives.
    QVERIFY(f_Link->SendCmd_ForRun_RequestSysPowerStat());
    QCOMPARE(set, lines);
    QTRY_COMPARE(f_Sim->ReceivedFrames(), QStringList{"@RUN ?PWR"});
}

void TestLinkDevice::readDialogue() {
    f_Sim->SetStoredComField(1, "030211005");
    f_Sim->SetStoredCmdField(1, "PON", "06505752204F4E");
    f_Sim->SetStoredCmdField(1, "POF", "00");
    f_Sim->SetStoredCmdField(1, "PRQ", "0350**4E");
    f_Sim->SetStoredCmdField(1, "PNT:0", "0130");
    f_Sim->SetStoredCmdField(1, "PNT:1", "0131");
    f_Sim->SetStoredComField(2, "012010101");  // another port: must not leak in
    // Only answers for port 1 are to be stored from here on.
    f_ReadTemp->SetRsPortNum(1);
    // Starts from no mode, so the mode checked after the start command can only have come from the
    // device's answer.
    f_Status.SetRunMode(rmNone);

    QVERIFY(f_Link->SendCmd_ForRun_SetPjConfigExecType(pjcExecType_Start, true));
    QCOMPARE(f_Status.RunMode(), rmPjConfig);
    // The answer for port 2 still acknowledges the request, so the call succeeds, but the id read
    // so far stays 0 because port 1 is selected.
    QVERIFY(f_Link->SendCmd_ForPjConfig_RequestComSettings(2, true));  // other port ignored
    QCOMPARE(f_ReadTemp->PjSettings().PjSettingId(), 0);
    QVERIFY(f_Link->SendCmd_ForPjConfig_RequestComSettings(1, true));
    QVERIFY(f_Link->SendCmd_ForPjConfig_RequestPowerOnCmd(1, true));
    QVERIFY(f_Link->SendCmd_ForPjConfig_RequestPowerOffCmd(1, true));
    QVERIFY(f_Link->SendCmd_ForPjConfig_RequestPowerStatRequestCmd(1, true));
    QVERIFY(f_Link->SendCmd_ForPjConfig_RequestPowerStatNotifyCmd(1, pjpsStandby, true));
    QVERIFY(f_Link->SendCmd_ForPjConfig_RequestPowerStatNotifyCmd(1, pjpsRunning, true));
    // Sent without waiting. The run mode request that follows does wait, and by then the device
    // must report that it is running again.
    QVERIFY(f_Link->SendCmd_ForRun_SetPjConfigExecType(pjcExecType_Quit_WithoutUpdate, false));
    QVERIFY(f_Link->SendCmd_ForRun_RequestRunMode(true));  // waits for "=MOD" when asked
    QCOMPARE(f_Status.RunMode(), rmRunning);

    const TPjSettings& read = f_ReadTemp->PjSettings();
    QCOMPARE(read.PjSettingType(), pjtRead);
    QCOMPARE(read.PjSettingId(), 3);
    QCOMPARE(read.PjSettingName(), QStringLiteral("<ポート1から読み込んだ設定>"));
    QCOMPARE(read.ComPortSettings().Baudrate(), br9600);
    QCOMPARE(read.ComPortSettings().Parity(), prEven);
    QCOMPARE(read.ComPortSettings().FlowControl(), fcHardware);
    QCOMPARE(read.CmdSettings().CmdResponseCheckInterval(), 10);
    QCOMPARE(read.CmdSettings().CmdReceiveTimeout(), 5);
    // The reverse of sending: the count 06 is dropped and the pairs get their commas back. A
    // stored 00 turns into an empty command, as the next check shows.
    QCOMPARE(read.CmdList().PowerOn, QStringLiteral("50,57,52,20,4F,4E"));
    QCOMPARE(read.CmdList().PowerOff, QString());
    QCOMPARE(read.CmdList().PowerStatusRequest, QStringLiteral("50,**,4E"));
    QCOMPARE(read.CmdList().PowerStatusNotify_Standby, QStringLiteral("30"));
    QCOMPARE(read.CmdList().PowerStatusNotify_Running, QStringLiteral("31"));

    // Each step is logged as sent, then as received.
    QVERIFY(f_Log.indexOf(QStringLiteral("送-> @PJC:1 ?COM")) <
            f_Log.indexOf(QStringLiteral("->受 @PJC:1 =COM 030211005")));
}

void TestLinkDevice::comIdsReadBackAsWritten_data() {
    QTest::addColumn<int>("id");
    // Covers both sides of the step from one digit to two, as the id has two digits in the frame.
    // Id 0 stands for no settings and is written by passing null.
    for (int id : {0, 1, 9, 10, 16}) {
        QTest::addRow("id %d", id) << id;
    }
}

// Writes settings to the device, reads them back and compares, so an error in either direction
// shows up. Both calls wait for their answer, so the read cannot overtake the write.
void TestLinkDevice::comIdsReadBackAsWritten() {
    QFETCH(int, id);
    const auto written = Setting(id, br19200, prOdd, fcNone, 7, 3);
    f_ReadTemp->SetRsPortNum(2);
    QVERIFY(f_Link->SendCmd_ForPjConfig_SetComSettings(2, id == 0 ? nullptr : written.get(), true));
    // An id that no row uses. Without it the row for id 0 could pass on a value left from before
    // the read.
    f_ReadTemp->PjSettings().SetPjSettingId(-1);
    QVERIFY(f_Link->SendCmd_ForPjConfig_RequestComSettings(2, true));
    const TPjSettings& read = f_ReadTemp->PjSettings();
    QCOMPARE(read.PjSettingId(), id);
    // Empty settings go out as a bare 00 with no further fields, so there is nothing else to
    // compare for id 0.
    if (id != 0) {
        QCOMPARE(read.ComPortSettings().Baudrate(), br19200);
        QCOMPARE(read.ComPortSettings().Parity(), prOdd);
        QCOMPARE(read.ComPortSettings().FlowControl(), fcNone);
        QCOMPARE(read.CmdSettings().CmdResponseCheckInterval(), 7);
        QCOMPARE(read.CmdSettings().CmdReceiveTimeout(), 3);
    }
}

void TestLinkDevice::faultyAnswersStillAcknowledge_data() {
    QTest::addColumn<QByteArray>("garbage");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("trailing");
    // The garbage holds a CR of its own, ahead of any ESC. It must not be taken for the end of a
    // frame.
    QTest::newRow("garbage in front") << QByteArray("\r\nxx") << 0 << 0 << QString();
    QTest::newRow("split writes") << QByteArray() << 3 << 0 << QString();
    // The delay of 1500 ms is well inside the answer time-out, which timeout() finds to be at
    // least 5000 ms.
    QTest::newRow("late answer") << QByteArray() << 0 << 1500 << QString();
    // Another frame right behind the acknowledgement, in the same read.
    QTest::newRow("ack then frame") << QByteArray() << 0 << 0 << QStringLiteral("@RUN =PWR 1");
}

// Each fault disturbs how the answer arrives, not what it says, so the call must succeed and store
// the same value in all rows: 0250** is read as 50,**.
void TestLinkDevice::faultyAnswersStillAcknowledge() {
    QFETCH(QByteArray, garbage);
    QFETCH(int, chunk);
    QFETCH(int, delay);
    QFETCH(QString, trailing);
    TSimFaults faults;
    faults.Garbage = garbage;
    faults.SplitChunkBytes = chunk;
    // Matters for the row with chunks of 3 bytes. The answer "@PJC:1 =PON 0250**" is 20 bytes with
    // ESC and CR, so it comes in seven pieces, and the link must put them together while it waits.
    faults.SplitGapMSec = 20;
    faults.AnswerDelayMSec = delay;
    faults.TrailingFrame = trailing;
    f_Sim->SetFaults(faults);
    f_Sim->SetStoredCmdField(1, "PON", "0250**");
    f_ReadTemp->SetRsPortNum(1);

    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(f_Link->SendCmd_ForPjConfig_RequestPowerOnCmd(1, true));
    // Returning before the delay is over would mean that something other than the answer was taken
    // as the acknowledgement.
    QVERIFY(elapsed.elapsed() >= delay);
    QCOMPARE(f_ReadTemp->PjSettings().CmdList().PowerOn, QStringLiteral("50,**"));
    if (!trailing.isEmpty()) {
        // The call may return on the acknowledgement before the frame behind it is handled, so its
        // effect is polled for.
        QTRY_COMPARE(f_Status.PowerStat(), psPowerOn);
    }
}

void TestLinkDevice::wrongModeAnswer() {
    // "=MOD" acknowledges whatever mode it names; the caller checks the mode.
    TSimFaults faults;
    faults.WrongModeAnswer = true;
    f_Sim->SetFaults(faults);
    // The call succeeds although the device names another mode than the one requested. The status
    // then holds the mode the device named, which is what a caller has to look at.
    QVERIFY(f_Link->SendCmd_ForRun_SetPjConfigExecType(pjcExecType_Start, true));
    QCOMPARE(f_Status.RunMode(), rmRunning);
}

void TestLinkDevice::timeout() {
    TSimFaults faults;
    faults.SilentOps = {"?COM"};
    f_Sim->SetFaults(faults);
    f_ReadTemp->SetRsPortNum(1);
    // Unrelated traffic during the wait does not acknowledge.
    QTimer::singleShot(500, f_Sim, [this] { f_Sim->SendUnsolicited("@RUN =PWR 0"); });
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!f_Link->SendCmd_ForPjConfig_RequestComSettings(1, true));
    // The upper limit leaves two seconds for the flush before sending and for a slow machine.
    QVERIFY(elapsed.elapsed() >= 5000);
    QVERIFY(elapsed.elapsed() < 7000);
    QCOMPARE(f_Status.PowerStat(), psStandby);  // still applied while waiting
    // A missing answer is no lost line: the port stays open for the next command.
    QVERIFY(f_Link->IsPortOpen());
}

void TestLinkDevice::unfinishedFrameDoesNotHoldTheFlush() {
    // The start of a frame whose CR never comes sits in the receive buffer.
    emit f_Sim->BytesToPc("\x1b@RUN =MOD P");
    // The leftover must be in the buffer before the command is sent; otherwise the flush would
    // find nothing to wait for and the time limits below would prove nothing.
    QTRY_VERIFY(!f_Link->RxBuff().isEmpty());
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(f_Link->SendCmd_ForRun_SetPjConfigExecType(pjcExecType_Start, true));
    // The flush gives the unfinished frame about a second to complete and then sends anyway. The
    // answer arriving behind the leftover must still be understood, as the run mode shows.
    QVERIFY(elapsed.elapsed() >= 1000);
    QVERIFY(elapsed.elapsed() < 2500);
    QCOMPARE(f_Status.RunMode(), rmPjConfig);
}

void TestLinkDevice::hangUpDuringWait() {
    QSignalSpy lost(f_Link->ComPort1(), &TComPort::ConnectionLost);
    TSimFaults faults;
    // The first request is answered normally; the line drops on the second, while the link is
    // waiting.
    faults.HangUpAfterFrames = 2;
    f_Sim->SetFaults(faults);
    f_ReadTemp->SetRsPortNum(1);
    QVERIFY(f_Link->SendCmd_ForPjConfig_RequestComSettings(1, true));  // frame 1 answered

    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!f_Link->SendCmd_ForPjConfig_RequestPowerOnCmd(1, true));  // frame 2: line drops
    QVERIFY(elapsed.elapsed() < 2000);  // no waiting out the answer time-out
    QVERIFY(!f_Link->IsPortOpen());
    QCOMPARE(lost.count(), 1);

    // No flood of errors afterwards, and the link stays usable.
    WaitMSec(300);
    QCOMPARE(lost.count(), 1);
    const auto disconnects = f_Log.filter(QStringLiteral("通信ポートが切断されました"));
    QCOMPARE(disconnects.size(), 1);
    // What happened first; the system's text (a modem-line query on a pty
    // that hung up) only as the detail.
    const QString lostLine = disconnects.first();
    QVERIFY2(lostLine.startsWith(QStringLiteral(
                 "通信ポートが切断されました。ケーブルやアダプターが外れたか、相手側が切断しまし"
                 "た（詳細: ")),
             qPrintable(lostLine));
    QVERIFY2(!lostLine.contains(QStringLiteral("切断されました（")), qPrintable(lostLine));
    // What to do, as the host says it, and a full stop as the other lines.
    QVERIFY2(lostLine.endsWith(QStringLiteral("）。") + kAdvice), qPrintable(lostLine));
    QVERIFY(!f_Link->SendCmd_ForRun_RequestSysPowerStat());
    // Closing a port that was already lost counts as success, as closing twice does.
    QVERIFY(f_Link->CloseComPort());

    // The order matters: the simulator must stop hanging up and the endpoint must exist again on
    // the same path before the port is opened. The last request then shows that the same link
    // object works after the loss.
    f_Sim->SetFaults(TSimFaults());
    f_Sim->ClearHangUp();
    QVERIFY(f_Pty->Start(f_Pty->PortPath()));
    QVERIFY(Open());
    QVERIFY(f_Link->SendCmd_ForPjConfig_RequestComSettings(1, true));
}

void TestLinkDevice::staleBytesDroppedAtOpen_data() {
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("stale");
    // The answer to a command of the last session, still queued on the line.
    QTest::newRow("answer queued on the line") << true << QByteArray("\x1b@RUN =MOD PJC\r");
    // Half an answer left by a hang-up, already in our buffer.
    QTest::newRow("half answer in our buffer") << false << QByteArray("\x1b@RUN =MOD P");
}

void TestLinkDevice::staleBytesDroppedAtOpen() {
    QFETCH(bool, closed);
    QFETCH(QByteArray, stale);
    if (closed) {
        // In the other row the port stays open, so Open() below also has to cope with a port that
        // is already open.
        QVERIFY(f_Link->CloseComPort());
    }
    emit f_Sim->BytesToPc(stale);
    if (closed) {
        WaitMSec(100);  // the bytes wait in the driver
    } else {
        QTRY_COMPARE(f_Link->RxBuff(), QString::fromLatin1(stale));
    }
    // Leaves only what is logged after the opening, so the final comparison can ask for exactly
    // one line.
    f_Log.clear();
    QVERIFY(Open());
    QVERIFY(f_Link->RxBuff().isEmpty());

    // The first answer after the opening is taken whole, and alone.
    f_Sim->SendUnsolicited("@RUN =PWR 1");
    QTRY_COMPARE(f_Status.PowerStat(), psPowerOn);
    WaitMSec(100);
    // The stale answer in the first row is a complete frame naming PJC. Had it survived the
    // opening, the run mode would have changed and a second line would be in the log.
    QCOMPARE(f_Status.RunMode(), rmNone);
    QCOMPARE(f_Log, QStringList{QStringLiteral("->受 @RUN =PWR 1")});
}

// Most rows allow a slice of 4 ms, enough to handle what a read brings straight away. The last row
// sets it to 0, which still handles one frame per read and leaves the next to the timer.
void TestLinkDevice::framesHandledAsTheyArrive_data() {
    QTest::addColumn<QList<QByteArray>>("writes");  // the device's writes, apart in time
    QTest::addColumn<int>("sliceMSec");
    QTest::addColumn<QStringList>("frames");
    const QByteArray pwr = "\x1b@RUN =PWR 1\r";
    const QByteArray aop = "\x1b@RUN =AOP 2\r";
    const QStringList both{"@RUN =PWR 1", "@RUN =AOP 2"};
    QTest::newRow("one frame") << QList<QByteArray>{pwr} << 4 << QStringList{"@RUN =PWR 1"};
    QTest::newRow("split over three reads")
        << QList<QByteArray>{"\x1b@RU", "N =PW", "R 1\r"} << 4 << QStringList{"@RUN =PWR 1"};
    QTest::newRow("garbage in front")
        << QList<QByteArray>{"xy" + pwr} << 4 << QStringList{"@RUN =PWR 1"};
    QTest::newRow("two in one read") << QList<QByteArray>{pwr + aop} << 4 << both;
    QTest::newRow("one and the start of the next")
        << QList<QByteArray>{pwr + "\x1b@RUN =AO", "P 2\r"} << 4 << both;
    // A slice that ends after one frame: the timer takes the rest, in order.
    QTest::newRow("slice over after one") << QList<QByteArray>{pwr + aop} << 0 << both;
}

void TestLinkDevice::framesHandledAsTheyArrive() {
    QFETCH(QList<QByteArray>, writes);
    QFETCH(int, sliceMSec);
    QFETCH(QStringList, frames);
    f_Link->SetRxSliceMSec(sliceMSec);
    // Connected after the link: runs once the link has had the bytes.
    struct TAfterRead {
        QString Waiting;  // what the link left in its buffer
        bool TimerRunning = false;
        int Handled = 0;
    };
    QList<TAfterRead> reads;
    QObject listening;
    // Records, after each read, what the link left in its buffer, whether its timer runs and how
    // many frames it has handled. The log size gives that number, as each received frame is logged
    // as one line.
    connect(f_Link->ComPort1(), &TComPort::RxChar, &listening, [&] {
        reads.append(
            {f_Link->RxBuff(), f_Link->IsRxBuffCheckRunning(), static_cast<int>(f_Log.size())});
    });
    for (const QByteArray& bytes : writes) {
        emit f_Sim->BytesToPc(bytes);
        // Keeps the writes apart in time, so that the port sees them as separate reads.
        WaitMSec(30);
    }
    QStringList expected;
    for (const QString& frame : frames) {
        expected << QStringLiteral("->受 ") + frame;
    }
    QTRY_COMPARE(f_Log, expected);
    QVERIFY(!reads.isEmpty());
    for (const TAfterRead& read : std::as_const(reads)) {
        // Nothing that could be handled waits for a tick: at most the start
        // of a frame, which only more bytes can complete.
        const bool onlyUnfinished =
            read.Waiting.isEmpty() ||
            (read.Waiting.startsWith(QChar(0x1B)) && !read.Waiting.contains(QChar(0x0D)));
        if (sliceMSec > 0) {
            QVERIFY2(onlyUnfinished, qPrintable(read.Waiting.toLatin1().toPercentEncoding()));
            QVERIFY(!read.TimerRunning);
        } else {
            // With no time left a complete frame may stay in the buffer, but only while the timer
            // runs. With neither, it would lie there until more bytes came.
            QVERIFY(onlyUnfinished || read.TimerRunning);
        }
    }
    if (sliceMSec > 0) {
        QCOMPARE(reads.last().Handled, frames.size());  // by the read that brought the last CR
    } else {
        // In the row with a slice of 0 both frames come in one read: the first is handled at once,
        // and the second is logged later from the timer.
        QCOMPARE(reads.last().Handled, 1);
    }
    // The timer has to stop once the buffer is empty.
    QTRY_VERIFY(!f_Link->IsRxBuffCheckRunning());
}

void TestLinkDevice::bytesThatCameDuringAFrameAreHandled() {
    // A frame's handling that lets events run (a log writer, a refresh):
    // the port reads what comes meanwhile but gives no signal inside its own,
    // and no more bytes come to give one later.
    bool first = true;
    f_Link->SetLogWriter([this, &first](const QString& a_Line) {
        f_Log << a_Line;
        // True for the first line only. Without this the second frame's own log line would send
        // yet another frame, and so on without end.
        if (std::exchange(first, false)) {
            emit f_Sim->BytesToPc("\x1b@RUN =AOP 2\r");
            // Lets events run while the first frame is still being handled, so the second frame
            // reaches the port inside that handling.
            WaitMSec(50);
        }
    });
    emit f_Sim->BytesToPc("\x1b@RUN =PWR 1\r");
    QTRY_COMPARE(f_Log, (QStringList{"->受 @RUN =PWR 1", "->受 @RUN =AOP 2"}));
    // Shows that the second frame took effect and was not merely logged.
    QCOMPARE(f_Status.AudioOutputSelStat(), aoutOutput_2);
}

// Runs the tests under a core application without a GUI, which is enough for the timers, signals
// and port events used here.
QTEST_GUILESS_MAIN(TestLinkDevice)
#include "tst_link_device.moc"
