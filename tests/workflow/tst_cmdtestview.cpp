// What the command test console sends, enables and shows, without widgets.
#include "CL_cls_HardwareStatus.h"
#include "wf_CmdTest.h"
#include "wf_StatusRows.h"

#include <QtTest>

#include <functional>
#include <vector>

namespace {

// Three models with rules of their own and, as kVorx, one for which no model rules exist.
const QString k71A = QStringLiteral("KTR-PV71A");
const QString k72B = QStringLiteral("KTR-PV72B");
const QString k72C = QStringLiteral("KTR-PV72C");
const QString kVorx = QStringLiteral("VORX-7QQ");

QString Bool(bool a_Value) {
    return a_Value ? QStringLiteral("true") : QStringLiteral("false");
}

// A call as the link operation it stands for, with its arguments.
QString Describe(const TCmdTestCall& a_Call) {
    const TPiPStat& pip = a_Call.PiPStat;
    // Without a default branch a compiler can warn when an operation is added and not described. A
    // value outside the enum ends as "?", which matches no expected text.
    switch (a_Call.Op) {
        case TCmdTestOp::None:
            return QStringLiteral("none");
        case TCmdTestOp::RequestRunMode:
            return QStringLiteral("RequestRunMode(%1)").arg(Bool(a_Call.WaitAck));
        case TCmdTestOp::SetSysPowerStat_Off:
            return QStringLiteral("SetSysPowerStat_Off()");
        case TCmdTestOp::SetSysPowerStat_On:
            // GetCmdStr gives eight characters, the first for DSW 1: with 1 and 8 on it is
            // 10000001.
            return QStringLiteral("SetSysPowerStat_On(%1)").arg(a_Call.DswStat.GetCmdStr());
        case TCmdTestOp::RequestSysPowerStat:
            return QStringLiteral("RequestSysPowerStat()");
        case TCmdTestOp::SetGpioOutputStat:
            // The control type is the command's list index: 0 break, 1 make, 2 one-shot. The time
            // is -1 except for a one-shot.
            return QStringLiteral("SetGpioOutputStat(%1, %2, %3)")
                .arg(a_Call.PortNum)
                .arg(a_Call.CtrlType)
                .arg(a_Call.OneShotTimeMSec);
        case TCmdTestOp::RequestGpioOutputStat:
            return QStringLiteral("RequestGpioOutputStat()");
        case TCmdTestOp::SetPjPowerStat:
            return QStringLiteral("SetPjPowerStat(%1, %2)")
                .arg(a_Call.TargetIndex)
                .arg(Bool(a_Call.PowerStat));
        case TCmdTestOp::RequestPjPowerStat:
            return QStringLiteral("RequestPjPowerStat()");
        case TCmdTestOp::SetHdmiOutputSelStat:
            return QStringLiteral("SetHdmiOutputSelStat(%1, %2, %3)")
                .arg(a_Call.OutputPortNum)
                .arg(a_Call.InputSourceNum)
                .arg(Bool(a_Call.Blackout));
        case TCmdTestOp::RequestHdmiOutputSelStat:
            return QStringLiteral("RequestHdmiOutputSelStat(%1)").arg(a_Call.OutputPortNum);
        case TCmdTestOp::SetPiPStat:
            // All fields are written out, also those the chosen mode does not use, so a value that
            // is dropped or swapped on the way shows in the text.
            return QStringLiteral("SetPiPStat(%1, source %2, %3, view %4, division %5, %6, %7, %8)")
                .arg(a_Call.OutputPortNum)
                .arg(int(pip.SubSource))
                .arg(pip.Mode == pmStandard ? "standard" : "division")
                .arg(Bool(pip.Standard_View))
                .arg(int(pip.Division_View))
                .arg(pip.Size)
                .arg(pip.PositionX)
                .arg(pip.PositionY);
        case TCmdTestOp::RequestPiPStat:
            return QStringLiteral("RequestPiPStat(%1)").arg(a_Call.OutputPortNum);
        case TCmdTestOp::SetAudioOutputStat:
            return QStringLiteral("SetAudioOutputStat(%1)").arg(a_Call.SourceNum);
        case TCmdTestOp::RequestAudioOutputStat:
            return QStringLiteral("RequestAudioOutputStat()");
        case TCmdTestOp::SetInputVolume:
            return QStringLiteral("SetInputVolume(%1, %2, %3, %4, %5, %6)")
                .arg(a_Call.Vol[0])
                .arg(a_Call.Vol[1])
                .arg(a_Call.Vol[2])
                .arg(a_Call.Vol[3])
                .arg(a_Call.Vol[4])
                .arg(Bool(a_Call.Mute));
        case TCmdTestOp::RequestInputVolume:
            return QStringLiteral("RequestInputVolume()");
        case TCmdTestOp::SetMicVolume:
            return QStringLiteral("SetMicVolume(%1, %2)").arg(a_Call.Volume).arg(Bool(a_Call.Mute));
        case TCmdTestOp::RequestMicVolume:
            return QStringLiteral("RequestMicVolume()");
        case TCmdTestOp::RequestBatteryLevel:
            return QStringLiteral("RequestBatteryLevel()");
    }
    return QStringLiteral("?");
}

// The rules' answer, the controls they set only, in a fixed order.
QString Describe(const TCmdTestIdle& a_Idle) {
    // Three results are kept apart: =1 enables, =0 disables, and a name that is missing means the
    // rules leave that control as it is. The AV tab of KTR-PV72B, for one, has no PiPGroup at all,
    // while KTR-PV71A has PiPGroup=0.
    QStringList parts;
    const auto add = [&parts](const char* a_Name, const std::optional<bool>& a_Value) {
        if (a_Value) {
            parts << QStringLiteral("%1=%2").arg(QLatin1String(a_Name)).arg(*a_Value ? 1 : 0);
        }
    };
    add("Dsw", a_Idle.Dsw);
    add("GpoPortNum", a_Idle.GpoPortNum);
    add("Gpo1ShotTime", a_Idle.Gpo1ShotTime);
    add("PjPowerPortNum", a_Idle.PjPowerPortNum);
    add("HdmiOutputBlackout", a_Idle.HdmiOutputBlackout);
    add("PiPGroup", a_Idle.PiPGroup);
    if (a_Idle.ClearPiPCmdType) {
        parts << QStringLiteral("ClearPiPCmdType");
    }
    add("PiPGroupControls", a_Idle.PiPGroupControls);
    add("PiPStandardControls", a_Idle.PiPStandardControls);
    add("PiPDivisionControls", a_Idle.PiPDivisionControls);
    if (a_Idle.SelectStandardMode) {
        parts << QStringLiteral("SelectStandardMode");
    }
    add("PiPDivisionModeRadio", a_Idle.PiPDivisionModeRadio);
    add("VolInputSource", a_Idle.VolInputSource);
    add("VolMic", a_Idle.VolMic);
    return parts.join(u' ');
}

// One call to build and the operation it should come to. Make holds the call back until the row's
// own test runs, so a failure inside it belongs to that row.
struct TCallCase {
    const char* Name;
    std::function<TCmdTestCall()> Make;
    QString Expected;
};

// Built once at first use by a lambda that runs on the spot, since the PiP cases need prepared
// values. calls_data and calls index the same table, so the names and the cases cannot drift
// apart.
const std::vector<TCallCase>& CallCases() {
    static const std::vector<TCallCase> cases = [] {
        std::array<bool, 8> dsw18{};
        dsw18[0] = true;
        dsw18[7] = true;
        // The source is the list index plus 1: index 1 gives source 2. Size and position pass
        // through unchanged.
        TPiPControls standard;
        standard.CmdIndex = 1;
        standard.Enable = true;
        standard.DivisionIndex = 2;  // not used in standard mode, passed on all the same
        standard.Size = 30;
        standard.PositionX = 100;
        standard.PositionY = 200;
        TPiPControls split = standard;
        split.CmdIndex = 4;
        split.StandardMode = false;
        split.Enable = false;
        split.DivisionIndex = 1;
        TPiPControls request = standard;
        // Index 5, after the five sources, is the request; of the copied values only the output
        // still matters.
        request.CmdIndex = 5;
        TPiPControls emptied = standard;  // the list "KTR-PV71A" empties
        // An empty Qt list box reports -1 as its current index; that has to become no operation
        // and not source 0.
        emptied.CmdIndex = -1;
        // The arguments are list positions, and their meaning differs by command. For HDMI, index
        // 5 with output index 1 is source 5 on output 2, and 6 is the request. For audio it
        // depends on the model: index 2 selects output 2 on KTR-PV71A but is the request on
        // KTR-PV72C. A contact port is read from the digit that starts its text, so "5: ポート5"
        // gives 5 and an empty text gives no operation.
        return std::vector<TCallCase>{
            {"mode", [] { return CmdTestCall_Mode(0); }, "RequestRunMode(false)"},
            {"power off", [] { return CmdTestCall_Power(0, {}); }, "SetSysPowerStat_Off()"},
            {"power on, DSW 1 and 8", [dsw18] { return CmdTestCall_Power(1, dsw18); },
             "SetSysPowerStat_On(10000001)"},
            {"power request", [dsw18] { return CmdTestCall_Power(2, dsw18); },
             "RequestSysPowerStat()"},
            {"gpo all break", [] { return CmdTestCall_Gpo(0, "0: 全て", 100); },
             "SetGpioOutputStat(0, 0, -1)"},
            {"gpo port 5 make, by its text not its index",
             [] { return CmdTestCall_Gpo(1, "5: ポート5", 100); }, "SetGpioOutputStat(5, 1, -1)"},
            {"gpo one-shot", [] { return CmdTestCall_Gpo(2, "3: ポート3", 250); },
             "SetGpioOutputStat(3, 2, 250)"},
            {"gpo request ignores the port", [] { return CmdTestCall_Gpo(3, "x", 250); },
             "RequestGpioOutputStat()"},
            {"gpo port not a digit", [] { return CmdTestCall_Gpo(1, "", 100); }, "none"},
            {"projector 2 off", [] { return CmdTestCall_PjPower(0, 2); },
             "SetPjPowerStat(2, false)"},
            {"projectors all on", [] { return CmdTestCall_PjPower(1, 0); },
             "SetPjPowerStat(0, true)"},
            {"projector request", [] { return CmdTestCall_PjPower(2, 1); }, "RequestPjPowerStat()"},
            {"hdmi none with blackout", [] { return CmdTestCall_HdmiOutput(0, 0, true); },
             "SetHdmiOutputSelStat(1, 0, true)"},
            {"hdmi 2 source 5", [] { return CmdTestCall_HdmiOutput(5, 1, false); },
             "SetHdmiOutputSelStat(2, 5, false)"},
            {"hdmi request", [] { return CmdTestCall_HdmiOutput(6, 1, true); },
             "RequestHdmiOutputSelStat(2)"},
            {"pip standard", [standard] { return CmdTestCall_PiP(standard); },
             "SetPiPStat(1, source 2, standard, view true, division 2, 30, 100, 200)"},
            {"pip split", [split] { return CmdTestCall_PiP(split); },
             "SetPiPStat(1, source 5, division, view false, division 1, 30, 100, 200)"},
            {"pip request", [request] { return CmdTestCall_PiP(request); }, "RequestPiPStat(1)"},
            {"pip, emptied list", [emptied] { return CmdTestCall_PiP(emptied); }, "none"},
            {"audio 71A output 2", [] { return CmdTestCall_AudioOutput(k71A, 2); },
             "SetAudioOutputStat(2)"},
            {"audio 71A request", [] { return CmdTestCall_AudioOutput(k71A, 3); },
             "RequestAudioOutputStat()"},
            {"audio 72B output 1", [] { return CmdTestCall_AudioOutput(k72B, 1); },
             "SetAudioOutputStat(1)"},
            {"audio 72C request", [] { return CmdTestCall_AudioOutput(k72C, 2); },
             "RequestAudioOutputStat()"},
            {"audio other model", [] { return CmdTestCall_AudioOutput(kVorx, 0); }, "none"},
            {"input volumes",
             [] {
                 return CmdTestCall_InputVolume(0, {5, 10, 100, 0, 7}, true);
             },
             "SetInputVolume(5, 10, 100, 0, 7, true)"},
            {"input volume request",
             [] {
                 return CmdTestCall_InputVolume(1, {5, 10, 100, 0, 7}, true);
             },
             "RequestInputVolume()"},
            {"mic volume", [] { return CmdTestCall_MicVolume(0, 7, false); },
             "SetMicVolume(7, false)"},
            {"mic request", [] { return CmdTestCall_MicVolume(1, 7, true); }, "RequestMicVolume()"},
            {"battery", [] { return CmdTestCall_BatteryLevel(0); }, "RequestBatteryLevel()"},
        };
    }();
    return cases;
}

// Set names only what differs from the starting input that idle() fills in, so a case shows just
// the cause of its result.
struct TIdleCase {
    const char* Name;
    QString Model;
    int Tab;
    std::function<void(TCmdTestIdleInput&)> Set;
    QString Expected;
};

// Each case gives the full answer, so a control the rules touch without need fails it too. The
// split choice shows how models differ: on KTR-PV72B it turns the standard controls off and the
// division controls on, while KTR-PV72C goes back to standard mode and switches the division radio
// off. On KTR-PV71A the whole PiP group is off and its command cleared.
const std::vector<TIdleCase>& IdleCases() {
    // Lists on their first item, as the console starts.
    static const std::vector<TIdleCase> cases{
        {"general, at start", k72B, cttRun_General, [](TCmdTestIdleInput&) {},
         "Dsw=0 GpoPortNum=1 Gpo1ShotTime=0 PjPowerPortNum=1"},
        {"general, power on and one-shot", k71A, cttRun_General,
         [](TCmdTestIdleInput& a_In) {
             a_In.PowerCmdIndex = 1;
             a_In.GpoCmd.Index = 2;
         },
         "Dsw=1 GpoPortNum=1 Gpo1ShotTime=1 PjPowerPortNum=1"},
        {"general, requests", k71A, cttRun_General,
         [](TCmdTestIdleInput& a_In) {
             // The last item of each of these lists is the request, which takes no target, so all
             // the value controls go off.
             a_In.PowerCmdIndex = 2;
             a_In.GpoCmd.Index = 3;
             a_In.PjPowerCmd.Index = 2;
         },
         "Dsw=0 GpoPortNum=0 Gpo1ShotTime=0 PjPowerPortNum=0"},
        {"av 71A", k71A, cttRun_Av, [](TCmdTestIdleInput&) {},
         "HdmiOutputBlackout=1 PiPGroup=0 ClearPiPCmdType PiPGroupControls=0 "
         "PiPStandardControls=0 PiPDivisionControls=0 VolInputSource=1 VolMic=1"},
        {"av 72B standard", k72B, cttRun_Av, [](TCmdTestIdleInput&) {},
         "HdmiOutputBlackout=1 PiPStandardControls=1 PiPDivisionControls=0 VolInputSource=1 "
         "VolMic=1"},
        {"av 72B split", k72B, cttRun_Av,
         [](TCmdTestIdleInput& a_In) { a_In.PiPStandardMode = false; },
         "HdmiOutputBlackout=1 PiPStandardControls=0 PiPDivisionControls=1 VolInputSource=1 "
         "VolMic=1"},
        {"av 72B requests", k72B, cttRun_Av,
         [](TCmdTestIdleInput& a_In) {
             // All four lists stand on their request. Split is chosen as well, yet the division
             // controls stay off: a request takes precedence over the mode.
             a_In.HdmiOutputCmd.Index = 6;
             a_In.PiPCmd.Index = 5;
             a_In.PiPStandardMode = false;
             a_In.VolInputSourceCmd.Index = 1;
             a_In.VolMicCmd.Index = 1;
         },
         "HdmiOutputBlackout=0 PiPStandardControls=0 PiPDivisionControls=0 VolInputSource=0 "
         "VolMic=0"},
        {"av 72C split chosen", k72C, cttRun_Av,
         [](TCmdTestIdleInput& a_In) { a_In.PiPStandardMode = false; },
         "HdmiOutputBlackout=1 PiPStandardControls=1 PiPDivisionControls=0 SelectStandardMode "
         "PiPDivisionModeRadio=0 VolInputSource=1 VolMic=1"},
        {"av 72C request", k72C, cttRun_Av, [](TCmdTestIdleInput& a_In) { a_In.PiPCmd.Index = 5; },
         "HdmiOutputBlackout=1 PiPStandardControls=0 PiPDivisionControls=0 SelectStandardMode "
         "PiPDivisionModeRadio=0 VolInputSource=1 VolMic=1"},
        {"av other model", kVorx, cttRun_Av, [](TCmdTestIdleInput&) {},
         "HdmiOutputBlackout=1 VolInputSource=1 VolMic=1"},
        {"console box tab", k72B, cttCslDebug, [](TCmdTestIdleInput&) {}, ""},
    };
    return cases;
}

}  // namespace

