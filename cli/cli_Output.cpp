#include "cli_Output.h"

#include <QJsonDocument>

#include <cstdio>

namespace {

bool g_OutputFailed = false;

bool IsEscaped(char16_t a_Char) {
    // C0, DEL and C1 (a terminal may take U+009B for CSI), and the two
    // separators some tools break lines at.
    return a_Char < 0x20 || (a_Char >= 0x7F && a_Char <= 0x9F) || a_Char == 0x2028 ||
           a_Char == 0x2029;
}

QString Hex(char16_t a_Char, int a_Digits) {
    return QString::number(static_cast<uint>(a_Char), 16).rightJustified(a_Digits, u'0').toUpper();
}

QString EscapeOne(char16_t a_Char) {
    return a_Char <= 0xFF ? QStringLiteral("\\x") + Hex(a_Char, 2)
                          : QStringLiteral("\\u") + Hex(a_Char, 4);
}

// a_Text with each character IsEscaped names, except those in a_Keep,
// written the way a_Escape writes it.
QString EscapeControls(const QString& a_Text, QStringView a_Keep, QString (*a_Escape)(char16_t)) {
    QString out;
    out.reserve(a_Text.size() + 1);
    for (const QChar c : a_Text) {
        if (IsEscaped(c.unicode()) && !a_Keep.contains(c)) {
            out += a_Escape(c.unicode());
        } else {
            out += c;
        }
    }
    return out;
}

// Our own line breaks and column tabs stay; anything else is escaped.
QByteArray Encode(const QString& a_Text) {
    QString text = a_Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString out = EscapeControls(text, u"\n\t", EscapeOne);
    if (!out.endsWith(u'\n')) {
        out += u'\n';
    }
    return out.toLocal8Bit();
}

bool Write(std::FILE* a_Stream, const QByteArray& a_Bytes) {
    const std::size_t written = std::fwrite(a_Bytes.constData(), 1, a_Bytes.size(), a_Stream);
    return std::fflush(a_Stream) == 0 && written == static_cast<std::size_t>(a_Bytes.size());
}

void PrintOutBytes(const QByteArray& a_Bytes) {
    if (!Write(stdout, a_Bytes)) {
        g_OutputFailed = true;
    }
}

}  // namespace

QString CliEscaped(const QString& a_Text) {
    return EscapeControls(a_Text, {}, EscapeOne);
}

void CliPrintOut(const QString& a_Text) {
    PrintOutBytes(Encode(a_Text));
}

void CliPrintErr(const QString& a_Text) {
    // Nowhere left to report a failure of standard error itself.
    Write(stderr, Encode(a_Text));
}

void CliPrintJson(const QJsonObject& a_Object) {
    // The writer escapes C0 but passes DEL, C1 and the separators through
    // as they are. They can only stand inside strings, where \uHHHH means
    // the same character.
    const QString json = QString::fromUtf8(QJsonDocument(a_Object).toJson(QJsonDocument::Compact));
    QString out = EscapeControls(
        json, {}, [](char16_t a_Char) { return QStringLiteral("\\u") + Hex(a_Char, 4); });
    out += u'\n';
    PrintOutBytes(out.toUtf8());
}

bool CliOutputFailed() {
    return g_OutputFailed;
}
