/*
 * Rewrites control characters and line separators as visible backslash codes, one UTF-16 unit at a
 * time, and copies the rest unchanged.
 */
#include "CL_TextEscape.h"

namespace {

QString Hex(char16_t a_Char, int a_Digits) {
    return QString::number(static_cast<uint>(a_Char), 16).rightJustified(a_Digits, u'0').toUpper();
}

QString EscapeOne(char16_t a_Char, TEscapeForm a_Form) {
    if (a_Form == TEscapeForm::Byte && a_Char <= 0xFF) {
        return QStringLiteral("\\x") + Hex(a_Char, 2);
    }
    return QStringLiteral("\\u") + Hex(a_Char, 4);
}

}  // namespace

bool IsEscapedChar(char16_t a_Char) {
    return a_Char < 0x20 || (a_Char >= 0x7F && a_Char <= 0x9F) || a_Char == 0x2028 ||
           a_Char == 0x2029;
}

QString EscapeControls(const QString& a_Text, QStringView a_Keep, TEscapeForm a_Form) {
    QString out;
    out.reserve(a_Text.size() + 1);
    for (const QChar c : a_Text) {
        if (IsEscapedChar(c.unicode()) && !a_Keep.contains(c)) {
            out += EscapeOne(c.unicode(), a_Form);
        } else {
            out += c;
        }
    }
    return out;
}