class TestCmdTestView : public QObject {
    Q_OBJECT
  private slots:
    void calls_data();
    void calls();
    void idle_data();
    void idle();
    void spinCheck_data();
    void spinCheck();
    void spinReadAndMessage();
    void pipNormalise_data();
    void pipNormalise();
    void refreshWritesEveryListedRow();
    void rowTexts_data();
    void rowTexts();
};

void TestCmdTestView::calls_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(CallCases().size()); ++i) {
        QTest::newRow(CallCases()[i].Name) << i;
    }
}

void TestCmdTestView::calls() {
    QFETCH(int, index);
    const TCallCase& c = CallCases()[index];
    QCOMPARE(Describe(c.Make()), c.Expected);
}

void TestCmdTestView::idle_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(IdleCases().size()); ++i) {
        QTest::newRow(IdleCases()[i].Name) << i;
    }
}

void TestCmdTestView::idle() {
    QFETCH(int, index);
    const TIdleCase& c = IdleCases()[index];
    TCmdTestIdleInput in;
    in.Model = c.Model;
    in.ActiveTab = c.Tab;
    in.PowerCmdIndex = 0;
    // The second number is the length of the list, and the request is its last item: index 3 of 4,
    // 2 of 3, 6 of 7, 5 of 6 and 1 of 2 in the cases. The power command has an index alone.
    in.GpoCmd = {0, 4};
    in.PjPowerCmd = {0, 3};
    in.HdmiOutputCmd = {0, 7};
    in.PiPCmd = {0, 6};
    in.VolInputSourceCmd = {0, 2};
    in.VolMicCmd = {0, 2};
    c.Set(in);
    QCOMPARE(Describe(CmdTestIdle(in)), c.Expected);
}

