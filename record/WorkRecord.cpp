#include "WorkRecord.h"

#include "AppendFile.h"
#include "CL_TextEscape.h"
#include "FileReplace.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const QString kFilePrefix = QStringLiteral("pjconfig-record-");
const QString kFileSuffix = QStringLiteral(".jsonl");

struct TOperationName {
    TWorkOperation Operation;
    const char* Key;
    QString Caption;
};

const QList<TOperationName>& OperationNames() {
    static const QList<TOperationName> names{
        {TWorkOperation::Read, "read", QStringLiteral("読み込み")},
        {TWorkOperation::Write, "write", QStringLiteral("書き込み")},
        {TWorkOperation::WriteVerify, "write-verify", QStringLiteral("書き込み（確認付き）")},
        {TWorkOperation::Probe, "probe", QStringLiteral("自動判定")},
    };
    return names;
}

// Whatever the caller passed, no control character reaches the file: the
// outcome keeps the line breaks of its message, nothing else does.
QString Clean(const QString& a_Text) {
    // Most texts hold nothing to escape: kept as they are, without a copy
    // (a year of entries is read at once).
    const bool clean = std::none_of(a_Text.cbegin(), a_Text.cend(),
                                    [](QChar a_Char) { return IsEscapedChar(a_Char.unicode()); });
    return clean ? a_Text : EscapeControls(a_Text);
}

QJsonArray CleanArray(const QStringList& a_Texts) {
    QJsonArray array;
    for (const QString& text : a_Texts) {
        array.append(Clean(text));
    }
    return array;
}

QStringList Strings(const QJsonValue& a_Value) {
    QStringList texts;
    for (const QJsonValue& item : a_Value.toArray()) {
        texts << item.toString();
    }
    return texts;
}

