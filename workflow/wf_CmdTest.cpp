/*
 * Turns the choices on a command test screen into calls on the hardware link. The first functions
 * work out, from the model, the connection and the selected commands, which items the lists hold
 * and which controls can be used; the spin functions turn typed text into numbers. Each
 * CmdTestCall_ function then maps a command's list index to a TCmdTestCall, a plain value that
 * DoProcess_CmdTestCall passes to the matching send method. The functions keep no state between
 * calls, so the list order and the indexes tested here must agree.
 */
#include "wf_CmdTest.h"

#include "StrConv.h"
#include "cls_EnvSettings.h"
#include "dm_IF_ForHardware.h"

#include <algorithm>
#include <cmath>

namespace {

// Sets the operation alone. The other fields keep their defaults, so each caller fills in just
// what its operation sends.
TCmdTestCall Call(TCmdTestOp a_Op) {
    TCmdTestCall call;
    call.Op = a_Op;
    return call;
}

}  // namespace

// ---------------------------------------------------------------- model

TCmdTestModelView CmdTestModelView(const QString& a_Model) {
    // The order of the items matters as much as their text, because the CmdTestCall_ functions
    // work from list indexes. Moving or adding an item here changes what an index sends. A model
    // matching neither branch keeps the view's defaults, with the caption set first.
    TCmdTestModelView view;
    view.Caption = kCmdTestCaption_Option;
    if (IsOneOutputModel(a_Model)) {
        view.Caption = QStringLiteral("コマンドテスト（→対象機器）");
        view.PjPowerPortNum = {QStringLiteral("0: 全て"), QStringLiteral("1: プロジェクター1")};
        view.HdmiOutputPortNum = {QStringLiteral("1: HDMI出力1")};
        view.PiPPortNum = {QStringLiteral("1: HDMI出力1")};
        view.AudioOutputCmdType = {QStringLiteral("> 0: 未選択"),
                                   QStringLiteral("> 1: 出力先1音声"),
                                   QStringLiteral("? 状態要求")};
        view.AudioOutputEnabled = false;
    } else if (a_Model == kModel_KTR_PV71A) {
        view.PjPowerPortNum = {QStringLiteral("0: 全て"), QStringLiteral("1: プロジェクター1"),
                               QStringLiteral("2: プロジェクター2")};
        view.HdmiOutputPortNum = {QStringLiteral("1: HDMI出力1"), QStringLiteral("2: HDMI出力2")};
        view.AudioOutputCmdType = {
            QStringLiteral("> 0: 未選択"), QStringLiteral("> 1: 出力先1音声"),
            QStringLiteral("> 2: 出力先2音声"), QStringLiteral("? 状態要求")};
    }
    return view;
}

// ---------------------------------------------------------------- enabling

TCmdTestExecEnabling CmdTestExecEnabling(const QString& a_Model, bool a_Connected) {
    // AudioOutput depends on both the model and the connection, while PiP is decided by the model
    // alone. For a model in neither branch, Common is the one field set here.
    TCmdTestExecEnabling enabling;
    enabling.Common = a_Connected;
    if (a_Model == kModel_KTR_PV71A) {
        enabling.AudioOutput = a_Connected;
        enabling.PiP = false;
    } else if (IsOneOutputModel(a_Model)) {
        enabling.AudioOutput = false;
        enabling.PiP = true;
    }
    return enabling;
}

// Works out the controls for the tab in front; fields of the other tab stay at their defaults. The
// common rule is that a value control is usable while its command sets something and is off while
// the command is a status request, which carries no such value.
TCmdTestIdle CmdTestIdle(const TCmdTestIdleInput& a_In) {
    TCmdTestIdle idle;
    if (a_In.ActiveTab == cttRun_General) {
        idle.Dsw = a_In.PowerCmdIndex == 1;
        idle.GpoPortNum = !a_In.GpoCmd.IsOnRequest();
        // Index 2 is the one command for which CmdTestCall_Gpo sends the time; the others send -1
        // in its place.
        idle.Gpo1ShotTime = a_In.GpoCmd.Index == 2;
        idle.PjPowerPortNum = !a_In.PjPowerCmd.IsOnRequest();
    } else if (a_In.ActiveTab == cttRun_Av) {
        idle.HdmiOutputBlackout = !a_In.HdmiOutputCmd.IsOnRequest();
        if (a_In.Model == kModel_KTR_PV71A) {
            // No picture-in-picture on this model.
            idle.PiPGroup = false;
            idle.ClearPiPCmdType = true;
            idle.PiPGroupControls = false;
            idle.PiPStandardControls = false;
            idle.PiPDivisionControls = false;
        } else if (a_In.Model == kModel_KTR_PV72B) {
            const bool request = a_In.PiPCmd.IsOnRequest();
            // At most one of the two sets is on: standard or division by the chosen mode, and
            // neither during a request.
            idle.PiPStandardControls = !request && a_In.PiPStandardMode;
            idle.PiPDivisionControls = !request && !a_In.PiPStandardMode;
        } else if (a_In.Model == kModel_KTR_PV72C) {
            // Standard mode only.
            idle.PiPStandardControls = !a_In.PiPCmd.IsOnRequest();
            idle.PiPDivisionControls = false;
            // PiPStandardMode is not looked at for this model: the standard controls follow the
            // command alone, and the division choice is closed off.
            idle.SelectStandardMode = true;
            idle.PiPDivisionModeRadio = false;
        }
        idle.VolInputSource = !a_In.VolInputSourceCmd.IsOnRequest();
        idle.VolMic = !a_In.VolMicCmd.IsOnRequest();
    }
    return idle;
}

