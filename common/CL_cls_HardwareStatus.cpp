/*
 * Decodes the text of device answers into status values and turns these values into captions or
 * display text. The decoders with several fields cut them out by fixed position with CopyPos, so a
 * short answer yields empty fields. What a bad field does depends on its converter: the
 * enumeration helpers fall back to a catch-all value, StrToIntDef and StrToBoolDef to a default,
 * while the strict converters throw EConvertError and leave the fields decoded before them
 * changed.
 */
#include "CL_cls_HardwareStatus.h"

#include "CL_Funcs.h"

// The match is exact and case-sensitive. Anything else, empty text included, gives rmNone, whose
// caption is empty.
TRunMode TRunModeHelper::GetValue_FromCmdStr(const QString& a_CmdStr) {
    if (a_CmdStr == u"RUN") {
        return rmRunning;
    }
    if (a_CmdStr == u"PJC") {
        return rmPjConfig;
    }
    if (a_CmdStr == u"CFG") {
        return rmConfig;
    }
    return rmNone;
}

QString TRunModeHelper::GetCaption(TRunMode a_Value) {
    switch (a_Value) {
        case rmRunning:
            return QStringLiteral("通常動作中");
        case rmPjConfig:
            return QStringLiteral("プロジェクター通信設定モード");
        case rmConfig:
            return QStringLiteral("その他設定モード");
        default:
            return QString();
    }
}

TPowerStat TPowerStatHelper::GetValue_FromCmdStr(const QString& a_CmdStr) {
    if (a_CmdStr == u"0") {
        return psStandby;
    }
    if (a_CmdStr == u"1") {
        return psPowerOn;
    }
    return psNone;
}

QString TPowerStatHelper::GetCaption(TPowerStat a_Value) {
    switch (a_Value) {
        case psStandby:
            return QStringLiteral("システム電源OFF");
        case psPowerOn:
            return QStringLiteral("システム電源ON");
        default:
            return QString();
    }
}

TGpioStat TGpioStatHelper::GetValue_FromCmdStr(const QString& a_CmdStr) {
    if (a_CmdStr == u"0") {
        return gpioBreak;
    }
    if (a_CmdStr == u"1") {
        return gpioMake;
    }
    // The "N" that GetCaption writes for this value also ends up here, so the text form reads back
    // as the same value.
    return gpioUseDisable;
}

TGpioStat TGpioStatHelper::GetValue_FromCmdInt(int a_CmdInt) {
    switch (a_CmdInt) {
        case 0:
            return gpioBreak;
        case 1:
            return gpioMake;
        default:
            return gpioUseDisable;
    }
}

QString TGpioStatHelper::GetCaption(TGpioStat a_Value) {
    switch (a_Value) {
        case gpioBreak:
            return QStringLiteral("0");
        case gpioMake:
            return QStringLiteral("1");
        default:
            return QStringLiteral("N");
    }
}

TPjPowerStat TPjPowerStatHelper::GetValue_FromCmdStr(const QString& a_CmdStr) {
    if (a_CmdStr == u"0") {
        return pjpsStandby;
    }
    if (a_CmdStr == u"1") {
        return pjpsRunning;
    }
    if (a_CmdStr == u"2") {
        return pjpsNone;
    }
    // "3", empty and unknown text all count as not usable; only "2" gives pjpsNone.
    return pjpsDisable;
}

QString TPjPowerStatHelper::GetCaption(TPjPowerStat a_Value) {
    switch (a_Value) {
        case pjpsStandby:
            return QStringLiteral("電源OFF/スタンバイ");
        case pjpsRunning:
            return QStringLiteral("通常動作中");
        case pjpsNone:
            return QStringLiteral("その他");
        default:
            return QStringLiteral("使用不可");
    }
}

TAudioOutputSelStat TAudioOutputSelStatHelper::GetValue_FromCmdStr(const QString& a_CmdStr) {
    if (a_CmdStr == u"1") {
        return aoutOutput_1;
    }
    if (a_CmdStr == u"2") {
        return aoutOutput_2;
    }
    return aoutNone;
}

void TGpioOutputStat::Init() {
    MakeStat_Output_1 = gpioBreak;
    MakeStat_Output_2 = gpioBreak;
    MakeStat_Output_3 = gpioBreak;
    MakeStat_Output_5 = gpioBreak;
}