// The time as WorkRecordLine writes it ("2026-03-04T10:20:30.123+09:00" or
// "...Z"), read without Qt's general date parser, which is the bulk of the
// time a year of entries takes to read; anything else goes to that parser.
QDateTime ParseTime(const QString& a_Text) {
    const auto number = [&a_Text](qsizetype a_From, qsizetype a_Digits, int& a_Value) {
        a_Value = 0;
        for (qsizetype i = a_From; i < a_From + a_Digits; ++i) {
            const char16_t c = a_Text[i].unicode();
            if (c < u'0' || c > u'9') {
                return false;
            }
            a_Value = a_Value * 10 + (c - u'0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    int offsetHours = 0, offsetMinutes = 0;
    const bool utc = a_Text.size() == 24 && a_Text[23] == u'Z';
    const bool offset = a_Text.size() == 29 && (a_Text[23] == u'+' || a_Text[23] == u'-') &&
                        a_Text[26] == u':' && number(24, 2, offsetHours) &&
                        number(27, 2, offsetMinutes);
    if ((utc || offset) && a_Text[4] == u'-' && a_Text[7] == u'-' && a_Text[10] == u'T' &&
        a_Text[13] == u':' && a_Text[16] == u':' && a_Text[19] == u'.' && number(0, 4, year) &&
        number(5, 2, month) && number(8, 2, day) && number(11, 2, hour) && number(14, 2, minute) &&
        number(17, 2, second) && number(20, 3, msec)) {
        const QDate date(year, month, day);
        const QTime time(hour, minute, second, msec);
        int seconds = (offsetHours * 60 + offsetMinutes) * 60;
        if (offset && a_Text[23] == u'-') {
            seconds = -seconds;
        }
        if (date.isValid() && time.isValid()) {
            return QDateTime(date, time, QTimeZone(seconds));
        }
    }
    return QDateTime::fromString(a_Text, Qt::ISODateWithMs);
}

}  // namespace

QString WorkOperationKey(TWorkOperation a_Operation) {
    for (const TOperationName& name : OperationNames()) {
        if (name.Operation == a_Operation) {
            return QString::fromLatin1(name.Key);
        }
    }
    return {};
}

std::optional<TWorkOperation> WorkOperationFromKey(const QString& a_Key) {
    for (const TOperationName& name : OperationNames()) {
        if (a_Key == QLatin1String(name.Key)) {
            return name.Operation;
        }
    }
    return std::nullopt;
}

QString WorkOperationCaption(TWorkOperation a_Operation) {
    for (const TOperationName& name : OperationNames()) {
        if (name.Operation == a_Operation) {
            return name.Caption;
        }
    }
    return {};
}

QByteArray WorkRecordLine(const TWorkRecordEntry& a_Entry) {
    QJsonObject object{
        {"time",
         a_Entry.Time.toOffsetFromUtc(a_Entry.Time.offsetFromUtc()).toString(Qt::ISODateWithMs)},
        {"place", Clean(a_Entry.Place)},
        {"model", Clean(a_Entry.Model)},
        {"com", Clean(a_Entry.ComPort)},
        {"rsport", a_Entry.RsPort},
        {"op", WorkOperationKey(a_Entry.Operation)},
        {"setting", Clean(a_Entry.Setting)},
        {"params", CleanArray(a_Entry.Params)},
        {"commands", CleanArray(a_Entry.Commands)},
        {"outcome", EscapeControls(a_Entry.Outcome, u"\r\n")},
    };
    if (!a_Entry.ComparedWith.isEmpty() || a_Entry.Equal.has_value()) {
        QJsonObject compared{{"with", Clean(a_Entry.ComparedWith)},
                             {"differ", CleanArray(a_Entry.Differences)}};
        compared.insert("equal",
                        a_Entry.Equal.has_value() ? QJsonValue(*a_Entry.Equal) : QJsonValue());
        object.insert("compared", compared);
    }
    // Compact JSON writes a line break inside a string as \n: one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

namespace {

// An entry's fields as the line holds them, before they are checked.
struct TRawEntry {
    QString Time, Place, Model, Com, Op, Setting, Outcome, With;
    QStringList Params, Commands, Differ;
    int RsPort = 0;
    bool Compared = false;
    std::optional<bool> Equal;
};

// Reads the lines WorkRecordLine writes: compact JSON, one object of texts,
// a number, lists of texts and the comparison. A year of entries is read
// at once, and this takes a fraction of QJsonDocument's time; a line it does
// not know (one edited by hand) goes to QJsonDocument instead.
class TLineReader {
  public:
    explicit TLineReader(const QByteArray& a_Line)
        : f_P(a_Line.constData()), f_End(a_Line.constData() + a_Line.size()) {}

    bool Read(TRawEntry& a_Entry) {
        if (!Object([&](const QByteArray& a_Key) { return Field(a_Key, a_Entry); })) {
            return false;
        }
        return f_P == f_End;
    }

  private:
    template <typename F>
    bool Object(F a_Field) {
        if (!Take('{')) {
            return false;
        }
        if (Take('}')) {
            return true;
        }
        do {
            QByteArray key;
            if (!Key(key) || !Take(':') || !a_Field(key)) {
                return false;
            }
        } while (Take(','));
        return Take('}');
    }

    bool Field(const QByteArray& a_Key, TRawEntry& a_Entry) {
        if (a_Key == "time")
            return String(a_Entry.Time);
        if (a_Key == "place")
            return String(a_Entry.Place);
        if (a_Key == "model")
            return String(a_Entry.Model);
        if (a_Key == "com")
            return String(a_Entry.Com);
        if (a_Key == "op")
            return String(a_Entry.Op);
        if (a_Key == "setting")
            return String(a_Entry.Setting);
        if (a_Key == "outcome")
            return String(a_Entry.Outcome);
        if (a_Key == "params")
            return Strings(a_Entry.Params);
        if (a_Key == "commands")
            return Strings(a_Entry.Commands);
        if (a_Key == "rsport")
            return Integer(a_Entry.RsPort);
        if (a_Key == "compared") {
            a_Entry.Compared = true;
            return Object([&](const QByteArray& a_Inner) {
                if (a_Inner == "with")
                    return String(a_Entry.With);
                if (a_Inner == "differ")
                    return Strings(a_Entry.Differ);
                if (a_Inner == "equal")
                    return Boolean(a_Entry.Equal);
                return false;
            });
        }
        return false;
    }

    bool Take(char a_Char) {
        if (f_P < f_End && *f_P == a_Char) {
            ++f_P;
            return true;
        }
        return false;
    }

    bool Key(QByteArray& a_Key) {
        if (!Take('"')) {
            return false;
        }
        const char* begin = f_P;
        while (f_P < f_End && *f_P != '"' && *f_P != '\\') {
            ++f_P;
        }
        a_Key = QByteArray(begin, f_P - begin);
        return Take('"');
    }

    bool String(QString& a_Text) {
        if (!Take('"')) {
            return false;
        }
        a_Text.clear();
        for (;;) {
            const char* begin = f_P;
            while (f_P < f_End && *f_P != '"' && *f_P != '\\' &&
                   static_cast<unsigned char>(*f_P) >= 0x20) {
                ++f_P;
            }
            a_Text += QString::fromUtf8(begin, f_P - begin);
            if (f_P >= f_End || static_cast<unsigned char>(*f_P) < 0x20) {
                return false;
            }
            if (*f_P++ == '"') {
                return true;
            }
            if (f_P >= f_End) {
                return false;
            }
            switch (*f_P++) {
                case '"':
                    a_Text += u'"';
                    break;
                case '\\':
                    a_Text += u'\\';
                    break;
                case '/':
                    a_Text += u'/';
                    break;
                case 'b':
                    a_Text += u'\b';
                    break;
                case 'f':
                    a_Text += u'\f';
                    break;
                case 'n':
                    a_Text += u'\n';
                    break;
                case 'r':
                    a_Text += u'\r';
                    break;
                case 't':
                    a_Text += u'\t';
                    break;
                case 'u': {
                    if (f_End - f_P < 4) {
                        return false;
                    }
                    bool ok = false;
                    const uint code = QByteArray(f_P, 4).toUInt(&ok, 16);
                    if (!ok) {
                        return false;
                    }
                    f_P += 4;
                    a_Text += QChar(static_cast<char16_t>(code));
                    break;
                }
                default:
                    return false;
            }
        }
    }

    bool Strings(QStringList& a_Texts) {
        if (!Take('[')) {
            return false;
        }
        if (Take(']')) {
            return true;
        }
        do {
            QString text;
            if (!String(text)) {
                return false;
            }
            a_Texts << text;
        } while (Take(','));
        return Take(']');
    }

    bool Integer(int& a_Value) {
        const char* begin = f_P;
        while (f_P < f_End && *f_P >= '0' && *f_P <= '9' && f_P - begin < 9) {
            ++f_P;
        }
        if (f_P == begin) {
            return false;
        }
        a_Value = QByteArray(begin, f_P - begin).toInt();
        return true;
    }

    bool Word(const char* a_Word) {
        const qsizetype size = static_cast<qsizetype>(std::strlen(a_Word));
        if (f_End - f_P < size || std::memcmp(f_P, a_Word, static_cast<std::size_t>(size)) != 0) {
            return false;
        }
        f_P += size;
        return true;
    }

    bool Boolean(std::optional<bool>& a_Value) {
        if (Word("true")) {
            a_Value = true;
        } else if (Word("false")) {
            a_Value = false;
        } else if (Word("null")) {
            a_Value.reset();
        } else {
            return false;
        }
        return true;
    }

    const char* f_P;
    const char* f_End;
};

// Any JSON object: what a hand might have written.
bool ReadWithQJson(const QByteArray& a_Line, TRawEntry& a_Entry) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(a_Line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return false;
    }
    const QJsonObject object = document.object();
    a_Entry.Time = object.value("time").toString();
    a_Entry.Place = object.value("place").toString();
    a_Entry.Model = object.value("model").toString();
    a_Entry.Com = object.value("com").toString();
    a_Entry.Op = object.value("op").toString();
    a_Entry.Setting = object.value("setting").toString();
    a_Entry.Outcome = object.value("outcome").toString();
    a_Entry.Params = Strings(object.value("params"));
    a_Entry.Commands = Strings(object.value("commands"));
    a_Entry.RsPort = object.value("rsport").toInt();
    if (object.contains("compared")) {
        const QJsonObject compared = object.value("compared").toObject();
        a_Entry.Compared = true;
        a_Entry.With = compared.value("with").toString();
        a_Entry.Differ = Strings(compared.value("differ"));
        if (compared.value("equal").isBool()) {
            a_Entry.Equal = compared.value("equal").toBool();
        }
    }
    return true;
}

}  // namespace

std::optional<TWorkRecordEntry> ParseWorkRecordLine(const QByteArray& a_Line) {
    TRawEntry raw;
    if (!TLineReader(a_Line).Read(raw)) {
        raw = TRawEntry();
        if (!ReadWithQJson(a_Line, raw)) {
            return std::nullopt;
        }
    }
    const std::optional<TWorkOperation> operation = WorkOperationFromKey(raw.Op);
    const QDateTime time = ParseTime(raw.Time);
    if (!operation || !time.isValid()) {
        return std::nullopt;
    }
    TWorkRecordEntry entry;
    entry.Time = time;
    entry.Operation = *operation;
    // Escaped again: a line written by hand holds what it likes.
    entry.Place = Clean(raw.Place);
    entry.Model = Clean(raw.Model);
    entry.ComPort = Clean(raw.Com);
    entry.RsPort = raw.RsPort;
    entry.Setting = Clean(raw.Setting);
    for (const QString& text : std::as_const(raw.Params)) {
        entry.Params << Clean(text);
    }
    for (const QString& text : std::as_const(raw.Commands)) {
        entry.Commands << Clean(text);
    }
    entry.Outcome = EscapeControls(raw.Outcome, u"\r\n");
    if (raw.Compared) {
        entry.ComparedWith = Clean(raw.With);
        entry.Equal = raw.Equal;
        for (const QString& text : std::as_const(raw.Differ)) {
            entry.Differences << Clean(text);
        }
    }
    return entry;
}

QString WorkRecordFilePath(const QString& a_Folder, int a_Year) {
    return QDir(a_Folder).filePath(kFilePrefix + QString::number(a_Year) + kFileSuffix);
}

QList<int> WorkRecordYears(const QString& a_Folder) {
    static const QRegularExpression pattern(QStringLiteral("^pjconfig-record-(\\d{4})\\.jsonl$"));
    QList<int> years;
    const QStringList names =
        QDir(a_Folder).entryList({kFilePrefix + QStringLiteral("*") + kFileSuffix}, QDir::Files);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch()) {
            years << match.captured(1).toInt();
        }
    }
    std::sort(years.begin(), years.end());
    return years;
}

