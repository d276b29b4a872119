#pragma once

#include "WorkRecord.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// The column headings of the CSV and of the window's list.
QStringList WorkRecordColumns();
// An entry's values in the order of WorkRecordColumns, as the window shows them.
QStringList WorkRecordValues(const TWorkRecordEntry& a_Entry);

// The entries as CSV that Excel on a Japanese system opens as it is: UTF-8
// with a byte order mark, CR LF, a heading row, then one row per entry,
// fields quoted where they must be. A field that a spreadsheet would take
// for a formula (it starts with "=", "+", "-" or "@") starts with "'"
// instead: a name must not become a calculation.
QByteArray WorkRecordCsv(const QList<TWorkRecordEntry>& a_Entries);
