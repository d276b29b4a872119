// The read and write dialogues against the simulated device over a
// pseudo-terminal, through the real link and serial port code.
#include "CL_cls_HardwareStatus.h"
#include "CL_cls_PjSettings.h"
#include "DeviceSimulator.h"
#include "SimPtyEndpoint.h"
#include "cls_EnvSettings.h"
#include "cls_RsPortSettings.h"
#include "dm_IF_ForHardware.h"
#include "wf_SettingsTransfer.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "SampleSettings.h"

namespace {

// Records what the dialogue shows; "Open" opens the link on the pty.
class TRecordingHost : public TSettingsTransferHost {
  public:
    // Counts from 0, while the frames and DoProcess_ShowReadSettings use port numbers from 1:
    // index 1 is "@PJC:2".
    int PortIndex = 0;
    // Has to be set before the dialogue may open the port, since calling an empty std::function
    // throws. init() does so.
    std::function<bool()> OpenAction;
    QStringList Errors;
    QStringList Infos;
    QList<int> Shown;

    int RsPortIndex() const override { return PortIndex; }
    bool DoProcess_ComPortOpen() override { return OpenAction(); }
    void ShowErrorMessage(const QString& a_Text) override { Errors << a_Text; }
    // Thrown from the next information message, if set.
    std::function<void()> ThrowOnInfo;
    void ShowInformationMessage(const QString& a_Text) override {
        Infos << a_Text;
        if (ThrowOnInfo) {
            // The text is recorded first, then the action is taken out of the member before it
            // runs. It therefore throws once, and the next message goes through normally.
            std::exchange(ThrowOnInfo, nullptr)();
        }
    }
    void DoProcess_ShowReadSettings(int a_RsPortNum) override { Shown << a_RsPortNum; }
};

// A dialogue is framed by a start and a quit frame. Writes quit with 1 and reads with 2, also when
// a step in between has failed.
const QString kStart = QStringLiteral("@RUN >PJC 0");
const QString kQuitWithUpdate = QStringLiteral("@RUN >PJC 1");
const QString kQuitWithoutUpdate = QStringLiteral("@RUN >PJC 2");

// The full traffic of a successful read. With commands that is 8 frames: start, ?COM, five command
// requests and quit. Without them it is 3, because a port that holds no setting is not asked for
// its commands.
QStringList ReadFrames(int a_Port, bool a_WithCommands) {
    QStringList frames{kStart, QStringLiteral("@PJC:%1 ?COM").arg(a_Port)};
    if (a_WithCommands) {
        for (const char* op : {"?PON", "?POF", "?PRQ", "?PNT:0", "?PNT:1"}) {
            frames << QStringLiteral("@PJC:%1 %2").arg(a_Port).arg(QLatin1String(op));
        }
    }
    return frames << kQuitWithoutUpdate;
}

}  // namespace

// Each test drives a whole dialogue and then checks three things: the frames the device received,
// the messages the host was given and the entries changed. Timers set before a dialogue fire
// during it, because it keeps the event loop running while it waits. Tests rely on this to
// interfere in mid-dialogue.
class TestTransfer : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void readsEachPort_data();
    void readsEachPort();
    void readFindsNoSetting();
    void writeThenReadBack();
    void writeWithoutAssignment();
    void failingStep_data();
    void failingStep();
    void unacknowledgedStart_data();
    void unacknowledgedStart();
    void wrongModeAnswer();
    void secondStartWhileWaitingDoesNothing();
    void cancelEndsAtOnceWithoutMessage();
    void hostThatThrowsLeavesNoDialogueRunning();
    void slowModeEndIsNotTakenByTheNextDialogue_data();
    void slowModeEndIsNotTakenByTheNextDialogue();
    void silentModeEndDelaysTheNextDialogueOnlyItsAnswerTime();
    void malformedAnswerFailsItsStep_data();
    void malformedAnswerFailsItsStep();
    void writeRefusesCommandThatIsNoHex_data();
    void writeRefusesCommandThatIsNoHex();
    void readKeepsNothingTheDeviceDidNotSend_data();
    void readKeepsNothingTheDeviceDidNotSend();

  private:
    // What the simulator has received up to now. A dialogue returns without waiting for its quit
    // frame to be answered, so tests comparing the full list use QTRY_COMPARE to let the last
    // frame arrive.
    QStringList Frames() const { return f_Sim->ReceivedFrames(); }

    std::unique_ptr<QTemporaryDir> f_Dir;
    TDeviceSimulator* f_Sim = nullptr;
    TSimPtyEndpoint* f_Pty = nullptr;
    // What the main window owns, made anew for each test.
    struct TOwned {
        THardwareStatus HardwareStatus;
        TEnvSettings Env;
        TPjSettings_ReadTemp ReadTemp;
        TPjSettingsList ReadList;
        TPjSettingsList List;
        TRsPortSettingsList RsPorts;
        TRecordingHost Host;
    };
    // Owns the objects that the raw pointers below refer to. Those pointers are set in init() and
    // hold until cleanup() resets this one.
    std::unique_ptr<TOwned> f_Owned;
    std::unique_ptr<Tmod_IF_ForHardware> f_Link;
    THardwareStatus* f_HardwareStatus = nullptr;
    TEnvSettings* f_Env = nullptr;
    TPjSettings_ReadTemp* f_ReadTemp = nullptr;
    TPjSettingsList* f_ReadList = nullptr;
    TPjSettingsList* f_List = nullptr;
    TRsPortSettingsList* f_RsPorts = nullptr;
    TRecordingHost* f_Host = nullptr;
    // Works through pointers to the link and the data above, so it has to be destroyed before
    // them.
    std::unique_ptr<TSettingsTransfer> f_Transfer;
};

