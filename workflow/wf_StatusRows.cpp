/*
 * Turns the status objects of the device and the console box into the texts of a status table,
 * without touching a widget. A fixed catalogue gives a row number its caption and group, the
 * per-model lists choose which numbers are listed and which are refreshed, and StatusRowText maps
 * a number to its current value. The row number is what ties these together, so a new row has to
 * be added to the catalogue, to both model lists and to the value switch. Apart from the
 * catalogue, nothing is kept between calls.
 */
#include "wf_StatusRows.h"

#include "CL_cls_HardwareStatus.h"
#include "cls_EnvSettings.h"

namespace {

// The source is printed as its bare number: source 2 without blackout gives "2（ブラックアウト＝OFF）".
QString HdmiOutputText(const THdmiOutputStat& a_Stat) {
    return QString::number(int(a_Stat.HdmiInputSourceNum)) + QStringLiteral("（ブラックアウト＝") +
           (a_Stat.Blackout ? QStringLiteral("ON") : QStringLiteral("OFF")) + QStringLiteral("）");
}

// Only dsNone and dsSubRight are tested; whatever else arrives is shown as the sub source on the
// left.
QString DivisionText(TDivisionSettings a_Division) {
    if (a_Division == dsNone) {
        return QStringLiteral("分割表示なし");
    }
    if (a_Division == dsSubRight) {
        return QStringLiteral("2分割表示：サブソース右側");
    }
    return QStringLiteral("2分割表示：サブソース左側");
}

QStringList Numbers(const QList<int>& a_Rows) {
    QStringList texts;
    for (const int row : a_Rows) {
        texts << QString::number(row);
    }
    return texts;
}

}  // namespace

// Built on the first call and then shared, so the returned reference stays valid. An entry's
// position equals its row number, and its last value is an index into StatusGroupHeaders().
const QList<TStatusRowDef>& StatusRowCatalogue() {
    static const QList<TStatusRowDef> rows{
        {0, QStringLiteral("動作状態"), 0},
        {1, QStringLiteral("システム電源状態"), 0},
        {2, QStringLiteral("接点端子の状態"), 0},
        {3, QStringLiteral("プロジェクター（1）の電源状態"), 0},
        {4, QStringLiteral("プロジェクター（2）の電源状態"), 0},
        {5, QStringLiteral("HDMI出力（1）の入力ソース"), 1},
        {6, QStringLiteral("HDMI出力（1）のPiPサブソース"), 1},
        {7, QStringLiteral("HDMI出力（1）のPiPモード"), 1},
        {8, QStringLiteral("HDMI出力（1）のPiP通常モード設定"), 1},
        {9, QStringLiteral("HDMI出力（1）のPiP分割モード設定"), 1},
        {10, QStringLiteral("HDMI出力（1）のPiPサイズ"), 1},
        {11, QStringLiteral("HDMI出力（1）のPiP　X座標"), 1},
        {12, QStringLiteral("HDMI出力（1）のPiP　Y座標"), 1},
        {13, QStringLiteral("HDMI出力（2）の入力ソース"), 1},
        {14, QStringLiteral("音声出力ソースの選択状態"), 1},
        {15, QStringLiteral("入力ソース音量"), 1},
        {16, QStringLiteral("マイク音量"), 1},
        {kStatusRow_BatteryLevel, QStringLiteral("電池残量"), 2},
    };
    return rows;
}

QStringList StatusGroupHeaders() {
    return {QStringLiteral("動作全般"), QStringLiteral("映像 / 音声"), QStringLiteral("操作卓")};
}

QStringList StatusRowList(const QString& a_Model) {
    // Rows 4 and 13, the second projector and the second HDMI output, are left out, which leaves
    // 16 of the 18 rows.
    if (IsOneOutputModel(a_Model)) {
        return Numbers({0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17});
    }
    if (a_Model == kModel_KTR_PV71A) {
        // Two HDMI outputs but no PiP rows: 6 to 12 are missing, and 5 is followed directly by 13.
        return Numbers({0, 1, 2, 3, 4, 5, 13, 14, 15, 16, 17});
    }
    return {};
}

bool IsStatusRowShown(int a_Row, bool a_DebugMode) {
    return a_Row != kStatusRow_BatteryLevel || a_DebugMode;
}

// Covers the same rows as StatusRowList for a known model, but as numbers and in another order:
// the audio rows 14 to 16 come after the battery row. An unknown model still gets those three,
// whereas its row list is empty.
QList<int> StatusRefreshRows(const QString& a_Model) {
    QList<int> rows;
    if (IsOneOutputModel(a_Model)) {
        // The battery row too, so that debug mode shows the level on every
        // model.
        rows = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, kStatusRow_BatteryLevel};
    } else if (a_Model == kModel_KTR_PV71A) {
        rows = {0, 1, 2, 3, 4, 5, 13, kStatusRow_BatteryLevel};
    }
    rows << 14 << 15 << 16;
    return rows;
}

// The PiP entry is fetched before the row is looked at, so PiPStatList() must hold at least one
// element even when the row asked for has nothing to do with PiP.
QString StatusRowText(int a_Row, const THardwareStatus& a_HardwareStatus,
                      const TCslBoxStatus& a_CslBoxStatus) {
    // The picture-in-picture rows show HDMI output 1.
    const TPiPStat& pip = a_HardwareStatus.PiPStatList()[0];
    switch (a_Row) {
        case 0:
            return TRunModeHelper::GetCaption(a_HardwareStatus.RunMode());
        case 1:
            return TPowerStatHelper::GetCaption(a_HardwareStatus.PowerStat());
        case 2:
            return a_HardwareStatus.GpioOutpoutStat().DisplayStr();
        case 3:
            // The lists count from 0 and the captions from 1: element 0 is projector (1), element
            // 1 is projector (2). The HDMI output rows 5 and 13 follow the same pattern.
            return TPjPowerStatHelper::GetCaption(a_HardwareStatus.PjPowerStatList()[0]);
        case 4:
            return TPjPowerStatHelper::GetCaption(a_HardwareStatus.PjPowerStatList()[1]);
        case 5:
            return HdmiOutputText(a_HardwareStatus.HdmiOutputStatList()[0]);
        case 6:
            return QString::number(int(pip.SubSource));
        case 7:
            return pip.Mode == pmStandard ? QStringLiteral("通常モード")
                                          : QStringLiteral("分割モード");
        case 8:
            return pip.Standard_View ? QStringLiteral("表示オン") : QStringLiteral("表示オフ");
        case 9:
            return DivisionText(pip.Division_View);
        case 10:
            return QString::number(pip.Size) + QStringLiteral("%");
        case 11:
            return QString::number(pip.PositionX) + QStringLiteral("px");
        case 12:
            return QString::number(pip.PositionY) + QStringLiteral("px");
        case 13:
            return HdmiOutputText(a_HardwareStatus.HdmiOutputStatList()[1]);
        case 14:
            return QString::number(int(a_HardwareStatus.AudioOutputSelStat()));
        case 15:
            return a_HardwareStatus.Volume_InputSource().DisplayStr();
        case 16:
            return a_HardwareStatus.Volume_Mic().DisplayStr();
        case kStatusRow_BatteryLevel:
            return QString::number(a_CslBoxStatus.BatteryLevel());
        default:
            // A number outside the catalogue gives an empty text, not an error.
            return QString();
    }
}
