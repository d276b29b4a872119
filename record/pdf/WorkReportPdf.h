#pragma once

// The handover report as PDF: A4, the text as text (a search finds it) in a
// Japanese font embedded in the file. Needs a QGuiApplication (the command
// line makes one on the offscreen platform for this alone).

#include "WorkRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TWorkReportInfo {
    QString Site;     // the places covered, or the one asked for
    QString Version;  // the program's
    QDateTime Made;
};

// The report's bytes: a title page, then per place the last state of each
// RS port, then every entry. a_Entries oldest first.
QByteArray WorkReportPdf(const QList<TWorkRecordEntry>& a_Entries, const TWorkReportInfo& a_Info);

// The family the report is set in; found on the system or loaded from the
// font files the platform ships, empty when there is none.
QString WorkReportFontFamily();
