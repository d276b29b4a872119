#pragma once

// What the handover report says about each place: the last state of each
// RS port, from the record alone (QtCore; the PDF draws it).

#include "WorkRecord.h"

#include <QList>
#include <QString>

#include <optional>

struct TPortState {
    int RsPort = 0;
    // The last successful write (or write with verify) of the port; when
    // there is none, the last successful read.
    TWorkRecordEntry Entry;
    bool Written = false;
    // A later read (or the verify itself) found the same values on the
    // device.
    bool Confirmed = false;
    QDateTime ConfirmedAt;
};

struct TPlaceState {
    QString Place;
    QList<TPortState> Ports;  // by RS port
};

// The places in the order they first appear, each with its ports' last
// states. a_Entries oldest first.
QList<TPlaceState> WorkPlaceStates(const QList<TWorkRecordEntry>& a_Entries);

// The report's "現場" line: a_Place when the report is of one place, else
// the named places of a_Entries in the order they first appear; "（場所なし）"
// for the entries without a place.
QString WorkReportSite(const QList<TWorkRecordEntry>& a_Entries,
                       const std::optional<QString>& a_Place);