// Builds everything anew for each test row, from the device outwards: simulator, pseudo-terminal,
// data, link, and last the dialogue object that uses them all. No entry, fault or pending answer
// passes from one row to the next.
void TestTransfer::init() {
    f_Dir = std::make_unique<QTemporaryDir>();
    f_Sim = new TDeviceSimulator(this);
    f_Pty = new TSimPtyEndpoint(f_Sim, this);
    // The port path lies in the temporary directory, so the directory has to exist before the
    // endpoint starts.
    QVERIFY2(f_Pty->Start(f_Dir->filePath("device")), qPrintable(f_Pty->ErrorString()));
    f_Owned = std::make_unique<TOwned>();
    f_HardwareStatus = &f_Owned->HardwareStatus;
    f_Env = &f_Owned->Env;
    f_ReadTemp = &f_Owned->ReadTemp;
    f_ReadList = &f_Owned->ReadList;
    f_List = &f_Owned->List;
    f_RsPorts = &f_Owned->RsPorts;
    f_Host = &f_Owned->Host;
    f_Link = std::make_unique<Tmod_IF_ForHardware>();
    f_Link->SetHardwareStatus(f_HardwareStatus);
    f_Link->SetPjSettings_ReadTemp(f_ReadTemp);
    // A silent step costs this long instead of the device's 5 s.
    f_Link->SetAnswerTimeoutMSec(300);

    f_Env->SetModel(kModel_KTR_PV71A);
    f_Link->SetEnvSetting(f_Env->Model());
    // One blank entry for each port. A read of port n replaces entry n - 1, and a blank entry is
    // recognised by its id 0.
    f_ReadList->Init_ByBlankItem(2);
    f_List->Add(SampleUserSetting());
    // Two ports, index 0 for port 1. The id set on such an entry selects which setting of f_List a
    // write sends.
    f_RsPorts->Add(std::make_unique<TRsPortSettings>());
    f_RsPorts->Add(std::make_unique<TRsPortSettings>());

    // Captures this and not the objects, so it uses the link and the endpoint that exist when it
    // is called.
    f_Host->OpenAction = [this] {
        TMyComPortSettings com;
        // These are the settings of the link to the device. They are unrelated to the projector
        // settings that the dialogues carry as data.
        com.SetBaudrate(br38400);
        com.SetParity(prNone);
        com.SetFlowControl(fcHardware);
        return f_Link->OpenComPort(f_Pty->PortPath(), com);
    };
    // Opened once here, so that each test starts with a link that is already up.
    QVERIFY(f_Host->OpenAction());

    // Only pointers are handed over and ownership stays with the fixture. The link and the
    // dialogue share the same status and read-back objects: the link collects answers in ReadTemp,
    // and the dialogue takes them from there.
    TSettingsTransferData data;
    data.Link = f_Link.get();
    data.HardwareStatus = f_HardwareStatus;
    data.EnvSettings = f_Env;
    data.PjSettings_ReadTemp = f_ReadTemp;
    data.PjSettingsList_Read = f_ReadList;
    data.PjSettingsList = f_List;
    data.RsPortSettingsList = f_RsPorts;
    f_Transfer = std::make_unique<TSettingsTransfer>(data, *f_Host);
}

// Tears down in the reverse order of use. The dialogue refers to the link and the data, the link
// refers to the data, and the endpoint refers to the simulator. The directory goes last because
// the port path lies in it.
void TestTransfer::cleanup() {
    f_Transfer.reset();
    f_Link.reset();
    f_Owned.reset();
    delete f_Pty;
    delete f_Sim;
    f_Dir.reset();
}

void TestTransfer::readsEachPort_data() {
    QTest::addColumn<int>("port");
    QTest::newRow("RS-232C-1") << 1;
    QTest::newRow("RS-232C-2") << 2;
}