// Position 4 is skipped because it has no field. Nothing throws here: "10" sets output 1 to
// gpioMake and output 2 to gpioBreak, and the missing outputs 3 and 5 become gpioUseDisable.
void TGpioOutputStat::GetValue_FromCmdStr(const QString& a_CmdStr) {
    MakeStat_Output_1 = TGpioStatHelper::GetValue_FromCmdStr(CopyPos(a_CmdStr, 1, 1));
    MakeStat_Output_2 = TGpioStatHelper::GetValue_FromCmdStr(CopyPos(a_CmdStr, 2, 1));
    MakeStat_Output_3 = TGpioStatHelper::GetValue_FromCmdStr(CopyPos(a_CmdStr, 3, 1));
    MakeStat_Output_5 = TGpioStatHelper::GetValue_FromCmdStr(CopyPos(a_CmdStr, 5, 1));
}

void TGpioOutputStat::SetStat(int a_TargetNum, const QString& a_CmdStr) {
    const TGpioStat value = TGpioStatHelper::GetValue_FromCmdStr(a_CmdStr);
    switch (a_TargetNum) {
        case 0:
            MakeStat_Output_1 = value;
            MakeStat_Output_2 = value;
            MakeStat_Output_3 = value;
            MakeStat_Output_5 = value;
            break;
        case 1:
            MakeStat_Output_1 = value;
            break;
        case 2:
            MakeStat_Output_2 = value;
            break;
        case 3:
            MakeStat_Output_3 = value;
            break;
        case 5:
            MakeStat_Output_5 = value;
            break;
        default:
            // A number without a usable output, such as 4 or 6, changes nothing.
            break;
    }
}

QString TGpioOutputStat::GetCmdStr() const {
    // The fixed "N" characters hold places 4 and 6, so output 5 stays at the position where
    // GetValue_FromCmdStr looks for it. With outputs 1 and 5 made the text is "100N1N".
    return TGpioStatHelper::GetCaption(MakeStat_Output_1) +
           TGpioStatHelper::GetCaption(MakeStat_Output_2) +
           TGpioStatHelper::GetCaption(MakeStat_Output_3) + u'N' +
           TGpioStatHelper::GetCaption(MakeStat_Output_5) + u'N';
}

QString TGpioOutputStat::DisplayStr() const {
    QString result;
    for (const QChar c : GetCmdStr()) {
        if (!result.isEmpty()) {
            result += u',';
        }
        result += c;
    }
    return result;
}

void THdmiOutputStat::Init() {
    HdmiInputSourceNum = hinNone;
    Blackout = false;
}

void THdmiOutputStat::GetValue_FromCmdStr(const QString& a_CmdStr) {
    // A missing or unreadable source digit becomes hinNone without an error, unlike the blackout
    // digit after it.
    HdmiInputSourceNum = static_cast<THdmiInputSourceNum>(StrToIntDef(CopyPos(a_CmdStr, 1, 1), 0));
    Blackout = StrToBoolStrict(CopyPos(a_CmdStr, 2, 1));
}

// Size and position start at the same numbers that the PDS branch of the decoder falls back to;
// change both together.
void TPiPStat::Init() {
    SubSource = hinNone;
    Mode = pmStandard;
    Standard_View = false;
    Division_View = dsNone;
    Size = 25;
    PositionX = 1920;
    PositionY = 1080;
}

