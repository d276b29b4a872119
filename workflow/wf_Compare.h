#pragma once

// A setting read back from the device beside a setting of the library, so
// that "the box holds what we meant" is one glance: the window shows it in
// the settings view, the command line prints what differs.

#include <QList>
#include <QString>

class TPjSettings;
class TPjSettingsList;
class TRsPortSettingsList;

struct TComparedRow {
    QString Device;   // as the settings view shows it
    QString Library;  // empty when no setting is assigned
    bool Differs = false;
};

struct TReadBackComparison {
    QString Header;            // the library setting's name, or "未設定"
    QList<TComparedRow> Rows;  // one per row of the settings view, in order
    bool HasLibrary = false;   // a setting is assigned to compare with
};

// The head of the read-back's own column beside the library's: whose values.
inline const QString kCompareDeviceHeader = QStringLiteral("対象機器");

// The line under the view after a read that found no setting for a port.
inline QString NoSettingReadNote(const QString& a_RsPortName) {
    return QStringLiteral("対象機器の %1 にはプロジェクター通信設定がありません。")
        .arg(a_RsPortName);
}

// One line under the view that says what the comparison shows: what red
// means and how many rows are red, that the two match, or that there is
// nothing to compare with.
QString ComparisonNote(const TReadBackComparison& a_Comparison);

// The view's rows of a_Read beside a_Library. With no library setting the
// column stays empty and nothing is marked: there is nothing to compare with.
TReadBackComparison CompareReadBack(const TPjSettings& a_Read, const TPjSettings* a_Library);

// The whole of a row's two values, for the cells' tooltips and the command
// memo, since a long command is cut in its column: a line for the device's
// value and one for the library's, each under its name, and for command
// bytes that differ a line naming which bytes (1 for the first).
QString ComparedRowDetail(const TComparedRow& a_Row, const QString& a_Header, bool a_IsCommand);

// The setting assigned to the RS port a read-back entry came from; null when
// a_Read is none of a_PjSettingsList_Read or its port has no setting.
const TPjSettings* AssignedSettingOf(const TPjSettings* a_Read,
                                     const TPjSettingsList& a_PjSettingsList_Read,
                                     const TPjSettingsList& a_PjSettingsList,
                                     const TRsPortSettingsList& a_RsPortSettingsList);

struct TKeyDifference {
    QString Key;  // as the settings file keys it
    QString Device;
    QString Library;
};

// The keys the device holds (every key of a setting but Name and Type), in
// the file's order, whose values differ; values as the file writes them.
// a_Read null: the device holds no setting, only id 0.
QList<TKeyDifference> CompareDeviceKeys(const TPjSettings* a_Read, const TPjSettings& a_Library);