void TestTransfer::readsEachPort() {
    QFETCH(int, port);
    StoreSampleSetting(*f_Sim, 1);
    StoreSampleSetting(*f_Sim, 2);
    // 3 - port is the other port: 2 for 1 and 1 for 2. Its stored field is made different so that
    // reading the wrong port would show up in the values below.
    f_Sim->SetStoredComField(3 - port, QStringLiteral("0500005050"));  // the other port differs
    f_Host->PortIndex = port - 1;

    QCOMPARE(f_Transfer->DoProcess_ReadRsPortSettings(), TSettingsTransfer::TResult::Done);
    QTRY_COMPARE(Frames(), ReadFrames(port, true));
    QCOMPARE(f_Host->Errors, QStringList());
    QCOMPARE(f_Host->Infos, QStringList{QStringLiteral("読み込みが完了しました。")});
    QCOMPARE(f_Host->Shown, QList<int>{port});
    // Back to 0 when the read is over, so the collecting object is no longer tied to a port.
    QCOMPARE(f_ReadTemp->RsPortNum(), 0);

    const TPjSettings& read = *f_ReadList->Items(port - 1);
    QCOMPARE(read.PjSettingName(), QStringLiteral("<ポート%1から読み込んだ設定>").arg(port));
    QCOMPARE(read.PjSettingType(), pjtRead);
    // The id comes from the device, not from the local list. Port 1 holds "121010501", which
    // starts with id 12 and ends with interval 05 and time-out 01.
    QCOMPARE(read.PjSettingId(), 12);
    QCOMPARE(read.ComPortSettings().Baudrate(), br19200);
    QCOMPARE(read.ComPortSettings().Parity(), prNone);
    QCOMPARE(read.ComPortSettings().FlowControl(), fcHardware);
    QCOMPARE(read.CmdSettings().CmdResponseCheckInterval(), 5);
    // The sample's time-out equals its port number, so a value taken from the wrong port cannot go
    // unnoticed.
    QCOMPARE(read.CmdSettings().CmdReceiveTimeout(), port);
    QCOMPARE(read.CmdList().PowerOn, QStringLiteral("A9,17"));
    QCOMPARE(read.CmdList().PowerOff, QStringLiteral("A9,17,2F"));
    QCOMPARE(read.CmdList().PowerStatusRequest, QString());
    QCOMPARE(read.CmdList().PowerStatusNotify_Standby, QStringLiteral("**,**"));
    QCOMPARE(read.CmdList().PowerStatusNotify_Running, QStringLiteral("30"));
    // 2 - port is the index of the other entry: 1 for port 1 and 0 for port 2.
    QCOMPARE(f_ReadList->Items(2 - port)->PjSettingId(), 0);  // the other entry untouched
    QCOMPARE(f_Sim->RunMode(), QStringLiteral("RUN"));
}

void TestTransfer::readFindsNoSetting() {
    // An earlier read-back entry of the port no longer stands: the port is
    // shown again, holding none.
    StoreSampleSetting(*f_Sim, 1);
    QCOMPARE(f_Transfer->DoProcess_ReadRsPortSettings(), TSettingsTransfer::TResult::Done);
    // Waiting for the last frame matters here. If the quit frame arrived after ClearReceived()
    // below, it would be counted with the second read.
    QTRY_COMPARE(Frames(), ReadFrames(1, true));
    // A serial settings field of "00" is how the device says that the port has no setting.
    f_Sim->SetStoredComField(1, QStringLiteral("00"));
    f_Sim->ClearReceived();
    f_Host->Infos.clear();

    QCOMPARE(f_Transfer->DoProcess_ReadRsPortSettings(), TSettingsTransfer::TResult::Done);
    QTRY_COMPARE(Frames(), ReadFrames(1, false));
    QCOMPARE(f_Host->Infos,
             QStringList{QStringLiteral(
                 "読み込みが完了しました。\r\nプロジェクター通信設定がありません。")});
    // The port is shown after both reads. An empty result is still a result, and the display has
    // to drop the earlier one.
    QCOMPARE(f_Host->Shown, (QList<int>{1, 1}));
    // The entry that the first read filled is blank again, its commands included, although the
    // second read asked for none.
    QCOMPARE(f_ReadList->Items(0)->PjSettingId(), 0);
    QCOMPARE(f_ReadList->Items(0)->CmdList().PowerOn, QString());
    QCOMPARE(f_ReadTemp->RsPortNum(), 0);
}

void TestTransfer::writeThenReadBack() {
    // 7 is the id of the sample setting in f_List. Index 1 belongs to port 2, which is why the
    // frames carry "@PJC:2".
    f_RsPorts->Items(1)->SetPjSettingId(7);
    f_Host->PortIndex = 1;
    QCOMPARE(f_Transfer->DoProcess_WriteRsPortSettings(), TSettingsTransfer::TResult::Done);
    // A command goes out as a two-digit count followed by that many two-character values: "07" and
    // then 50 57 52 20 4F 4E 0D. A wildcard stays "**" and counts as one value, and an empty
    // command is just "00". In the serial settings, 07 at the front is the id, and 05 and 12 at
    // the end are interval and time-out.
    QTRY_COMPARE(
        Frames(),
        (QStringList{kStart, "@PJC:2 >COM 070210512", "@PJC:2 >PON 07505752204F4E0D",
                     "@PJC:2 >POF 08505752204F46460D", "@PJC:2 >PRQ 055057523F0D",
                     "@PJC:2 >PNT:0 075057523D3030**", "@PJC:2 >PNT:1 00", kQuitWithUpdate}));
    QCOMPARE(f_Host->Errors, QStringList());
    QCOMPARE(f_Host->Infos,
             QStringList{QStringLiteral("書き込みが完了しました。\r\n［対象機器から設定を読み込む］"
                                        "により結果を確認してください。")});
    QCOMPARE(f_Sim->StoredComField(2), QStringLiteral("070210512"));
    // A write touches its own port only: port 1 still holds no setting.
    QCOMPARE(f_Sim->StoredComField(1), QStringLiteral("00"));

    // Reading back checks both directions against each other: what the write encoded, the read has
    // to decode to the values of the source setting.
    QCOMPARE(f_Transfer->DoProcess_ReadRsPortSettings(), TSettingsTransfer::TResult::Done);
    const TPjSettings& written = *f_List->Items(0);
    const TPjSettings& read = *f_ReadList->Items(1);
    QCOMPARE(read.PjSettingId(), 7);
    QCOMPARE(read.ComPortSettings().Baudrate(), written.ComPortSettings().Baudrate());
    QCOMPARE(read.ComPortSettings().Parity(), written.ComPortSettings().Parity());
    QCOMPARE(read.ComPortSettings().FlowControl(), written.ComPortSettings().FlowControl());
    QCOMPARE(read.CmdSettings().CmdReceiveTimeout(), 12);
    QCOMPARE(read.CmdList().PowerOn, written.CmdList().PowerOn);
    QCOMPARE(read.CmdList().PowerStatusNotify_Standby, written.CmdList().PowerStatusNotify_Standby);
    // Written as "00", a count of zero, and read back as an empty command.
    QCOMPARE(read.CmdList().PowerStatusNotify_Running, QString());
}