QString AppendWorkRecord(const QString& a_Folder, const TWorkRecordEntry& a_Entry) {
    const QString path = WorkRecordFilePath(a_Folder, a_Entry.Time.date().year());
    QString reason = PrivateFolderRefusal(a_Folder);
    if (reason.isEmpty()) {
        reason = AppendLineToFile(path, WorkRecordLine(a_Entry));
    }
    if (reason.isEmpty()) {
        return {};
    }
    return QStringLiteral("作業記録を書き込めませんでした: %1 (%2)")
        .arg(DisplayFilePath(path), reason);
}

bool TWorkRecordFilter::Accepts(const TWorkRecordEntry& a_Entry) const {
    return (!Place.has_value() || a_Entry.Place == *Place) &&
           (Since.isNull() || a_Entry.Time.date() >= Since);
}

namespace {

// The lines of a_Bytes from a_Begin (a line's start) to a_End (just past a
// line break, or the end); a_FirstLine is the number of the first.
TWorkRecordRead ParseLines(const QByteArray& a_Bytes, qsizetype a_Begin, qsizetype a_End,
                           int a_FirstLine, const QString& a_Name,
                           const TWorkRecordFilter& a_Filter) {
    TWorkRecordRead read;
    // An entry is some 350 bytes: room for all at once.
    read.Entries.reserve((a_End - a_Begin) / 256 + 1);
    qsizetype start = a_Begin;
    int lineNumber = a_FirstLine - 1;
    while (start < a_End) {
        qsizetype end = a_Bytes.indexOf('\n', start);
        const bool complete = end >= 0 && end < a_End;
        if (!complete) {
            end = a_End;
        }
        ++lineNumber;
        const QByteArray line = a_Bytes.mid(start, end - start);
        start = end + 1;
        if (line.trimmed().isEmpty()) {
            continue;
        }
        std::optional<TWorkRecordEntry> entry;
        if (complete) {
            entry = ParseWorkRecordLine(line);
        }
        if (!entry) {
            read.Warnings << QStringLiteral("作業記録 %1 の %2 行目は読めないため飛ばしました%3。")
                                 .arg(DisplayFilePath(a_Name))
                                 .arg(lineNumber)
                                 .arg(complete
                                          ? QString()
                                          : QStringLiteral("（書き込みの途中で切れています）"));
            continue;
        }
        if (a_Filter.Accepts(*entry)) {
            read.Entries.append(std::move(*entry));
        }
    }
    return read;
}

// Below this a file is read on one thread: starting threads costs more.
constexpr qsizetype kParallelBytes = 1 << 20;

}  // namespace

