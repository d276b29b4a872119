#pragma once

// The status table of the command test console, worked out without widgets:
// which rows a model shows, in which group, under which caption, and the
// value text of each row from the status objects.

#include <QList>
#include <QString>

class TCslBoxStatus;
class THardwareStatus;

// Rows are numbered 0 to 17 for their whole life; the number is not the
// display position, which depends on the model.
inline constexpr int kStatusRowCount = 18;
// "電池残量": part of every model's row list, visible only in debug mode.
inline constexpr int kStatusRow_BatteryLevel = 17;

// Header of group 0 "動作全般", 1 "映像 / 音声" or 2 "操作卓".
QString StatusGroupHeader(int a_Group);
// Caption ("項目" column) and group of a row; empty text and -1 for a number
// outside 0 to 17.
QString StatusRowCaption(int a_Row);
int StatusRowGroup(int a_Row);

// The rows the model shows, in display order, the battery row included;
// empty for a model without a status view.
QList<int> StatusRowList(const QString& a_Model);
// Whether a row of the list is shown: all but the battery row, which only
// debug mode shows.
bool IsStatusRowVisible(int a_Row, bool a_DebugMode);

// Value text ("状態" column) of a row from the status objects.
QString StatusRowValue(int a_Row, const THardwareStatus& a_HardwareStatus,
                       const TCslBoxStatus& a_CslBoxStatus);