void TestCmdTestView::spinCheck_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("message");
    QTest::addColumn<int>("value");  // -1: nothing stored
    // An empty box counts as 0 and raises no message, so clearing it to type anew is not stopped
    // by a dialog.
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("digits, above the range") << "150" << false << 150;
    QTest::newRow("leading zeros") << "007" << false << 7;
    // Message and value are independent. A character that is no digit brings the message, and the
    // digits that are left are stored all the same: "-5" gives 5 and "2.5" gives 25. With no digit
    // left, as in "-", nothing is stored.
    QTest::newRow("minus") << "-5" << true << 5;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("fraction") << "2.5" << true << 25;
    QTest::newRow("minus alone") << "-" << true << -1;
    QTest::newRow("letters") << "abc" << true << -1;
    // A digit to Unicode, but not an ASCII one: here it brings the message and no value.
    QTest::newRow("full-width digit") << "１" << true << -1;
    // All digits, hence no message, but above the int maximum of 2147483647, so there is no value
    // to store.
    QTest::newRow("too wide for a number") << "99999999999" << false << -1;
}

void TestCmdTestView::spinCheck() {
    QFETCH(QString, text);
    QFETCH(bool, message);
    QFETCH(int, value);
    const TSpinCheck check = SpinValue_Check(text);
    QCOMPARE(check.ShowMessage, message);
    // -1 can stand for nothing stored because the stored digits carry no sign and cannot be
    // negative.
    QCOMPARE(check.Value.value_or(-1), value);
}