TWorkRecordRead ParseWorkRecordBytes(const QByteArray& a_Bytes, const QString& a_Name,
                                     const TWorkRecordFilter& a_Filter) {
    const qsizetype size = a_Bytes.size();
    const int threads =
        static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8));
    if (size < kParallelBytes || threads < 2) {
        return ParseLines(a_Bytes, 0, size, 1, a_Name, a_Filter);
    }
    // A year of entries is read at once: the lines in pieces, one per core,
    // each piece ending just past a line break.
    QList<qsizetype> bounds{0};
    QList<int> firstLines{1};
    for (int i = 1; i < threads; ++i) {
        const qsizetype from = std::max(bounds.last(), size * i / threads);
        const qsizetype lineEnd = a_Bytes.indexOf('\n', from);
        if (lineEnd < 0) {
            break;
        }
        firstLines << firstLines.last() +
                          static_cast<int>(std::count(a_Bytes.cbegin() + bounds.last(),
                                                      a_Bytes.cbegin() + lineEnd + 1, '\n'));
        bounds << lineEnd + 1;
    }
    bounds << size;
    std::vector<TWorkRecordRead> parts(static_cast<std::size_t>(firstLines.size()));
    std::vector<std::thread> workers;
    for (qsizetype i = 0; i < firstLines.size(); ++i) {
        workers.emplace_back([&, i] {
            parts[static_cast<std::size_t>(i)] =
                ParseLines(a_Bytes, bounds[i], bounds[i + 1], firstLines[i], a_Name, a_Filter);
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    TWorkRecordRead read;
    qsizetype total = 0;
    for (const TWorkRecordRead& part : parts) {
        total += part.Entries.size();
    }
    read.Entries.reserve(total);
    for (TWorkRecordRead& part : parts) {
        read.Entries.append(std::move(part.Entries));
        read.Warnings << part.Warnings;
    }
    return read;
}

TWorkRecordRead ReadWorkRecord(const QString& a_Folder, const TWorkRecordFilter& a_Filter) {
    TWorkRecordRead all;
    for (const int year : WorkRecordYears(a_Folder)) {
        if (!a_Filter.Since.isNull() && year < a_Filter.Since.year()) {
            continue;
        }
        const QString path = WorkRecordFilePath(a_Folder, year);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            all.Warnings << QStringLiteral("作業記録 %1 を開けません: %2")
                                .arg(DisplayFilePath(path), file.errorString());
            continue;
        }
        TWorkRecordRead read = ParseWorkRecordBytes(file.readAll(), path, a_Filter);
        if (all.Entries.isEmpty()) {
            all.Entries = std::move(read.Entries);
        } else {
            all.Entries.append(std::move(read.Entries));
        }
        all.Warnings << read.Warnings;
    }
    return all;
}
