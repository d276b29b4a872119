/*
 * Converts projector commands between comma-separated text, the device's counted field, patterns
 * of ints and raw bytes. CmdStrFromField splits a field into values and lets IsValidCmdStr judge
 * the result, while CmdStrToBytes goes through CmdStrToPattern, so both share one parser. That
 * parser is looser than IsValidCmdStr: it limits neither the digits of a value nor the number of
 * values. Matching and continuing share FitsSoFar and differ in the length they require. No
 * function here keeps state between calls.
 */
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
        // The size test comes first because split gives an empty value for "50,,4F", which has no
        // characters to index.
        const bool hex = value.size() == 2 && IsHexDigit(value[0]) && IsHexDigit(value[1]);
        if (!hex && value != QLatin1String("**")) {
            return false;
        }
    }
    return values.size() <= kMaxCmdValues;
}

std::optional<QString> CmdStrFromField(const QString& a_Field) {
    const auto isDigit = [](QChar a_Char) { return a_Char >= u'0' && a_Char <= u'9'; };
    if (a_Field.size() < 2 || !isDigit(a_Field[0]) || !isDigit(a_Field[1])) {
        return std::nullopt;
    }
    const int count = (a_Field[0].unicode() - u'0') * 10 + (a_Field[1].unicode() - u'0');
    // "06505752204F4E" has count 6 and so must be 2 + 2 * 6 = 14 characters long.
    if (a_Field.size() != 2 + 2 * qsizetype(count)) {
        return std::nullopt;
    }
    QStringList values;
    for (int i = 0; i < count; ++i) {
        values << a_Field.mid(2 + 2 * i, 2);
    }
    QString text = values.join(u',');
    // A count can reach 99, so this is also where more than 32 values are refused. The field "00"
    // gives an empty text, which passes and is returned as no command, not as a failure.
    if (!IsValidCmdStr(text)) {
        return std::nullopt;
    }
    return text;
}

std::optional<TCmdPattern> CmdStrToPattern(const QString& a_Text) {
    TCmdPattern pattern;
    if (a_Text.isEmpty()) {
        return pattern;
    }
    for (const QString& value : a_Text.split(u',')) {
        if (value == QLatin1String("**")) {
            pattern.append(kCmdWildcard);
            continue;
        }
        bool ok = false;
        const qulonglong number = value.toULongLong(&ok, 16);
        if (!ok || value.isEmpty() || value.startsWith(u'+') || value.startsWith(u'-')) {
            return std::nullopt;
        }
        // The mask turns "150" into 0x50 and keeps every value in 0 to 255, so none can equal
        // kCmdWildcard.
        pattern.append(static_cast<int>(number & 0xFF));
    }
    return pattern;
}

std::optional<QByteArray> CmdStrToBytes(const QString& a_Text) {
    const std::optional<TCmdPattern> pattern = CmdStrToPattern(a_Text);
    if (!pattern) {
        return std::nullopt;
    }
    // A wildcard goes out as the asterisk the text shows.
    return CmdPatternBytes(*pattern, '*');
}

namespace {
// a_Bytes must not be longer than a_Pattern, or the index runs past its end; both callers compare
// the sizes first.
bool FitsSoFar(const TCmdPattern& a_Pattern, const QByteArray& a_Bytes) {
    for (qsizetype i = 0; i < a_Bytes.size(); ++i) {
        const int want = a_Pattern[i];
        // Where char is signed, byte 0xE5 would compare as -27 and never equal 229 without the
        // cast.
        if (want != kCmdWildcard && want != static_cast<unsigned char>(a_Bytes[i])) {
            return false;
        }
    }
    return true;
}
}  // namespace

bool CmdPatternMatches(const TCmdPattern& a_Pattern, const QByteArray& a_Bytes) {
    return !a_Pattern.isEmpty() && a_Pattern.size() == a_Bytes.size() &&
           FitsSoFar(a_Pattern, a_Bytes);
}

bool CmdPatternContinues(const TCmdPattern& a_Pattern, const QByteArray& a_Bytes) {
    return a_Bytes.size() < a_Pattern.size() && FitsSoFar(a_Pattern, a_Bytes);
}

QByteArray CmdPatternBytes(const TCmdPattern& a_Pattern, char a_Fill) {
    QByteArray bytes;
    bytes.reserve(a_Pattern.size());
    for (const int value : a_Pattern) {
        bytes.append(value == kCmdWildcard ? a_Fill : static_cast<char>(value));
    }
    return bytes;
}

QString HexLogLine(const QString& a_Prefix, const QByteArray& a_Bytes) {
    QString line = a_Prefix;
    for (const char byte : a_Bytes) {
        // Only the new digits are upper-cased, so the prefix keeps its case.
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