// ---------------------------------------------------------------- spin fields

int SpinValue_Read(const QString& a_Text, int a_Min) {
    // Text that is not a whole number falls back to a_Min. The upper limit is not known here, so a
    // caller that needs one has to apply it.
    return StrToIntDef(a_Text, a_Min);
}

// Checks the text as typed and reports two separate things: whether to show the message, and which
// value to store, if there is one.
TSpinCheck SpinValue_Check(const QString& a_Text) {
    TSpinCheck check;
    if (a_Text.isEmpty()) {
        // An empty field counts as 0 and raises no message.
        check.Value = 0;
        return check;
    }
    QString text = a_Text;
    const bool allDigits =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!allDigits) {
        // The message is due even when a number can be recovered. "-5" shows it and stores 5;
        // "1.5" shows it and stores 15, since the point is removed, not rounded away.
        check.ShowMessage = true;
        text.remove(u'-');
        text.remove(u'+');
        text.remove(u'.');
    }
    // What is still not a whole number (letters pasted in) stores nothing and
    // stays as it is.
    int value = 0;
    if (TryStrToInt(text, value)) {
        check.Value = value;
    }
    return check;
}

QString SpinValue_Message(int a_Max) {
    return QStringLiteral("0 ～ %1までの数値を入力してください。").arg(a_Max);
}

// Forces text into a_Min to a_Max, dropping any fraction: with limits 0 and 100, "12.9" gives 12,
// "-3" gives 0 and "250" gives 100. Empty or unreadable text gives a_Min. a_Min must not exceed
// a_Max, as std::clamp requires.
int PiPSpin_Normalise(const QString& a_Text, int a_Min, int a_Max) {
    if (a_Text.isEmpty()) {
        return a_Min;
    }
    bool ok = false;
    const double number = a_Text.toDouble(&ok);
    if (!ok || std::isnan(number)) {
        return a_Min;
    }
    // Clamped before the conversion, so that no number is too wide for int.
    return static_cast<int>(std::clamp(std::trunc(number), double(a_Min), double(a_Max)));
}

// ---------------------------------------------------------------- "実行"

TCmdTestCall CmdTestCall_Mode(int a_CmdIndex) {
    if (a_CmdIndex != 0) {
        return {};
    }
    return Call(TCmdTestOp::RequestRunMode);  // not waited for
}

// The switch states are copied for index 1 alone, the same index at which CmdTestIdle makes them
// usable.
TCmdTestCall CmdTestCall_Power(int a_CmdIndex, const std::array<bool, 8>& a_Dsw) {
    switch (a_CmdIndex) {
        case 0:
            return Call(TCmdTestOp::SetSysPowerStat_Off);
        case 1: {
            TCmdTestCall call = Call(TCmdTestOp::SetSysPowerStat_On);
            call.DswStat.DswBitStat = a_Dsw;
            return call;
        }
        case 2:
            return Call(TCmdTestOp::RequestSysPowerStat);
        default:
            return {};
    }
}

TCmdTestCall CmdTestCall_Gpo(int a_CmdIndex, const QString& a_PortItem, int a_1ShotTimeMSec) {
    // Tested before the port item is read, so a request goes out whatever that item holds.
    if (a_CmdIndex == 3) {
        return Call(TCmdTestOp::RequestGpioOutputStat);  // of all outputs
    }
    if (a_CmdIndex < 0 || a_CmdIndex > 2) {
        return {};
    }
    // The number is the item's first character, not its index: there is no
    // port 4.
    int port = 0;
    // Just one character is read, so port numbers must be single digits. An item starting with "5"
    // gives port 5 wherever it stands in the list.
    if (!TryStrToInt(a_PortItem.left(1), port)) {
        return {};
    }
    TCmdTestCall call = Call(TCmdTestOp::SetGpioOutputStat);
    call.PortNum = port;
    call.CtrlType = a_CmdIndex;
    // Index 2 is the one-shot command; -1 stands for no time with the other two.
    call.OneShotTimeMSec = a_CmdIndex == 2 ? a_1ShotTimeMSec : -1;
    return call;
}

