#include "cli_Output.h"

#include "CL_TextEscape.h"
#include "Console.h"

#include <QJsonDocument>

#include <cstdio>

namespace {

bool g_OutputFailed = false;

// Our own line breaks and column tabs stay; anything else is escaped.
QByteArray Encode(const QString& a_Text) {
    QString text = a_Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString out = EscapeControls(text, u"\n\t");
    if (!out.endsWith(u'\n')) {
        out += u'\n';
    }
    return ConsoleBytes(out);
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
    QString out = EscapeControls(json, {}, TEscapeForm::Unicode);
    out += u'\n';
    PrintOutBytes(out.toUtf8());
}

bool CliOutputFailed() {
    return g_OutputFailed;
}
