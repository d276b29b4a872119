#pragma once

// The command test console's logic, without widgets: the model-dependent
// lists and caption, which "実行" buttons and controls are enabled, the check
// of the spin fields, and the exact link operation each "実行" calls with the
// values of the controls. The console reads its controls, asks these, and
// copies the answers back.

#include "CL_Types.h"
#include "CL_cls_HardwareStatus.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class Tmod_IF_ForHardware;

// ---- model -------------------------------------------------------------------

// The window caption before the model is applied (and for a model the
// console does not know).
inline const QString kCmdTestCaption_Option =
    QStringLiteral("コマンドテスト（→対象機器）　※ オプション用");

struct TCmdTestModelView {
    QString Caption;
    QStringList PjPowerPortNum;      // cmbPjPower_PortNum
    QStringList HdmiOutputPortNum;   // cmbHdmiOutput_PortNum
    QStringList PiPPortNum;          // cmbPiP_PortNum
    QStringList AudioOutputCmdType;  // cmbAudioOutput_CmdType
    // The audio output list and its button; the one-output models have
    // nothing to choose.
    bool AudioOutputEnabled = true;
};
TCmdTestModelView CmdTestModelView(const QString& a_Model);

// ---- enabling ------------------------------------------------------------------

// The "実行" buttons as the console is shown. nullopt: left as it is.
struct TCmdTestExecEnabling {
    // btnMode_Exec, btnPower_Exec, btnGpo_Exec, btnPjPower_Exec,
    // btnHdmiOutput_Exec, btnVol_InputSource_Exec, btnVol_Mic_Exec,
    // btnBatteryLevel_Exec
    bool Common = false;
    std::optional<bool> AudioOutput;
    // Enabled on the one-output models even with the port closed: the link
    // then refuses to send.
    std::optional<bool> PiP;
};
TCmdTestExecEnabling CmdTestExecEnabling(const QString& a_Model, bool a_Connected);

// Tabs of the console, in order.
enum TCmdTestTab : int { cttRun_General = 0, cttRun_Av = 1, cttCslDebug = 2 };

// A drop-down list's selection. Its last item is the status request.
struct TCmdTestList {
    int Index = -1;
    int Count = 0;
    bool IsOnRequest() const { return Index == Count - 1; }
};

struct TCmdTestIdleInput {
    QString Model;
    int ActiveTab = cttRun_General;
    int PowerCmdIndex = 0;  // cmbPower_CmdType
    TCmdTestList GpoCmd;
    TCmdTestList PjPowerCmd;
    TCmdTestList HdmiOutputCmd;
    TCmdTestList PiPCmd;
    bool PiPStandardMode = true;  // "通常モード" selected
    TCmdTestList VolInputSourceCmd;
    TCmdTestList VolMicCmd;
};

// What the idle rules set; nullopt leaves a control as it is. "Controls of"
// a frame are those placed directly in it; the frame keeps its own state.
struct TCmdTestIdle {
    // "動作全般"
    std::optional<bool> Dsw;             // chkDsw_1 ... chkDsw_8
    std::optional<bool> GpoPortNum;      // cmbGpo_PortNum
    std::optional<bool> Gpo1ShotTime;    // spinGpo_1ShotTimeMSec
    std::optional<bool> PjPowerPortNum;  // cmbPjPower_PortNum
    // "映像 / 音声"
    std::optional<bool> HdmiOutputBlackout;  // chkHdmiOutput_Blackout
    std::optional<bool> VolInputSource;      // its five fields and its mute box
    std::optional<bool> VolMic;              // spinVol_Mic, chkVol_Mic_Mute
    // Picture in picture
    std::optional<bool> PiPGroup;  // grpCmdTest_PiP itself, grey when disabled
    bool ClearPiPCmdType = false;
    std::optional<bool> PiPGroupControls;     // controls of grpCmdTest_PiP
    std::optional<bool> PiPStandardControls;  // controls of grpPiP_StandardMode
    std::optional<bool> PiPDivisionControls;  // controls of grpPiP_DivisionMode
    bool SelectStandardMode = false;          // "通常モード" on, "分割モード" off
    std::optional<bool> PiPDivisionModeRadio;
};
TCmdTestIdle CmdTestIdle(const TCmdTestIdleInput& a_In);

