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

// Our own line breaks and column tabs stay; anything else is escaped.
QByteArray Encode(const QString& a_Text) {
    QString text = a_Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString out;
    out.reserve(text.size() + 1);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (IsEscaped(u) && u != u'\n' && u != u'\t') {
            out += EscapeOne(u);
        } else {
            out += c;
        }
    }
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
    QString out;
    out.reserve(a_Text.size());
    for (const QChar c : a_Text) {
        if (IsEscaped(c.unicode())) {
            out += EscapeOne(c.unicode());
        } else {
            out += c;
        }
    }
    return out;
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
    QString out;
    out.reserve(json.size() + 1);
    for (const QChar c : json) {
        if (IsEscaped(c.unicode())) {
            out += QStringLiteral("\\u") + Hex(c.unicode(), 4);
        } else {
            out += c;
        }
    }
    out += u'\n';
    PrintOutBytes(out.toUtf8());
}

bool CliOutputFailed() {
    return g_OutputFailed;
}