TCmdTestCall CmdTestCall_PjPower(int a_CmdIndex, int a_PortIndex) {
    if (a_CmdIndex == 2) {
        return Call(TCmdTestOp::RequestPjPowerStat);
    }
    if (a_CmdIndex != 0 && a_CmdIndex != 1) {
        return {};
    }
    TCmdTestCall call = Call(TCmdTestOp::SetPjPowerStat);
    // The index goes out unchanged because the list starts with "0: 全て": index 0 addresses all
    // projectors and index 1 projector 1.
    call.TargetIndex = a_PortIndex;
    call.PowerStat = a_CmdIndex == 1;
    return call;
}

TCmdTestCall CmdTestCall_HdmiOutput(int a_CmdIndex, int a_PortIndex, bool a_Blackout) {
    TCmdTestCall call;
    // This list starts at "1: HDMI出力1", so index 0 means port 1. It is set before the branches
    // because the request names a port too.
    call.OutputPortNum = a_PortIndex + 1;
    if (a_CmdIndex >= 0 && a_CmdIndex <= 5) {
        call.Op = TCmdTestOp::SetHdmiOutputSelStat;
        // Here the command index is itself the source number, 0 to 5, unlike CmdTestCall_PiP,
        // which adds 1.
        call.InputSourceNum = a_CmdIndex;
        call.Blackout = a_Blackout;
    } else if (a_CmdIndex == 6) {
        call.Op = TCmdTestOp::RequestHdmiOutputSelStat;
    } else {
        return {};
    }
    return call;
}

TCmdTestCall CmdTestCall_PiP(const TPiPControls& a_Controls) {
    TCmdTestCall call;
    call.OutputPortNum = a_Controls.PortIndex + 1;
    if (a_Controls.CmdIndex == 5) {
        call.Op = TCmdTestOp::RequestPiPStat;
        return call;
    }
    if (a_Controls.CmdIndex < 0 || a_Controls.CmdIndex > 4) {
        return {};
    }
    call.Op = TCmdTestOp::SetPiPStat;
    TPiPStat& pip = call.PiPStat;
    // The list has no entry for source 0, so indexes 0 to 4 become 1 to 5. The numeric values of
    // THdmiInputSourceNum must keep to that order.
    pip.SubSource = static_cast<THdmiInputSourceNum>(a_Controls.CmdIndex + 1);
    pip.Mode = a_Controls.StandardMode ? pmStandard : pmDivision;
    // The standard and division settings are both filled in whatever the mode; Mode tells which
    // was chosen.
    pip.Standard_View = a_Controls.Enable;
    // A direct cast, so the division list must stand in the order of the TDivisionSettings values.
    pip.Division_View = static_cast<TDivisionSettings>(a_Controls.DivisionIndex);
    pip.Size = a_Controls.Size;
    pip.PositionX = a_Controls.PositionX;
    pip.PositionY = a_Controls.PositionY;
    return call;
}

TCmdTestCall CmdTestCall_AudioOutput(const QString& a_Model, int a_CmdIndex) {
    // The request is the last item of the list built by CmdTestModelView, and that list's length
    // varies by model. Index 2 therefore selects the sound of output 2 on kModel_KTR_PV71A but is
    // the request on a one-output model. Change both functions together.
    int request = -1;  // index of "? 状態要求"
    if (a_Model == kModel_KTR_PV71A) {
        request = 3;
    } else if (IsOneOutputModel(a_Model)) {
        request = 2;
    } else {
        return {};
    }
    if (a_CmdIndex == request) {
        return Call(TCmdTestOp::RequestAudioOutputStat);
    }
    if (a_CmdIndex < 0 || a_CmdIndex > request) {
        return {};
    }
    TCmdTestCall call = Call(TCmdTestOp::SetAudioOutputStat);
    call.SourceNum = a_CmdIndex;
    return call;
}

TCmdTestCall CmdTestCall_InputVolume(int a_CmdIndex, const std::array<int, 5>& a_Vol, bool a_Mute) {
    if (a_CmdIndex == 1) {
        return Call(TCmdTestOp::RequestInputVolume);
    }
    if (a_CmdIndex != 0) {
        return {};
    }
    TCmdTestCall call = Call(TCmdTestOp::SetInputVolume);
    // The five levels keep their order through to SendCmd_ForRun_SetInputVolume, which takes them
    // as separate arguments.
    call.Vol = a_Vol;
    call.Mute = a_Mute;
    return call;
}

