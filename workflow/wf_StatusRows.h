#pragma once

// The command test console's status table, worked out without widgets: which
// rows a model shows, in which group and order, and the value text of each
// row from the status objects. The console only copies these into its list.

#include <QList>
#include <QString>
#include <QStringList>

class THardwareStatus;
class TCslBoxStatus;

// A row of the table. The number names the row for its whole life; where it
// shows depends on the model.
struct TStatusRowDef {
    int Row = 0;
    QString Caption;  // the "項目" column
    int Group = 0;    // index into StatusGroupHeaders()
};

// The battery row; it is shown only in debug mode.
inline constexpr int kStatusRow_BatteryLevel = 17;

// Rows 0 to 17, by number.
const QList<TStatusRowDef>& StatusRowCatalogue();
// "動作全般", "映像 / 音声", "操作卓".
QStringList StatusGroupHeaders();

// The decimal texts of the row numbers the model shows, in display order;
// empty for a model the console does not know.
QStringList StatusRowList(const QString& a_Model);
// Whether a row of the list is visible; the row stays in the list either way.
bool IsStatusRowShown(int a_Row, bool a_DebugMode);

// The rows a refresh writes, in the order it writes them. Rows that are not in
// the model's row list are skipped by the caller.
QList<int> StatusRefreshRows(const QString& a_Model);
// The "状態" text of one row.
QString StatusRowText(int a_Row, const THardwareStatus& a_HardwareStatus,
                      const TCslBoxStatus& a_CslBoxStatus);