void TestCmdTestView::spinReadAndMessage() {
    // The second argument is the fallback for a text that is no whole number. Reading differs from
    // SpinValue_Check: "-5" keeps its sign, and an empty text gives the fallback, 20, not 0.
    QCOMPARE(SpinValue_Read("42", 0), 42);
    QCOMPARE(SpinValue_Read("150", 0), 150);  // reading does not clamp
    QCOMPARE(SpinValue_Read("-5", 0), -5);
    QCOMPARE(SpinValue_Read("abc", 20), 20);
    QCOMPARE(SpinValue_Read("", 20), 20);
    QCOMPARE(SpinValue_Message(100), QStringLiteral("0 ～ 100までの数値を入力してください。"));
    QCOMPARE(SpinValue_Message(999), QStringLiteral("0 ～ 999までの数値を入力してください。"));
}

void TestCmdTestView::pipNormalise_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("result");
    QTest::newRow("size 5") << "5" << 20 << 99 << 20;
    QTest::newRow("x 2500") << "2500" << 0 << 1920 << 1920;
    QTest::newRow("y empty") << "" << 0 << 1080 << 0;
    QTest::newRow("size empty") << "" << 20 << 99 << 20;
    QTest::newRow("fraction cut off") << "33.9" << 20 << 99 << 33;
    QTest::newRow("negative") << "-7" << 0 << 1920 << 0;
    // A text that is no number, like an empty one, ends at the minimum instead of keeping an older
    // value.
    QTest::newRow("letters") << "abc" << 20 << 99 << 20;
    // Read as a real number, so 1e3 is 1000.
    QTest::newRow("exponent") << "1e3" << 0 << 1920 << 1000;
    // Too large for an int, yet it ends at the maximum and not at the minimum, so the limit must
    // apply before the value becomes an int.
    QTest::newRow("far too wide") << "99999999999" << 0 << 1080 << 1080;
    QTest::newRow("in range") << "1234" << 0 << 1920 << 1234;
}