void TPiPStat::GetValue_FromCmdStr(const QString& a_CmdType, const QString& a_CmdStr) {
    // The whole format text is compared, so the caller passes the constant itself and not the tag
    // of a received answer. Each branch writes only the fields its answer carries; the others keep
    // what an earlier answer stored.
    if (a_CmdType == QStringView(kCmdFmt_RunPiP)) {
        Mode = pmStandard;
        SubSource = static_cast<THdmiInputSourceNum>(StrToIntDef(CopyPos(a_CmdStr, 1, 1), 0));
        Standard_View = StrToBoolDef(CopyPos(a_CmdStr, 2, 1));
    } else if (a_CmdType == QStringView(kCmdFmt_RunPDS)) {
        // Two digits of size, then four each for X and Y: "3009600540" gives 30, 960 and 540.
        Size = StrToIntDef(CopyPos(a_CmdStr, 1, 2), 25);
        PositionX = StrToIntDef(CopyPos(a_CmdStr, 3, 4), 1920);
        PositionY = StrToIntDef(CopyPos(a_CmdStr, 7, 4), 1080);
    } else if (a_CmdType == QStringView(kCmdFmt_RunSSC)) {
        // Position 2 is the split flag ("N": standard mode), position 3 the
        // split position, read only when the flag is 1.
        const QString flag = CopyPos(a_CmdStr, 2, 1);
        // "N" gives standard mode, and as it is no number, Division_View below becomes dsNone. A
        // flag of "0" also gives dsNone, but in division mode.
        Mode = flag == u"N" ? pmStandard : pmDivision;
        SubSource = static_cast<THdmiInputSourceNum>(StrToIntDef(CopyPos(a_CmdStr, 1, 1), 0));
        Division_View = static_cast<TDivisionSettings>(StrToIntDef(flag, 0));
        // Division_View holds the flag up to here; a flag of 1 is now replaced by the real split
        // position. "312" ends as source 3, division mode, dsSubLeft.
        if (Division_View == 1) {
            Division_View = static_cast<TDivisionSettings>(StrToIntDef(CopyPos(a_CmdStr, 3, 1), 0));
        }
    }
}

void TVolume_InputSource::Init() {
    Vol_Source_1 = 0;
    Vol_Source_2 = 0;
    Vol_Source_3 = 0;
    Vol_Source_4 = 0;
    Vol_Source_5 = 0;
}

// Five volumes of three digits each, then one mute digit: "0100200300400501" gives 10, 20, 30, 40,
// 50 and mute on.
void TVolume_InputSource::GetValue_FromCmdStr(const QString& a_CmdStr) {
    Vol_Source_1 = StrToIntStrict(CopyPos(a_CmdStr, 1, 3));
    Vol_Source_2 = StrToIntStrict(CopyPos(a_CmdStr, 4, 3));
    Vol_Source_3 = StrToIntStrict(CopyPos(a_CmdStr, 7, 3));
    Vol_Source_4 = StrToIntStrict(CopyPos(a_CmdStr, 10, 3));
    Vol_Source_5 = StrToIntStrict(CopyPos(a_CmdStr, 13, 3));
    Mute = StrToBoolStrict(CopyPos(a_CmdStr, 16, 1));
}

namespace {
QString MuteSuffix(bool a_Mute) {
    return QStringLiteral("（ミュート＝%1）")
        .arg(a_Mute ? QStringLiteral("ON") : QStringLiteral("OFF"));
}
}  // namespace

QString TVolume_InputSource::DisplayStr() const {
    return QStringLiteral("%1,%2,%3,%4,%5")
               .arg(Vol_Source_1)
               .arg(Vol_Source_2)
               .arg(Vol_Source_3)
               .arg(Vol_Source_4)
               .arg(Vol_Source_5) +
           MuteSuffix(Mute);
}

void TVolume_Mute::Init() {
    Vol = 0;
    Mute = false;
}

// "0501" gives volume 50 with mute on. If the mute digit is bad, the new volume is already stored
// beside the old mute state.
void TVolume_Mute::GetValue_FromCmdStr(const QString& a_CmdStr) {
    Vol = StrToIntStrict(CopyPos(a_CmdStr, 1, 3));
    Mute = StrToBoolStrict(CopyPos(a_CmdStr, 4, 1));
}

QString TVolume_Mute::DisplayStr() const {
    return QString::number(Vol) + MuteSuffix(Mute);
}

// Run mode and power start as the "none" values, but the contact outputs start as gpioBreak, so
// before any answer they display as "0,0,0,N,0,N".
void THardwareStatus::Init() {
    f_RunMode = rmNone;
    f_PowerStat = psNone;
    f_GpioOutputStat.Init();
    f_PjPowerStatList = {pjpsDisable, pjpsDisable};
    for (THdmiOutputStat& output : f_HdmiOutputStatList) {
        output.Init();
    }
    for (TPiPStat& pip : f_PiPStatList) {
        pip.Init();
    }
    f_AudioOutputSelStat = aoutNone;
    f_Volume_InputSource.Init();
    f_Volume_Mic.Init();
}