TCmdTestCall CmdTestCall_MicVolume(int a_CmdIndex, int a_Volume, bool a_Mute) {
    if (a_CmdIndex == 1) {
        return Call(TCmdTestOp::RequestMicVolume);
    }
    if (a_CmdIndex != 0) {
        return {};
    }
    TCmdTestCall call = Call(TCmdTestOp::SetMicVolume);
    call.Volume = a_Volume;
    call.Mute = a_Mute;
    return call;
}

TCmdTestCall CmdTestCall_BatteryLevel(int a_CmdIndex) {
    return a_CmdIndex == 0 ? Call(TCmdTestOp::RequestBatteryLevel) : TCmdTestCall{};
}

// Sends one call and returns the link's own result. An operation of None sends nothing and returns
// false.
bool DoProcess_CmdTestCall(Tmod_IF_ForHardware& a_Link, const TCmdTestCall& a_Call) {
    // Narrows to 8 bits by wrapping, so 256 would go out as 0. Volumes and the control type must
    // already be within 0 to 255 when they get here.
    const auto byte = [](int a_Value) { return static_cast<quint8>(a_Value); };
    switch (a_Call.Op) {
        case TCmdTestOp::None:
            return false;
        case TCmdTestOp::RequestRunMode:
            return a_Link.SendCmd_ForRun_RequestRunMode(a_Call.WaitAck);
        case TCmdTestOp::SetSysPowerStat_Off:
            return a_Link.SendCmd_ForRun_SetSysPowerStat_Off();
        case TCmdTestOp::SetSysPowerStat_On:
            return a_Link.SendCmd_ForRun_SetSysPowerStat_On(a_Call.DswStat);
        case TCmdTestOp::RequestSysPowerStat:
            return a_Link.SendCmd_ForRun_RequestSysPowerStat();
        case TCmdTestOp::SetGpioOutputStat:
            return a_Link.SendCmd_ForRun_SetGpioOutputStat(a_Call.PortNum, byte(a_Call.CtrlType),
                                                           a_Call.OneShotTimeMSec);
        case TCmdTestOp::RequestGpioOutputStat:
            return a_Link.SendCmd_ForRun_RequestGpioOutputStat();
        case TCmdTestOp::SetPjPowerStat:
            return a_Link.SendCmd_ForRun_SetPjPowerStat(a_Call.TargetIndex, a_Call.PowerStat);
        case TCmdTestOp::RequestPjPowerStat:
            return a_Link.SendCmd_ForRun_RequestPjPowerStat();
        case TCmdTestOp::SetHdmiOutputSelStat:
            return a_Link.SendCmd_ForRun_SetHdmiOutputSelStat(
                a_Call.OutputPortNum, a_Call.InputSourceNum, a_Call.Blackout);
        case TCmdTestOp::RequestHdmiOutputSelStat:
            return a_Link.SendCmd_ForRun_RequestHdmiOutputSelStat(a_Call.OutputPortNum);
        case TCmdTestOp::SetPiPStat:
            return a_Link.SendCmd_ForRun_SetPiPStat(a_Call.OutputPortNum, a_Call.PiPStat);
        case TCmdTestOp::RequestPiPStat:
            return a_Link.SendCmd_ForRun_RequestPiPStat(a_Call.OutputPortNum);
        case TCmdTestOp::SetAudioOutputStat:
            return a_Link.SendCmd_ForRun_SetAudioOutputStat(a_Call.SourceNum);
        case TCmdTestOp::RequestAudioOutputStat:
            return a_Link.SendCmd_ForRun_RequestAudioOutputStat();
        case TCmdTestOp::SetInputVolume:
            return a_Link.SendCmd_ForRun_SetInputVolume(byte(a_Call.Vol[0]), byte(a_Call.Vol[1]),
                                                        byte(a_Call.Vol[2]), byte(a_Call.Vol[3]),
                                                        byte(a_Call.Vol[4]), a_Call.Mute);
        case TCmdTestOp::RequestInputVolume:
            return a_Link.SendCmd_ForRun_RequestInputVolume();
        case TCmdTestOp::SetMicVolume:
            return a_Link.SendCmd_ForRun_SetMicVolume(byte(a_Call.Volume), a_Call.Mute);
        case TCmdTestOp::RequestMicVolume:
            return a_Link.SendCmd_ForRun_RequestMicVolume();
        case TCmdTestOp::RequestBatteryLevel:
            return a_Link.SendCmd_ForCslDebug_RequestBatteryLevel();
    }
    // Reached when Op holds no listed value. With no default label in the switch, compilers can
    // warn when a new operation is left unhandled.
    return false;
}