void TestCmdTestView::pipNormalise() {
    QFETCH(QString, text);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, result);
    QCOMPARE(PiPSpin_Normalise(text, min, max), result);
}

void TestCmdTestView::refreshWritesEveryListedRow() {
    // A row that the refresh skips would keep its empty text for good; the
    // battery row included, on every model.
    for (const QString& model : {k71A, k72B, k72C, kVorx}) {
        // The refresh may visit rows the model does not list; these are left out, and what remains
        // must be the model's whole list.
        QStringList written;
        for (const int row : StatusRefreshRows(model)) {
            if (StatusRowList(model).contains(QString::number(row))) {
                written << QString::number(row);
            }
        }
        // Both sides are sorted as text because the order does not matter here. A row written
        // twice would still show, as the lists would differ in length.
        written.sort();
        QStringList listed = StatusRowList(model);
        listed.sort();
        QCOMPARE(written, listed);
        // An unknown model lists no rows and is excused; for the three others row 17, the battery,
        // has to be there.
        QVERIFY2(model == kVorx || listed.contains("17"), qPrintable(model));
    }
    QCOMPARE(StatusRowList(kVorx), QStringList());
    QCOMPARE(StatusRowList(QStringLiteral("ktr-pv72b")), QStringList());  // exact names only
}

