#pragma once

// What the handover report says about each place: the last state of each
// RS port, from the record alone (QtCore; the PDF draws it).

#include "WorkRecord.h"

#include <QList>
#include <QString>

#include <optional>

struct TPortState {
    int RsPort = 0;
    // What the port held when it was last seen: the latest write, write with
    // verify or erase, unless a later read found something else; then that
    // read. A read that finds what was written leaves the write here and
    // confirms it.
    TWorkRecordEntry Entry;
    // Entry changed the device (a write, a write with verify, an erase);
    // otherwise it is a read.
    bool Written = false;
    // The device holds a setting; false after an erase or a read that found
    // none.
    bool HoldsSetting = true;
    // A later read (or the verify itself) found the same on the device.
    bool Confirmed = false;
    QDateTime ConfirmedAt;
    // The last write before Entry, which a later read (Entry) contradicted:
    // history, no longer the port's state.
    std::optional<TWorkRecordEntry> Superseded;
};

struct TPlaceState {
    QString Place;
    QList<TPortState> Ports;  // by RS port
};

// The places in the order they first appear, each with its ports' last
// states. a_Entries oldest first.
QList<TPlaceState> WorkPlaceStates(const QList<TWorkRecordEntry>& a_Entries);

// Whether a successful read (or a read-back) found a setting on the device.
bool WorkEntryHoldsSetting(const TWorkRecordEntry& a_Entry);

// A time as the report gives it: "2026/12/18 10:05".
QString WorkReportTimeText(const QDateTime& a_Time);
// A port's heading: the setting it holds ("RS-232C-1　設定: EPSON（KTR-PV71A）")
// or that it holds none.
QString WorkPortStateHeading(const TPortState& a_State);
// The lines under a port's heading after its values: when it was last
// written, erased or read, whether a read confirmed it, and a write a later
// read contradicted.
QStringList WorkPortStateLines(const TPortState& a_State);

// How a port stands, at a glance: what the summary's mark says.
enum class TPortCheck {
    Confirmed,    // a read found what the port was last given (or what it holds)
    Unconfirmed,  // written, and no read has looked since
    Differs,      // a read found other than what was written
    NoSetting,    // erased, or a read found none, and nothing contradicts it
};
TPortCheck WorkPortCheck(const TPortState& a_State);
// The mark and word of a TPortCheck: "✓ 確認済み", "△ 未確認", "× 相違",
// "－ 設定なし". Marks a black-and-white print and a text search keep.
QString WorkPortCheckText(TPortCheck a_Check);
// One line per port for the report's first page: the port, its check,
// what it holds and why ("RS-232C-1　✓ 確認済み　設定: EPSON（読み込みで確認
// 2026/03/04 10:01）").
QString WorkPortSummary(const TPortState& a_State);

// A key of an entry's Differences (the settings file's key) as the window
// captions its row: "Baudrate" is "ボーレート", "Cmd_PowerOn" "状態制御（電源ON）".
// A key this program does not know is named as "記録の項目「…」".
QString WorkDifferenceCaption(const QString& a_Key);
// Several, joined by "、", as the window, the CSV and the report list them.
QString WorkDifferenceCaptions(const QStringList& a_Keys);
// An entry's differences, one line each, "項目: 対象機器の値 ／ 「NEC」の値":
// the record keeps the values of one side only (a read: the device's; a
// write with verify: what was written), the other is "（記録なし）".
QStringList WorkDifferenceLines(const TWorkRecordEntry& a_Entry);
// An entry's outcome on one line, a key the message names at a line's start
// ("  Baudrate: 書き込み=…") given as its caption.
QString WorkOutcomeText(const TWorkRecordEntry& a_Entry);

// The report's "現場" line: a_Place when the report is of one place, else
// the named places of a_Entries in the order they first appear; "（場所なし）"
// for the entries without a place.
QString WorkReportSite(const QList<TWorkRecordEntry>& a_Entries,
                       const std::optional<QString>& a_Place);
