#include "wf_StatusRows.h"

#include "CL_cls_HardwareStatus.h"
#include "cls_EnvSettings.h"

#include <array>

namespace {

struct TRowDef {
    int Group;
    const char16_t* Caption;
};

// The captions of rows 11 and 12 hold a full-width space before the letter.
constexpr std::array<TRowDef, kStatusRowCount> kRows{{
    {0, u"動作状態"},
    {0, u"システム電源状態"},
    {0, u"接点端子の状態"},
    {0, u"プロジェクター（1）の電源状態"},
    {0, u"プロジェクター（2）の電源状態"},
    {1, u"HDMI出力（1）の入力ソース"},
    {1, u"HDMI出力（1）のPiPサブソース"},
    {1, u"HDMI出力（1）のPiPモード"},
    {1, u"HDMI出力（1）のPiP通常モード設定"},
    {1, u"HDMI出力（1）のPiP分割モード設定"},
    {1, u"HDMI出力（1）のPiPサイズ"},
    {1, u"HDMI出力（1）のPiP　X座標"},
    {1, u"HDMI出力（1）のPiP　Y座標"},
    {1, u"HDMI出力（2）の入力ソース"},
    {1, u"音声出力ソースの選択状態"},
    {1, u"入力ソース音量"},
    {1, u"マイク音量"},
    {2, u"電池残量"},
}};

QString HdmiOutputText(const THdmiOutputStat& a_Stat) {
    return QString::number(a_Stat.HdmiInputSourceNum) + QStringLiteral("（ブラックアウト＝") +
           (a_Stat.Blackout ? QStringLiteral("ON") : QStringLiteral("OFF")) + QStringLiteral("）");
}

QString DivisionText(TDivisionSettings a_Value) {
    if (a_Value == dsNone) {
        return QStringLiteral("分割表示なし");
    }
    if (a_Value == dsSubRight) {
        return QStringLiteral("2分割表示：サブソース右側");
    }
    return QStringLiteral("2分割表示：サブソース左側");
}

}  // namespace

QString StatusGroupHeader(int a_Group) {
    switch (a_Group) {
        case 0:
            return QStringLiteral("動作全般");
        case 1:
            return QStringLiteral("映像 / 音声");
        case 2:
            return QStringLiteral("操作卓");
        default:
            return {};
    }
}

QString StatusRowCaption(int a_Row) {
    if (a_Row < 0 || a_Row >= kStatusRowCount) {
        return {};
    }
    return QString::fromUtf16(kRows[a_Row].Caption);
}

int StatusRowGroup(int a_Row) {
    if (a_Row < 0 || a_Row >= kStatusRowCount) {
        return -1;
    }
    return kRows[a_Row].Group;
}

QList<int> StatusRowList(const QString& a_Model) {
    if (a_Model == kModel_KTR_PV72B || a_Model == kModel_KTR_PV72C) {
        return {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, kStatusRow_BatteryLevel};
    }
    if (a_Model == kModel_KTR_PV71A) {
        return {0, 1, 2, 3, 4, 5, 13, 14, 15, 16, kStatusRow_BatteryLevel};
    }
    return {};
}

bool IsStatusRowVisible(int a_Row, bool a_DebugMode) {
    return a_Row != kStatusRow_BatteryLevel || a_DebugMode;
}

QString StatusRowValue(int a_Row, const THardwareStatus& a_HardwareStatus,
                       const TCslBoxStatus& a_CslBoxStatus) {
    const THardwareStatus& hw = a_HardwareStatus;
    const TPiPStat& pip = hw.PiPStatList()[0];  // always HDMI output 1
    switch (a_Row) {
        case 0:
            return TRunModeHelper::GetCaption(hw.RunMode());
        case 1:
            return TPowerStatHelper::GetCaption(hw.PowerStat());
        case 2:
            return hw.GpioOutpoutStat().DisplayStr();
        case 3:
            return TPjPowerStatHelper::GetCaption(hw.PjPowerStatList()[0]);
        case 4:
            return TPjPowerStatHelper::GetCaption(hw.PjPowerStatList()[1]);
        case 5:
            return HdmiOutputText(hw.HdmiOutputStatList()[0]);
        case 6:
            return QString::number(pip.SubSource);
        case 7:
            return pip.Mode == pmStandard ? QStringLiteral("通常モード")
                                          : QStringLiteral("分割モード");
        case 8:
            return pip.Standard_View ? QStringLiteral("表示オン") : QStringLiteral("表示オフ");
        case 9:
            return DivisionText(pip.Division_View);
        case 10:
            return QString::number(pip.Size) + u'%';
        case 11:
            return QString::number(pip.PositionX) + QStringLiteral("px");
        case 12:
            return QString::number(pip.PositionY) + QStringLiteral("px");
        case 13:
            return HdmiOutputText(hw.HdmiOutputStatList()[1]);
        case 14:
            return QString::number(hw.AudioOutputSelStat());
        case 15:
            return hw.Volume_InputSource().DisplayStr();
        case 16:
            return hw.Volume_Mic().DisplayStr();
        case kStatusRow_BatteryLevel:
            return QString::number(a_CslBoxStatus.BatteryLevel());
        default:
            return {};
    }
}
