/*
 * Turns text into tooltip text, escaping only what resembles markup.
 */
#include "PlainText.h"

#include <QTextDocument>

QString PlainToolTip(const QString& a_Text) {
    if (!Qt::mightBeRichText(a_Text)) {
        return a_Text;
    }
    return Qt::convertFromPlainText(a_Text, Qt::WhiteSpaceNormal);
}
