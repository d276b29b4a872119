#include "CL_CmdStr.h"

#include <QStringList>

namespace {
bool IsTrimmed(QChar a_Char) {
    return a_Char.unicode() <= u' ';
}

bool IsHexDigit(QChar a_Char) {
    const char16_t c = a_Char.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}
}  // namespace

QString TrimCmdText(const QString& a_Text) {
    qsizetype begin = 0;
    qsizetype end = a_Text.size();
    while (begin < end && IsTrimmed(a_Text[begin])) {
        ++begin;
    }
    while (end > begin && IsTrimmed(a_Text[end - 1])) {
        --end;
    }
    return a_Text.mid(begin, end - begin);
}

bool IsValidCmdStr(const QString& a_Text) {
    if (a_Text.isEmpty()) {
        return true;
    }
    const QStringList values = a_Text.split(u',');
    for (const QString& value : values) {
        const bool hex = value.size() == 2 && IsHexDigit(value[0]) && IsHexDigit(value[1]);
        if (!hex && value != QLatin1String("**")) {
            return false;
        }
    }
    return values.size() <= kMaxCmdValues;
}

std::optional<QByteArray> CmdStrToBytes(const QString& a_Text) {
    QByteArray bytes;
    if (a_Text.isEmpty()) {
        return bytes;
    }
    for (const QString& value : a_Text.split(u',')) {
        if (value == QLatin1String("**")) {
            bytes.append('*');
            continue;
        }
        bool ok = false;
        const qulonglong number = value.toULongLong(&ok, 16);
        if (!ok || value.isEmpty() || value.startsWith(u'+') || value.startsWith(u'-')) {
            return std::nullopt;
        }
        bytes.append(static_cast<char>(number & 0xFF));
    }
    return bytes;
}

QString HexLogLine(const QString& a_Prefix, const QByteArray& a_Bytes) {
    QString line = a_Prefix;
    for (const char byte : a_Bytes) {
        line += QStringLiteral("%1 ")
                    .arg(static_cast<unsigned char>(byte), 2, 16, QChar(u'0'))
                    .toUpper();
    }
    return line;
}

bool IsCmdEditChar(QChar a_Char) {
    const char16_t c = a_Char.unicode();
    return c == u'\b' || c == u'*' || c == u'+' || c == u',' || IsHexDigit(a_Char);
}