void TestTransfer::writeWithoutAssignment() {
    // 0, and an id no setting has, both tell the device "no setting".
    for (int id : {0, 9}) {
        // The device is given a setting again in each round, so the "00" found at the end proves
        // that the write removed it.
        StoreSampleSetting(*f_Sim, 1);
        f_Sim->ClearReceived();
        f_Host->Infos.clear();
        f_RsPorts->Items(0)->SetPjSettingId(id);
        QCOMPARE(f_Transfer->DoProcess_WriteRsPortSettings(), TSettingsTransfer::TResult::Done);
        // No command frames follow a "00". The dialogue still quits with update, and the stored
        // field below shows that the removal took effect.
        QTRY_COMPARE(Frames(), (QStringList{kStart, "@PJC:1 >COM 00", kQuitWithUpdate}));
        QCOMPARE(f_Host->Infos.size(), 1);
        QCOMPARE(f_Sim->StoredComField(1), QStringLiteral("00"));
    }
}

// Silences one request at a time and expects the error to name that step. Reads and writes share
// the step labels and the order of operations.
void TestTransfer::failingStep_data() {
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("silentOp");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("framesBeforeEnd");
    const QStringList reads{"?COM", "?PON", "?POF", "?PRQ", "?PNT:0", "?PNT:1"};
    const QStringList writes{">COM", ">PON", ">POF", ">PRQ", ">PNT:0", ">PNT:1"};
    const QStringList steps{"（1）", "（2-1）", "（2-2）", "（2-3）", "（2-4）", "（2-5）"};
    for (int i = 0; i < steps.size(); ++i) {
        // i + 2 counts the start frame and the i + 1 requests up to the silent one. For "?COM", i
        // = 0, that is 2 frames, and for "?PNT:1", i = 5, it is 7.
        QTest::addRow("read %s", qPrintable(steps[i])) << false << reads[i] << steps[i] << i + 2;
        QTest::addRow("write %s", qPrintable(steps[i])) << true << writes[i] << steps[i] << i + 2;
    }
}

void TestTransfer::failingStep() {
    QFETCH(bool, write);
    QFETCH(QString, silentOp);
    QFETCH(QString, step);
    QFETCH(int, framesBeforeEnd);
    StoreSampleSetting(*f_Sim, 1);
    // A marker name: if it is still there at the end, the failed read has not replaced the entry.
    f_ReadList->Items(0)->SetPjSettingName(QStringLiteral("earlier"));
    // Without an assigned setting a write would send ">COM 00" and stop, and the later steps could
    // never fail.
    f_RsPorts->Items(0)->SetPjSettingId(7);
    TSimFaults faults;
    faults.SilentOps = {silentOp};
    f_Sim->SetFaults(faults);

    const auto result = write ? f_Transfer->DoProcess_WriteRsPortSettings()
                              : f_Transfer->DoProcess_ReadRsPortSettings();
    QCOMPARE(result, TSettingsTransfer::TResult::Failed);
    const QString prefix = write ? QStringLiteral("書き込みに失敗しました。\r\n")
                                 : QStringLiteral("読み込みに失敗しました。\r\n");
    // A failed read and a failed write use the same second sentence. Just the first one tells
    // which dialogue it was.
    QCOMPARE(f_Host->Errors, QStringList{prefix + "設定値の送信に失敗しました。" + step});
    QCOMPARE(f_Host->Infos, QStringList());
    // The requests up to the failing one, then the mode end all the same.
    QTRY_COMPARE(Frames().size(), framesBeforeEnd + 1);
    const QStringList frames = Frames();
    // The silent request is the last one before the quit frame: after a failed step no further
    // request goes out.
    QVERIFY(frames[framesBeforeEnd - 1].contains(silentOp));
    // A write that failed halfway also quits with update, the same frame as a successful one.
    QCOMPARE(frames.last(), write ? kQuitWithUpdate : kQuitWithoutUpdate);
    // A failed read leaves the read-back entry alone.
    QCOMPARE(f_ReadList->Items(0)->PjSettingName(), QStringLiteral("earlier"));
    QVERIFY(f_Host->Shown.isEmpty());
}