// ---- spin fields -------------------------------------------------------------------

// A spin field's value: its text as a whole number, else the field's minimum.
// The text is not clamped.
int SpinValue_Read(const QString& a_Text, int a_Min);

// The check after each change of a checked field's text.
struct TSpinCheck {
    bool ShowMessage = false;
    std::optional<int> Value;  // to store, clamped by the field
};
TSpinCheck SpinValue_Check(const QString& a_Text);
// The message of a field whose range ends at a_Max.
QString SpinValue_Message(int a_Max);

// The picture-in-picture fields are put right before each "実行": empty or not
// a number gives the minimum, a fraction is cut off, the rest is clamped.
int PiPSpin_Normalise(const QString& a_Text, int a_Min, int a_Max);

// ---- "実行" -------------------------------------------------------------------------

enum class TCmdTestOp {
    None,  // nothing is sent
    RequestRunMode,
    SetSysPowerStat_Off,
    SetSysPowerStat_On,
    RequestSysPowerStat,
    SetGpioOutputStat,
    RequestGpioOutputStat,
    SetPjPowerStat,
    RequestPjPowerStat,
    SetHdmiOutputSelStat,
    RequestHdmiOutputSelStat,
    SetPiPStat,
    RequestPiPStat,
    SetAudioOutputStat,
    RequestAudioOutputStat,
    SetInputVolume,
    RequestInputVolume,
    SetMicVolume,
    RequestMicVolume,
    RequestBatteryLevel,
};

// One link operation with its arguments; those the operation does not take
// keep their defaults.
struct TCmdTestCall {
    TCmdTestOp Op = TCmdTestOp::None;
    bool WaitAck = false;
    TDswStat DswStat;
    int PortNum = 0;
    int CtrlType = 0;
    int OneShotTimeMSec = -1;
    int TargetIndex = 0;
    bool PowerStat = false;
    int OutputPortNum = 0;
    int InputSourceNum = 0;
    bool Blackout = false;
    TPiPStat PiPStat;
    int SourceNum = 0;
    std::array<int, 5> Vol{};
    int Volume = 0;
    bool Mute = false;
};

// Each takes the selected command type's index and the values of the
// group's controls at the moment "実行" is pressed.
TCmdTestCall CmdTestCall_Mode(int a_CmdIndex);
TCmdTestCall CmdTestCall_Power(int a_CmdIndex, const std::array<bool, 8>& a_Dsw);
// a_PortItem: the text of the chosen cmbGpo_PortNum item; its first
// character is the port number.
TCmdTestCall CmdTestCall_Gpo(int a_CmdIndex, const QString& a_PortItem, int a_1ShotTimeMSec);
TCmdTestCall CmdTestCall_PjPower(int a_CmdIndex, int a_PortIndex);
TCmdTestCall CmdTestCall_HdmiOutput(int a_CmdIndex, int a_PortIndex, bool a_Blackout);
struct TPiPControls {
    int CmdIndex = 0;
    int PortIndex = 0;
    bool StandardMode = true;
    bool Enable = false;  // chkPiP_Enable
    int DivisionIndex = 0;
    int Size = 25;
    int PositionX = 1920;
    int PositionY = 1080;
};
TCmdTestCall CmdTestCall_PiP(const TPiPControls& a_Controls);
TCmdTestCall CmdTestCall_AudioOutput(const QString& a_Model, int a_CmdIndex);
TCmdTestCall CmdTestCall_InputVolume(int a_CmdIndex, const std::array<int, 5>& a_Vol, bool a_Mute);
TCmdTestCall CmdTestCall_MicVolume(int a_CmdIndex, int a_Volume, bool a_Mute);
TCmdTestCall CmdTestCall_BatteryLevel(int a_CmdIndex);

// Runs the call on the link; the link's result (false for a closed port or a
// failed write).
bool DoProcess_CmdTestCall(Tmod_IF_ForHardware& a_Link, const TCmdTestCall& a_Call);
