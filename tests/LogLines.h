#pragma once

#include <QRegularExpression>
#include <QStringList>

#include "LogPane.h"

// The lines of a log pane, those still to be shown included, without their
// "[yyyy/mm/dd HH:NN:SS.zzz] " time stamps. A line without a time stamp comes
// back as "malformed: <line>".
inline QStringList LogTexts(TLogPane* a_Pane) {
    static const QRegularExpression stamp(
        QStringLiteral(R"(^\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] )"));
    QStringList texts;
    for (const QString& line : a_Pane->Text().split(u'\n', Qt::SkipEmptyParts)) {
        if (!stamp.match(line).hasMatch()) {
            return {QStringLiteral("malformed: ") + line};
        }
        texts << line.mid(26);
    }
    return texts;
}