// If the start gets no answer, the error includes a hint that depends on the model: DIP switch
// 1-2, DIP switch 1-5, or just the connection for a model with no switch to check.
void TestTransfer::unacknowledgedStart_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("text");
    const QString dip12 =
        QStringLiteral("接続の確認と本体DIPスイッチ1-2がONになっているかを確認してください。");
    const QString dip15 =
        QStringLiteral("接続の確認と本体DIPスイッチ1-5がONになっているかを確認してください。");
    const QString connection = QStringLiteral("接続を確認してください。");
    const struct {
        const QString& Model;
        const QString& Text;
    } models[] = {{kModel_KTR_PV71A, dip12},
                  {kModel_KTR_PV72B, dip15},
                  {kModel_KTR_PV72C, dip15},
                  {kModel_VORX_7QQ, connection}};
    for (const auto& m : models) {
        QTest::addRow("read %s", qPrintable(m.Model))
            << m.Model << false << QStringLiteral("読み込みに失敗しました。\r\n") + m.Text;
        QTest::addRow("write %s", qPrintable(m.Model))
            << m.Model << true << QStringLiteral("書き込みに失敗しました。\r\n") + m.Text;
    }
}

void TestTransfer::unacknowledgedStart() {
    QFETCH(QString, model);
    QFETCH(bool, write);
    QFETCH(QString, text);
    // Just the environment settings change, and the link keeps the model from init(). The hint is
    // therefore chosen by the dialogue from EnvSettings.
    f_Env->SetModel(model);
    TSimFaults faults;
    faults.SilentOps = {QStringLiteral(">PJC")};
    f_Sim->SetFaults(faults);

    const auto result = write ? f_Transfer->DoProcess_WriteRsPortSettings()
                              : f_Transfer->DoProcess_ReadRsPortSettings();
    QCOMPARE(result, TSettingsTransfer::TResult::Failed);
    QCOMPARE(f_Host->Errors, QStringList{text});
    // The absence of a frame cannot be polled for, so the test waits a fixed time before it looks.
    // An unanswered start is not followed by a quit frame, unlike a step that fails later.
    QTest::qWait(200);  // a mode end, if any, would have arrived by now
    QCOMPARE(Frames(), QStringList{kStart});
}

// Here the device does answer the start, but with the wrong mode. It may be in some mode, so a
// quit frame is sent, whereas a silent start gets none. No setting is requested in between.
void TestTransfer::wrongModeAnswer() {
    TSimFaults faults;
    faults.WrongModeAnswer = true;
    f_Sim->SetFaults(faults);
    QCOMPARE(f_Transfer->DoProcess_ReadRsPortSettings(), TSettingsTransfer::TResult::Failed);
    QCOMPARE(f_Host->Errors,
             QStringList{QStringLiteral("読み込みに失敗しました。\r\n"
                                        "プロジェクター通信設定モードを実行できません。")});
    QTRY_COMPARE(Frames(), (QStringList{kStart, kQuitWithoutUpdate}));
}

void TestTransfer::secondStartWhileWaitingDoesNothing() {
    StoreSampleSetting(*f_Sim, 1);
    TSimFaults faults;
    // Holds the first answer back for 150 ms, so the timer at 50 ms surely fires while the read is
    // waiting.
    faults.AnswerDelayMSec = 150;
    f_Sim->SetFaults(faults);
    QList<TSettingsTransfer::TResult> nested;
    QTimer::singleShot(50, [&] {
        nested << f_Transfer->DoProcess_WriteRsPortSettings()
               << f_Transfer->DoProcess_ReadRsPortSettings();
    });
    QCOMPARE(f_Transfer->DoProcess_ReadRsPortSettings(), TSettingsTransfer::TResult::Done);
    // Both nested calls return at once as Busy. The frame list that follows shows that they sent
    // nothing and did not disturb the running read.
    QCOMPARE(nested, (QList{TSettingsTransfer::TResult::Busy, TSettingsTransfer::TResult::Busy}));
    QTRY_COMPARE(Frames(), ReadFrames(1, true));
    QVERIFY(!f_Transfer->IsRunning());
}

void TestTransfer::hostThatThrowsLeavesNoDialogueRunning() {
    // The window's message box failing must not leave every later read and
    // write refused as "busy".
    StoreSampleSetting(*f_Sim, 1);
    f_Host->ThrowOnInfo = [] { throw std::runtime_error("message box failed"); };
    // The information message comes at the end of a successful read, so the exception leaves from
    // there, through the dialogue, to its caller. The running flag has to be cleared on that way
    // out too.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, f_Transfer->DoProcess_ReadRsPortSettings());
    QVERIFY(!f_Transfer->IsRunning());
    // The host's action was used up by the first message, so this read gets through if the
    // dialogue is free again.
    QCOMPARE(f_Transfer->DoProcess_ReadRsPortSettings(), TSettingsTransfer::TResult::Done);
}

