#include "cli_Output.h"

#include <cstdio>

namespace {

bool g_OutputFailed = false;

QByteArray Encode(const QString& a_Text) {
    QString text = a_Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!text.endsWith(u'\n')) {
        text += u'\n';
    }
    return text.toLocal8Bit();
}

bool Write(std::FILE* a_Stream, const QByteArray& a_Bytes) {
    const std::size_t written = std::fwrite(a_Bytes.constData(), 1, a_Bytes.size(), a_Stream);
    return std::fflush(a_Stream) == 0 && written == static_cast<std::size_t>(a_Bytes.size());
}

}  // namespace

void CliPrintOut(const QString& a_Text) {
    CliPrintOutBytes(Encode(a_Text));
}

void CliPrintOutBytes(const QByteArray& a_Bytes) {
    if (!Write(stdout, a_Bytes)) {
        g_OutputFailed = true;
    }
}

void CliPrintErr(const QString& a_Text) {
    // Nowhere left to report a failure of standard error itself.
    Write(stderr, Encode(a_Text));
}

bool CliOutputFailed() {
    return g_OutputFailed;
}
