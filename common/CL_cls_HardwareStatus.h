#pragma once

#include "CL_Types.h"

#include <QString>

#include <array>

// The PC's picture of the device's run-time state, filled from the device's
// "@RUN" and "@CSL" answers. Enumeration values appear as digits on the wire.
// Decoders store a number they read even when it lies outside the
// enumeration (the enums have an int base, so such a value is held as is).

enum TRunMode : int { rmNone = 0, rmRunning = 1, rmPjConfig = 2, rmConfig = 3 };
enum TPowerStat : int { psStandby = 0, psPowerOn = 1, psNone = 2 };
enum TGpioStat : int { gpioBreak = 0, gpioMake = 1, gpioUseDisable = 2 };
enum THdmiInputSourceNum : int {
    hinNone = 0,
    hinSource_1 = 1,
    hinSource_2 = 2,
    hinSource_3 = 3,
    hinSource_4 = 4,
    hinSource_5 = 5,
};
enum TPiPMode : int { pmStandard = 0, pmDivision = 1 };
enum TDivisionSettings : int { dsNone = 0, dsSubRight = 1, dsSubLeft = 2 };
enum TAudioOutputSelStat : int { aoutNone = 0, aoutOutput_1 = 1, aoutOutput_2 = 2 };

// Answer formats; the PiP decoder selects its layout by them and the answer
// dispatch matches answer tags against them.
inline constexpr char16_t kCmdFmt_RunPiP[] = u"@RUN =PIP:%d %d%d";
inline constexpr char16_t kCmdFmt_RunPDS[] = u"@RUN =PDS:%d %.2d%.4d%.4d";
inline constexpr char16_t kCmdFmt_RunSSC[] = u"@RUN =SSC:%d %.d%.d%.d";

class TRunModeHelper {
  public:
    static TRunMode GetValue_FromCmdStr(const QString& a_CmdStr);
    static QString GetCaption(TRunMode a_Value);
};

class TPowerStatHelper {
  public:
    static TPowerStat GetValue_FromCmdStr(const QString& a_CmdStr);
    static QString GetCaption(TPowerStat a_Value);
};

class TGpioStatHelper {
  public:
    static TGpioStat GetValue_FromCmdStr(const QString& a_CmdStr);
    static TGpioStat GetValue_FromCmdInt(int a_CmdInt);
    static QString GetCaption(TGpioStat a_Value);
};

class TPjPowerStatHelper {
  public:
    static TPjPowerStat GetValue_FromCmdStr(const QString& a_CmdStr);
    static QString GetCaption(TPjPowerStat a_Value);
};

class TAudioOutputSelStatHelper {
  public:
    static TAudioOutputSelStat GetValue_FromCmdStr(const QString& a_CmdStr);
};

// Contact outputs 1, 2, 3 and 5; positions 4 and 6 are not usable.
class TGpioOutputStat {
  public:
    TGpioOutputStat() { Init(); }
    void Init();
    void GetValue_FromCmdStr(const QString& a_CmdStr);
    // a_TargetNum 0 sets all four outputs, 1, 2, 3 or 5 one of them.
    void SetStat(int a_TargetNum, const QString& a_CmdStr);
    QString GetCmdStr() const;   // "000N0N"
    QString DisplayStr() const;  // "0,0,0,N,0,N"

    TGpioStat MakeStat_Output_1;
    TGpioStat MakeStat_Output_2;
    TGpioStat MakeStat_Output_3;
    TGpioStat MakeStat_Output_5;
};

// Index 0 is projector 1, index 1 projector 2.
using TPjPowerStatList = std::array<TPjPowerStat, 2>;

class THdmiOutputStat {
  public:
    THdmiOutputStat() { Init(); }
    void Init();
    // Raises EConvertError when the blackout digit is missing or not a digit
    // (the source is stored first).
    void GetValue_FromCmdStr(const QString& a_CmdStr);

    THdmiInputSourceNum HdmiInputSourceNum;
    bool Blackout;
};
using THdmiOutputStatList = std::array<THdmiOutputStat, 2>;

class TPiPStat {
  public:
    TPiPStat() { Init(); }
    void Init();
    // a_CmdType is one of kCmdFmt_RunPiP/PDS/SSC and selects the layout of
    // a_CmdStr; any other text changes nothing.
    void GetValue_FromCmdStr(const QString& a_CmdType, const QString& a_CmdStr);

    THdmiInputSourceNum SubSource;
    TPiPMode Mode;
    bool Standard_View;
    TDivisionSettings Division_View;
    int Size;
    int PositionX;
    int PositionY;
};
using TPiPStatList = std::array<TPiPStat, 2>;