void TestTransfer::cancelEndsAtOnceWithoutMessage() {
    // The window closes while the device keeps silent: the dialogue must not
    // sit out its time-outs, send more requests or show a message, nor leave
    // the device in its mode.
    f_Link->SetAnswerTimeoutMSec(5000);
    TSimFaults faults;
    faults.SilentOps = {QStringLiteral("?COM")};
    f_Sim->SetFaults(faults);
    // By 800 ms the start has been answered and the read is waiting for "?COM". The port is closed
    // right after Cancel(), so the quit frame has to go out during these two calls.
    QTimer::singleShot(800, [&] {
        f_Transfer->Cancel();
        f_Link->CloseComPort();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(f_Transfer->DoProcess_ReadRsPortSettings(), TSettingsTransfer::TResult::Cancelled);
    // The answer time is raised to 5000 ms above, so ending within 3000 ms can only come from the
    // cancel. With the 300 ms of init() the read would have failed before the timer fired.
    QVERIFY2(elapsed.elapsed() < 3000, "the dialogue sat out its time-out");
    // No further request; the mode ends without update, not awaited.
    QTest::qWait(200);
    // The read is abandoned at its first request, and the quit is the one without update, so the
    // device leaves the mode with nothing changed.
    QCOMPARE(Frames(), (QStringList{kStart, "@PJC:1 ?COM", kQuitWithoutUpdate}));
    QVERIFY(f_Host->Errors.isEmpty());
    QVERIFY(f_Host->Infos.isEmpty());
}

// Two ways of being slow: answers arriving in pieces of 2 bytes with 10 ms between them, and
// answers arriving whole but 150 ms late.
void TestTransfer::slowModeEndIsNotTakenByTheNextDialogue_data() {
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("delay");
    // Answers written two bytes at a time, as by a slow line.
    QTest::newRow("split answers") << 2 << 10 << 0;
    QTest::newRow("late answers") << 0 << 0 << 150;
}

void TestTransfer::slowModeEndIsNotTakenByTheNextDialogue() {
    // A write checked by a read right after it: the read's mode start must
    // get its own answer, not the write's mode end's.
    QFETCH(int, chunk);
    QFETCH(int, gap);
    QFETCH(int, delay);
    // Long enough that slowness alone never counts as a failure. What is tested is which request
    // an answer is credited to.
    f_Link->SetAnswerTimeoutMSec(5000);
    TSimFaults faults;
    faults.SplitChunkBytes = chunk;
    faults.SplitGapMSec = gap;
    faults.AnswerDelayMSec = delay;
    f_Sim->SetFaults(faults);
    f_RsPorts->Items(0)->SetPjSettingId(7);

    QCOMPARE(f_Transfer->DoProcess_WriteRsPortSettings(), TSettingsTransfer::TResult::Done);
    // The situation under test: the write has reported Done although its quit frame is not yet
    // answered. The next dialogue has to let that answer come in first, or it would take it for
    // the answer to its own start.
    QVERIFY(f_Link->HasPendingAck());
    QCOMPARE(f_Transfer->DoProcess_ReadRsPortSettings(), TSettingsTransfer::TResult::Done);
    QCOMPARE(f_Host->Errors, QStringList());
    QCOMPARE(f_ReadList->Items(0)->PjSettingId(), 7);
    QCOMPARE(f_ReadList->Items(0)->CmdList().PowerOn, f_List->Items(0)->CmdList().PowerOn);
    // A second write straight after the read, as a batch does.
    QCOMPARE(f_Transfer->DoProcess_WriteRsPortSettings(), TSettingsTransfer::TResult::Done);
    QCOMPARE(f_Host->Errors, QStringList());
    // The last write leaves an answer pending as well. The run mode is only final once that answer
    // is in, so it is checked after this wait.
    f_Link->DoProcess_WaitPendingAck();
    QVERIFY(!f_Link->HasPendingAck());
    QCOMPARE(f_HardwareStatus->RunMode(), rmRunning);
}

void TestTransfer::silentModeEndDelaysTheNextDialogueOnlyItsAnswerTime() {
    // A device that never answers the mode end costs the next dialogue the
    // rest of that answer time (300 ms here), and no failure.
    StoreSampleSetting(*f_Sim, 1);
    TSimFaults faults;
    faults.SilentOps = {QStringLiteral(">PJC")};
    f_Sim->SetFaults(faults);
    QElapsedTimer elapsed;
    elapsed.start();
    // -1 means that no start frame has been seen. The test on it below keeps the time of the first
    // one.
    qint64 startSentAt = -1;
    connect(f_Sim, &TDeviceSimulator::FrameReceived, f_Sim, [&](const QString& a_Frame) {
        if (a_Frame == kStart && startSentAt < 0) {
            startSentAt = elapsed.elapsed();
        }
    });
    // Sends a quit frame on its own and returns without waiting for the answer, which leaves the
    // same pending state as a finished dialogue.
    QVERIFY(f_Link->SendCmd_ForRun_SetPjConfigExecType(pjcExecType_Quit_WithoutUpdate, false));
    QVERIFY(f_Link->HasPendingAck());
    // The frame has to reach the simulator while the fault is still set. If the fault were lifted
    // earlier, the device would answer and nothing would be left to wait for.
    QTRY_COMPARE(Frames(), QStringList{kQuitWithoutUpdate});
    f_Sim->SetFaults(TSimFaults());
    f_Sim->ClearReceived();

    QCOMPARE(f_Transfer->DoProcess_ReadRsPortSettings(), TSettingsTransfer::TResult::Done);
    // The clock started before the quit frame was sent, so a start at 300 ms or later means that
    // the full answer time had passed first.
    QVERIFY2(startSentAt >= 300, qPrintable(QString::number(startSentAt)));
    QCOMPARE(f_Host->Errors, QStringList());

    // A closed port brings no answer: nothing to wait for.
    QVERIFY(f_Link->HasPendingAck());
    // The read above has left its own quit frame unanswered. Closing the port drops that
    // expectation, so later code does not wait for an answer that cannot come.
    QVERIFY(f_Link->CloseComPort());
    QVERIFY(!f_Link->HasPendingAck());
    QTRY_COMPARE(Frames(), ReadFrames(1, true));
}

// The device acknowledges each step here, but the field it sends is unusable. Such an answer has
// to fail the step just as silence does, with the same message and step label.
void TestTransfer::malformedAnswerFailsItsStep_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("step");
    QTest::newRow("serial settings with LF") << "COM"
                                             << "12\n0510"
                                             << "（1）";
    QTest::newRow("power on with a section") << "PON"
                                             << "0241\n[PJ_02]"
                                             << "（2-1）";
    // The NUL is appended as a QChar because a string literal would end at it.
    QTest::newRow("power off with NUL") << "POF" << QString("0141") + QChar(0) << "（2-2）";
    QTest::newRow("running notify with DEL") << "PNT:1"
                                             << "01\x7f"
                                             << "（2-5）";
    // Bytes from 0x80 up: C1 controls, and bytes that are no text at all.
    QTest::newRow("power on with C1") << "PON" << QStringLiteral("0441\u0085\u008542") << "（2-1）";
    // Sent as bytes, C3 followed by "(" is not valid UTF-8, and neither is FF.
    QTest::newRow("status request that is no text")
        << "PRQ" << QStringLiteral("03\u00C3(\u00FF") << "（2-3）";
    QTest::newRow("serial settings with CSI") << "COM" << QStringLiteral("12\u009B0510") << "（1）";
    // Printable, but no command: not the count and that many hex values.
    QTest::newRow("power on not hex") << "PON"
                                      << "06GHIJKLMN"
                                      << "（2-1）";
    // The count says 8, but only four values follow: 50, 57, 52 and 20.
    QTest::newRow("power off cut short") << "POF"
                                         << "0850575220"
                                         << "（2-2）";
    // The count says 5. Five digits follow, which make two and a half values.
    QTest::newRow("status request half a value") << "PRQ"
                                                 << "0550575"
                                                 << "（2-3）";
    // The opposite case: the count says 1 and two values follow, 30 and 31. Surplus data fails the
    // step instead of being dropped.
    QTest::newRow("standby notify beyond its count") << "PNT:0"
                                                     << "013031"
                                                     << "（2-4）";
    // An id that is no number is no "no setting".
    QTest::newRow("serial settings with a letter") << "COM"
                                                   << "04X001102"
                                                   << "（1）";
}

void TestTransfer::malformedAnswerFailsItsStep() {
    QFETCH(QString, op);
    QFETCH(QString, field);
    QFETCH(QString, step);
    StoreSampleSetting(*f_Sim, 1);
    // The simulator keeps the serial settings apart from the five commands, so the field is
    // planted through a different call.
    if (op == u"COM") {
        f_Sim->SetStoredComField(1, field);
    } else {
        f_Sim->SetStoredCmdField(1, op, field);
    }
    f_ReadList->Items(0)->SetPjSettingName(QStringLiteral("earlier"));

    QCOMPARE(f_Transfer->DoProcess_ReadRsPortSettings(), TSettingsTransfer::TResult::Failed);
    QCOMPARE(
        f_Host->Errors,
        QStringList{QStringLiteral("読み込みに失敗しました。\r\n設定値の送信に失敗しました。") +
                    step});
    QCOMPARE(f_Host->Infos, QStringList());
    QCOMPARE(f_ReadList->Items(0)->PjSettingName(), QStringLiteral("earlier"));
    QVERIFY(f_Host->Shown.isEmpty());
    // Looks into the collecting object too: a refused field must not leave control characters even
    // there, before anything reaches the read-back list.
    const TCmdList& collected = f_ReadTemp->PjSettings().CmdList();
    for (const QString& cmd :
         {collected.PowerOn, collected.PowerOff, collected.PowerStatusRequest,
          collected.PowerStatusNotify_Standby, collected.PowerStatusNotify_Running}) {
        QVERIFY2(!cmd.contains(QRegularExpression("[\\x00-\\x1f\\x7f]")), qPrintable(cmd));
    }
}

void TestTransfer::writeRefusesCommandThatIsNoHex_data() {
    // A command goes out as the low 8 bits of each character: U+4E0D ends
    // the frame with a CR, U+4E1B starts the next with an ESC.
    QTest::addColumn<int>("index");  // of the command, in the settings file's order
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QString forged =
        QStringLiteral("50") + QChar(0x4E0D) + QChar(0x4E1B) + QStringLiteral("@RUN >PWR 0");
    QTest::newRow("power on forging a frame") << 0 << "Cmd_PowerOn" << forged;
    QTest::newRow("power off with a raw ESC") << 1 << "Cmd_PowerOff"
                                              << "50,\x1b@RUN >PWR 0";
    // The count in a frame has two digits, so 100 values could not be expressed at all. The limit
    // of 32 values is far below that.
    QTest::newRow("status request of 100 values")
        << 2 << "Cmd_PowerStatusRequest" << QStringList(100, "FF").join(u',');
    // Values are sent two characters each without separators, so a third digit would shift
    // everything after it.
    QTest::newRow("standby notify of three digits") << 3 << "Cmd_PowerStatusNotify_Standby"
                                                    << "50,1FF";
    QTest::newRow("running notify with a space") << 4 << "Cmd_PowerStatusNotify_Running"
                                                 << "50 4F";
}

void TestTransfer::writeRefusesCommandThatIsNoHex() {
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(QString, value);
    StoreSampleSetting(*f_Sim, 1);
    TCmdList& cmds = f_List->Items(0)->CmdList();
    // In the same order as the "index" column, so index 2 is the power status request.
    QString* const fields[] = {&cmds.PowerOn, &cmds.PowerOff, &cmds.PowerStatusRequest,
                               &cmds.PowerStatusNotify_Standby, &cmds.PowerStatusNotify_Running};
    *fields[index] = value;
    f_RsPorts->Items(0)->SetPjSettingId(7);

    QCOMPARE(f_Transfer->DoProcess_WriteRsPortSettings(), TSettingsTransfer::TResult::Failed);
    // The message names both the setting and the key as it stands in the settings file, so the
    // user can find the entry to correct.
    QCOMPARE(f_Host->Errors,
             QStringList{QStringLiteral("書き込みに失敗しました。\r\n設定「%1」の %2 は16進数の"
                                        "コマンドではないため送信できません。")
                             .arg(kSampleUserSettingName, key)});
    QCOMPARE(f_Host->Infos, QStringList());
    // Refused before the mode start: the device got nothing at all.
    QTest::qWait(300);
    // The raw bytes are compared, not the frames: bytes that never formed a complete frame would
    // not show up in the frame list.
    QCOMPARE(f_Sim->ReceivedRaw(), QByteArray());
    // The forged text tries to set PWR to 0. The value is still 1, and the sample setting stored
    // on port 1 is unchanged as well.
    QCOMPARE(f_Sim->RunValue(QStringLiteral("PWR")), QStringLiteral("1"));
    QCOMPARE(f_Sim->StoredComField(1), QStringLiteral("121010501"));
    QVERIFY(!f_Transfer->IsRunning());
}

void TestTransfer::readKeepsNothingTheDeviceDidNotSend_data() {
    // Port 2 is read after port 1: an answer that acknowledges its step but
    // is not that step's answer for port 2 must fail the step, not leave
    // port 1's value in its place.
    QTest::addColumn<QString>("answerBegins");
    QTest::addColumn<QString>("sentInstead");
    QTest::addColumn<QString>("step");
    // The space after the operation belongs to the match. "=PONX " begins like "=PON", so
    // comparing without the space would accept it as the answer.
    QTest::newRow("longer operation") << "@PJC:2 =PON "
                                      << "@PJC:2 =PONX "
                                      << "（2-1）";
    QTest::newRow("the other port") << "@PJC:2 =POF "
                                    << "@PJC:1 =POF "
                                    << "（2-2）";
    // Standby and running notifications share the operation PNT and differ in the number after the
    // colon, so that number has to match too.
    QTest::newRow("the other channel") << "@PJC:2 =PNT:0 "
                                       << "@PJC:2 =PNT:1 "
                                       << "（2-4）";
    QTest::newRow("serial settings, longer operation") << "@PJC:2 =COM "
                                                       << "@PJC:2 =COMX "
                                                       << "（1）";
}

void TestTransfer::readKeepsNothingTheDeviceDidNotSend() {
    QFETCH(QString, answerBegins);
    QFETCH(QString, sentInstead);
    QFETCH(QString, step);
    StoreSampleSetting(*f_Sim, 1);
    StoreSampleSetting(*f_Sim, 2);
    // One value, 50, where port 1 has "A9,17". The two ports have to differ, or a value left over
    // from port 1 would look right for port 2.
    f_Sim->SetStoredCmdField(2, QStringLiteral("PON"), QStringLiteral("0150"));
    f_Sim->SetStoredCmdField(2, QStringLiteral("POF"), QStringLiteral("0151"));
    // This read fills the collecting object with port 1's values. They are what would be left
    // behind if the next read accepted a wrong answer without storing anything.
    QCOMPARE(f_Transfer->DoProcess_ReadRsPortSettings(), TSettingsTransfer::TResult::Done);
    f_Host->Infos.clear();
    f_Host->Shown.clear();
    TSimFaults faults;
    // The simulator replaces the beginning of the matching answer and sends the rest as usual, so
    // the answer still acknowledges the step.
    faults.AnswerTextReplaced.insert(answerBegins, sentInstead);
    f_Sim->SetFaults(faults);
    f_Host->PortIndex = 1;

    QCOMPARE(f_Transfer->DoProcess_ReadRsPortSettings(), TSettingsTransfer::TResult::Failed);
    QCOMPARE(
        f_Host->Errors,
        QStringList{QStringLiteral("読み込みに失敗しました。\r\n設定値の送信に失敗しました。") +
                    step});
    QCOMPARE(f_Host->Infos, QStringList());
    QVERIFY(f_Host->Shown.isEmpty());
    // Port 2 has not been read successfully before, so its entry has to be the blank one from
    // init(), with id 0.
    QCOMPARE(f_ReadList->Items(1)->PjSettingId(), 0);  // nothing partial kept
    // Nothing of port 1's read stands in the collected setting.
    const TCmdList& collected = f_ReadTemp->PjSettings().CmdList();
    const TCmdList& port1 = f_ReadList->Items(0)->CmdList();
    // Both of port 1's commands are non-empty, so the comparison also holds if the collected ones
    // were simply cleared.
    QVERIFY(collected.PowerOn != port1.PowerOn);
    QVERIFY(collected.PowerOff != port1.PowerOff);
    QTRY_COMPARE(Frames().last(), kQuitWithoutUpdate);
}

// Supplies a main() with a QCoreApplication, which is enough for timers and the event loop, so no
// display is needed.
QTEST_GUILESS_MAIN(TestTransfer)
#include "tst_transfer.moc"