void TestCmdTestView::rowTexts_data() {
    using TSet = std::function<void(THardwareStatus&, TCslBoxStatus&)>;
    // The setter itself is the test data. The type named here and in QFETCH must be the same, and
    // the two local aliases stand for one std::function type.
    QTest::addColumn<TSet>("set");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    const TSet none = [](THardwareStatus&, TCslBoxStatus&) {};
    QTest::newRow("run mode, none") << none << 0 << "";
    QTest::newRow("run mode") << TSet([](THardwareStatus& s, TCslBoxStatus&) {
        s.SetRunMode(rmRunning);
    }) << 0 << "通常動作中";
    QTest::newRow("power") << TSet([](THardwareStatus& s, TCslBoxStatus&) {
        s.SetPowerStat(psPowerOn);
    }) << 1 << "システム電源ON";
    QTest::newRow("contact outputs") << TSet([](THardwareStatus& s, TCslBoxStatus&) {
        s.GpioOutpoutStat().GetValue_FromCmdStr("10N0N1");
    }) << 2 << "1,0,N,N,N,N";
    // Both entries are set, and to different states, here and in the next row, so a row that reads
    // the wrong projector is noticed.
    QTest::newRow("projector 1") << TSet([](THardwareStatus& s, TCslBoxStatus&) {
        s.PjPowerStatList() = {pjpsRunning, pjpsStandby};
    }) << 3 << "通常動作中";
    QTest::newRow("projector 2") << TSet([](THardwareStatus& s, TCslBoxStatus&) {
        s.PjPowerStatList() = {pjpsRunning, pjpsStandby};
    }) << 4 << "電源OFF/スタンバイ";
    // First digit the source, second the blackout: "31" is source 3 with blackout on.
    QTest::newRow("hdmi 1 source 3, blackout") << TSet([](THardwareStatus& s, TCslBoxStatus&) {
        s.HdmiOutputStatList()[0].GetValue_FromCmdStr("31");
    }) << 5 << "3（ブラックアウト＝ON）";
    QTest::newRow("hdmi 1 at start") << none << 5 << "0（ブラックアウト＝OFF）";
    // Output 1 is set to something else, source 2 with blackout, so reading entry 0 for row 13
    // would give a different text.
    QTest::newRow("hdmi 2 from its own entry") << TSet([](THardwareStatus& s, TCslBoxStatus&) {
        s.HdmiOutputStatList()[1].GetValue_FromCmdStr("50");
        s.HdmiOutputStatList()[0].GetValue_FromCmdStr("21");
    }) << 13 << "5（ブラックアウト＝OFF）";
    QTest::newRow("hdmi source out of range") << TSet([](THardwareStatus& s, TCslBoxStatus&) {
        s.HdmiOutputStatList()[0].GetValue_FromCmdStr("70");
    }) << 5 << "7（ブラックアウト＝OFF）";
    // Three answers for output 1, one after another; the rows show the state after the last.
    // 3012340567 splits into 30, 1234 and 0567: size 30%, x 1234px and y 567px.
    const TSet split = [](THardwareStatus& s, TCslBoxStatus&) {
        s.PiPStatList()[0].GetValue_FromCmdStr(QString::fromUtf16(kCmdFmt_RunPiP), "41");
        s.PiPStatList()[0].GetValue_FromCmdStr(QString::fromUtf16(kCmdFmt_RunPDS), "3012340567");
        s.PiPStatList()[0].GetValue_FromCmdStr(QString::fromUtf16(kCmdFmt_RunSSC), "212");
        // Output 2 gets 99, 1 and 2, none of which may turn up in rows 10 to 12.
        s.PiPStatList()[1].GetValue_FromCmdStr(QString::fromUtf16(kCmdFmt_RunPDS), "9900010002");
    };
    QTest::newRow("pip source") << split << 6 << "2";
    QTest::newRow("pip split mode") << split << 7 << "分割モード";
    QTest::newRow("pip view") << split << 8 << "表示オン";
    QTest::newRow("pip split left") << split << 9 << "2分割表示：サブソース左側";
    QTest::newRow("pip size, output 1") << split << 10 << "30%";
    QTest::newRow("pip x") << split << 11 << "1234px";
    QTest::newRow("pip y") << split << 12 << "567px";
    QTest::newRow("pip split right") << TSet([](THardwareStatus& s, TCslBoxStatus&) {
        s.PiPStatList()[0].GetValue_FromCmdStr(QString::fromUtf16(kCmdFmt_RunSSC), "311");
    }) << 9 << "2分割表示：サブソース右側";
    // Before any answer the rows show the constructed state: standard mode, view off, no split,
    // 25% at 1920, 1080.
    QTest::newRow("pip at start: mode") << none << 7 << "通常モード";
    QTest::newRow("pip at start: view") << none << 8 << "表示オフ";
    QTest::newRow("pip at start: split") << none << 9 << "分割表示なし";
    QTest::newRow("pip at start: size") << none << 10 << "25%";
    QTest::newRow("pip at start: x") << none << 11 << "1920px";
    QTest::newRow("pip at start: y") << none << 12 << "1080px";
    QTest::newRow("audio none") << none << 14 << "0";
    QTest::newRow("audio output 2")
        << TSet([](THardwareStatus& s, TCslBoxStatus&) { s.SetAudioOutputSelStat(aoutOutput_2); })
        << 14 << "2";
    // Three digits for each of five volumes and one for mute: 010, 020, 030, 040, 050 and 1.
    QTest::newRow("input volumes") << TSet([](THardwareStatus& s, TCslBoxStatus&) {
        s.Volume_InputSource().GetValue_FromCmdStr("0100200300400501");
    }) << 15 << "10,20,30,40,50（ミュート＝ON）";
    QTest::newRow("mic") << TSet([](THardwareStatus& s, TCslBoxStatus&) {
        s.Volume_Mic().GetValue_FromCmdStr("0070");
    }) << 16 << "7（ミュート＝OFF）";
    // The battery level comes from TCslBoxStatus, not from THardwareStatus, which is why each
    // setter takes both.
    QTest::newRow("battery") << TSet([](THardwareStatus&, TCslBoxStatus& c) {
        c.SetBatteryLevel(75);
    }) << 17 << "75";
    QTest::newRow("battery negative")
        << TSet([](THardwareStatus&, TCslBoxStatus& c) { c.SetBatteryLevel(-3); }) << 17 << "-3";
}

void TestCmdTestView::rowTexts() {
    using TSet = std::function<void(THardwareStatus&, TCslBoxStatus&)>;
    QFETCH(TSet, set);
    QFETCH(int, row);
    QFETCH(QString, text);
    THardwareStatus status;
    TCslBoxStatus csl;
    set(status, csl);
    QCOMPARE(StatusRowText(row, status, csl), text);
}

// No application object is made: the functions under test work on plain values and need neither
// widgets nor an event loop.
QTEST_APPLESS_MAIN(TestCmdTestView)
#include "tst_cmdtestview.moc"