class TVolume_InputSource {
  public:
    TVolume_InputSource() { Init(); }
    void Init();
    // Raises EConvertError at the first malformed field; earlier fields stay.
    void GetValue_FromCmdStr(const QString& a_CmdStr);
    QString DisplayStr() const;  // "10,20,30,40,50（ミュート＝OFF）"

    int Vol_Source_1;
    int Vol_Source_2;
    int Vol_Source_3;
    int Vol_Source_4;
    int Vol_Source_5;
    bool Mute = false;
};

class TVolume_Mute {
  public:
    TVolume_Mute() { Init(); }
    void Init();
    void GetValue_FromCmdStr(const QString& a_CmdStr);
    QString DisplayStr() const;

    int Vol;
    bool Mute;
};

class THardwareStatus {
  public:
    THardwareStatus() { Init(); }
    virtual ~THardwareStatus() = default;
    THardwareStatus(const THardwareStatus&) = delete;
    THardwareStatus& operator=(const THardwareStatus&) = delete;

    void Init();

    TRunMode RunMode() const { return f_RunMode; }
    void SetRunMode(TRunMode a_Value) { f_RunMode = a_Value; }
    TPowerStat PowerStat() const { return f_PowerStat; }
    void SetPowerStat(TPowerStat a_Value) { f_PowerStat = a_Value; }
    TGpioOutputStat& GpioOutpoutStat() { return f_GpioOutputStat; }
    const TGpioOutputStat& GpioOutpoutStat() const { return f_GpioOutputStat; }
    void SetGpioOutpoutStat(const TGpioOutputStat& a_Value) { f_GpioOutputStat = a_Value; }
    TPjPowerStatList& PjPowerStatList() { return f_PjPowerStatList; }
    const TPjPowerStatList& PjPowerStatList() const { return f_PjPowerStatList; }
    void SetPjPowerStatList(const TPjPowerStatList& a_Value) { f_PjPowerStatList = a_Value; }
    THdmiOutputStatList& HdmiOutputStatList() { return f_HdmiOutputStatList; }
    const THdmiOutputStatList& HdmiOutputStatList() const { return f_HdmiOutputStatList; }
    void SetHdmiOutputStatList(const THdmiOutputStatList& a_Value) {
        f_HdmiOutputStatList = a_Value;
    }
    TPiPStatList& PiPStatList() { return f_PiPStatList; }
    const TPiPStatList& PiPStatList() const { return f_PiPStatList; }
    void SetPiPStatList(const TPiPStatList& a_Value) { f_PiPStatList = a_Value; }
    TAudioOutputSelStat AudioOutputSelStat() const { return f_AudioOutputSelStat; }
    void SetAudioOutputSelStat(TAudioOutputSelStat a_Value) { f_AudioOutputSelStat = a_Value; }
    TVolume_InputSource& Volume_InputSource() { return f_Volume_InputSource; }
    const TVolume_InputSource& Volume_InputSource() const { return f_Volume_InputSource; }
    void SetVolume_InputSource(const TVolume_InputSource& a_Value) {
        f_Volume_InputSource = a_Value;
    }
    TVolume_Mute& Volume_Mic() { return f_Volume_Mic; }
    const TVolume_Mute& Volume_Mic() const { return f_Volume_Mic; }
    void SetVolume_Mic(const TVolume_Mute& a_Value) { f_Volume_Mic = a_Value; }

  private:
    TRunMode f_RunMode = rmNone;
    TPowerStat f_PowerStat = psNone;
    TGpioOutputStat f_GpioOutputStat;
    TPjPowerStatList f_PjPowerStatList{pjpsDisable, pjpsDisable};
    THdmiOutputStatList f_HdmiOutputStatList;
    TPiPStatList f_PiPStatList;
    TAudioOutputSelStat f_AudioOutputSelStat = aoutNone;
    TVolume_InputSource f_Volume_InputSource;
    TVolume_Mute f_Volume_Mic;
};

// Status of the operator console box; only the battery level comes from the
// device.
class TCslBoxStatus {
  public:
    int BatteryLevel() const { return f_BatteryLevel; }
    void SetBatteryLevel(int a_Value) { f_BatteryLevel = a_Value; }
    const TDswStat& DswStat() const { return f_DswStat; }
    void SetDswStat(const TDswStat& a_Value) { f_DswStat = a_Value; }

  private:
    int f_BatteryLevel = 0;
    TDswStat f_DswStat;
};
