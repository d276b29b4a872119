#include "WorkRecord.h"

#include "AppendFile.h"
#include "CL_TextEscape.h"
#include "FileRead.h"
#include "FileReplace.h"

#include <QDir>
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
        {TWorkOperation::Erase, "erase", QStringLiteral("削除")},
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

// The longest offset a time's text holds ("+23:59"); beyond it, and for an
// offset with seconds, the time is written in UTC with the offset beside it.
constexpr int kMaxTextOffset = 24 * 3600 - 60;
// POSIX time zones reach 24:59:59 either way.
constexpr int kMaxOffset = 25 * 3600 - 1;

bool OffsetFitsText(int a_Offset) {
    return a_Offset % 60 == 0 && a_Offset >= -kMaxTextOffset && a_Offset <= kMaxTextOffset;
}

// a_Date a_Time on the clock a_Offset seconds east of UTC; invalid where
// Qt cannot hold the offset (from Qt 6.5 on: beyond 16 hours).
QDateTime AtOffset(QDate a_Date, QTime a_Time, int a_Offset) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime(a_Date, a_Time, QTimeZone::fromSecondsAheadOfUtc(a_Offset));
#else
    return QDateTime(a_Date, a_Time, Qt::OffsetFromUTC, a_Offset);
#endif
}

// The time as WorkRecordLine writes it ("2026-03-04T10:20:30.123+09:00" or
// "...Z" with a_Offset, the clock's offset, when the text could not hold
// it), read without Qt's general date parser, which is the bulk of the time
// a year of entries takes to read; anything else goes to that parser. A
// time keeps its instant whatever its offset: on a clock Qt cannot show,
// it is shown in UTC.
QDateTime ParseTime(const QString& a_Text, std::optional<int> a_Offset) {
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
                        number(27, 2, offsetMinutes) && offsetMinutes < 60;
    QDateTime time;
    if ((utc || offset) && a_Text[4] == u'-' && a_Text[7] == u'-' && a_Text[10] == u'T' &&
        a_Text[13] == u':' && a_Text[16] == u':' && a_Text[19] == u'.' && number(0, 4, year) &&
        number(5, 2, month) && number(8, 2, day) && number(11, 2, hour) && number(14, 2, minute) &&
        number(17, 2, second) && number(20, 3, msec)) {
        int seconds = (offsetHours * 60 + offsetMinutes) * 60;
        if (offset && a_Text[23] == u'-') {
            seconds = -seconds;
        }
        const QDate date(year, month, day);
        const QTime clock(hour, minute, second, msec);
        if (date.isValid() && clock.isValid() && seconds >= -kMaxTextOffset &&
            seconds <= kMaxTextOffset) {
            time = AtOffset(date, clock, seconds);
            if (!time.isValid()) {
                time = AtOffset(date, clock, 0).addSecs(-seconds);
            }
        }
    } else {
        // By hand: any ISO time with an offset in minutes, as the text
        // above holds it.
        time = QDateTime::fromString(a_Text, Qt::ISODateWithMs);
        if (time.isValid() && !OffsetFitsText(time.offsetFromUtc())) {
            time = QDateTime();
        }
    }
    if (time.isValid() && a_Offset.has_value()) {
        // Only beside a time in UTC, as it is written.
        if (time.offsetFromUtc() != 0 || *a_Offset < -kMaxOffset || *a_Offset > kMaxOffset) {
            return QDateTime();
        }
        const QDateTime shown = time.toOffsetFromUtc(*a_Offset);
        if (shown.isValid()) {
            time = shown;
        }
    }
    return time;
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
    // The clock the user saw, with its offset; an offset the text cannot
    // hold (seconds, as under TZ=XYZ-5:30:15, or a day) goes beside the time
    // in UTC, so that the instant stays exact.
    const int offset = a_Entry.Time.offsetFromUtc();
    const bool inText = OffsetFitsText(offset);
    QJsonObject object{
        {"time", (inText ? a_Entry.Time.toOffsetFromUtc(offset) : a_Entry.Time.toUTC())
                     .toString(Qt::ISODateWithMs)},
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
    if (a_Entry.Committed) {
        object.insert("committed", true);
    }
    if (!inText) {
        object.insert("offset", offset);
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
    std::optional<int> Offset;  // seconds east of UTC, beside a time in UTC
    bool Compared = false;
    bool Committed = false;
    std::optional<bool> Equal;
};

// Reads the lines WorkRecordLine writes: compact JSON, one object of texts,
// a number, lists of texts and the comparison. A year of entries is read
// at once, and this takes a fraction of QJsonDocument's time; a line it does
// not know (one edited by hand) goes to QJsonDocument instead. With
// a_KeysOnly it keeps the time, the place and the operation and checks the
// rest without keeping it: the same lines pass, at a fraction of the cost.
class TLineReader {
  public:
    explicit TLineReader(QByteArrayView a_Line, bool a_KeysOnly = false)
        : f_P(a_Line.data()), f_End(a_Line.data() + a_Line.size()), f_KeysOnly(a_KeysOnly) {}

    bool Read(TRawEntry& a_Entry) {
        if (!Object([&](QByteArrayView a_Key) { return Field(a_Key, a_Entry); })) {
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
            QByteArrayView key;
            if (!Key(key) || !Take(':') || !a_Field(key)) {
                return false;
            }
        } while (Take(','));
        return Take('}');
    }

    // Where a field goes: nowhere when only the keys are read.
    template <typename T>
    T* Kept(T& a_Field) const {
        return f_KeysOnly ? nullptr : &a_Field;
    }

    bool Field(QByteArrayView a_Key, TRawEntry& a_Entry) {
        if (a_Key == "time")
            return String(&a_Entry.Time);
        if (a_Key == "place")
            return String(&a_Entry.Place);
        if (a_Key == "op")
            return String(&a_Entry.Op);
        if (a_Key == "model")
            return String(Kept(a_Entry.Model));
        if (a_Key == "com")
            return String(Kept(a_Entry.Com));
        if (a_Key == "setting")
            return String(Kept(a_Entry.Setting));
        if (a_Key == "outcome")
            return String(Kept(a_Entry.Outcome));
        if (a_Key == "params")
            return Strings(Kept(a_Entry.Params));
        if (a_Key == "commands")
            return Strings(Kept(a_Entry.Commands));
        if (a_Key == "rsport")
            return Integer(a_Entry.RsPort);
        if (a_Key == "offset") {
            const bool negative = Take('-');
            int offset = 0;
            if (!Integer(offset)) {
                return false;
            }
            a_Entry.Offset = negative ? -offset : offset;
            return true;
        }
        if (a_Key == "committed") {
            std::optional<bool> committed;
            const bool ok = Boolean(committed);
            a_Entry.Committed = committed.value_or(false);
            return ok;
        }
        if (a_Key == "compared") {
            a_Entry.Compared = true;
            return Object([&](QByteArrayView a_Inner) {
                if (a_Inner == "with")
                    return String(Kept(a_Entry.With));
                if (a_Inner == "differ")
                    return Strings(Kept(a_Entry.Differ));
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

    bool Key(QByteArrayView& a_Key) {
        if (!Take('"')) {
            return false;
        }
        const char* begin = f_P;
        while (f_P < f_End && *f_P != '"' && *f_P != '\\') {
            ++f_P;
        }
        a_Key = QByteArrayView(begin, f_P - begin);
        return Take('"');
    }

    // A string into *a_Text; with none, only checked.
    bool String(QString* a_Text) {
        if (!Take('"')) {
            return false;
        }
        if (a_Text != nullptr) {
            a_Text->clear();
        }
        const auto add = [a_Text](auto a_Part) {
            if (a_Text != nullptr) {
                *a_Text += a_Part;
            }
        };
        for (;;) {
            const char* begin = f_P;
            while (f_P < f_End && *f_P != '"' && *f_P != '\\' &&
                   static_cast<unsigned char>(*f_P) >= 0x20) {
                ++f_P;
            }
            if (a_Text != nullptr) {
                *a_Text += QString::fromUtf8(begin, f_P - begin);
            }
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
                    add(u'"');
                    break;
                case '\\':
                    add(u'\\');
                    break;
                case '/':
                    add(u'/');
                    break;
                case 'b':
                    add(u'\b');
                    break;
                case 'f':
                    add(u'\f');
                    break;
                case 'n':
                    add(u'\n');
                    break;
                case 'r':
                    add(u'\r');
                    break;
                case 't':
                    add(u'\t');
                    break;
                case 'u': {
                    if (f_End - f_P < 4) {
                        return false;
                    }
                    bool ok = false;
                    const uint code = QByteArrayView(f_P, 4).toUInt(&ok, 16);
                    if (!ok) {
                        return false;
                    }
                    f_P += 4;
                    add(QChar(static_cast<char16_t>(code)));
                    break;
                }
                default:
                    return false;
            }
        }
    }

    bool Strings(QStringList* a_Texts) {
        if (!Take('[')) {
            return false;
        }
        if (Take(']')) {
            return true;
        }
        do {
            QString text;
            if (!String(a_Texts != nullptr ? &text : nullptr)) {
                return false;
            }
            if (a_Texts != nullptr) {
                *a_Texts << text;
            }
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
        a_Value = QByteArrayView(begin, f_P - begin).toInt();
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
    bool f_KeysOnly;
};

// Any JSON object: what a hand might have written.
bool ReadWithQJson(QByteArrayView a_Line, TRawEntry& a_Entry) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(a_Line.toByteArray(), &error);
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
    a_Entry.Committed = object.value("committed").toBool();
    if (object.contains("offset")) {
        const QJsonValue offset = object.value("offset");
        if (!offset.isDouble() || offset.toDouble() != offset.toInt()) {
            return false;
        }
        a_Entry.Offset = offset.toInt();
    }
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

// The fields of a line, or of its time, place and operation alone; false
// for a line that is no entry.
bool ReadRaw(QByteArrayView a_Line, bool a_KeysOnly, TRawEntry& a_Raw, QDateTime& a_Time,
             TWorkOperation& a_Operation) {
    if (!TLineReader(a_Line, a_KeysOnly).Read(a_Raw)) {
        a_Raw = TRawEntry();
        if (!ReadWithQJson(a_Line, a_Raw)) {
            return false;
        }
    }
    const std::optional<TWorkOperation> operation = WorkOperationFromKey(a_Raw.Op);
    a_Time = ParseTime(a_Raw.Time, a_Raw.Offset);
    if (!operation || !a_Time.isValid()) {
        return false;
    }
    a_Operation = *operation;
    return true;
}

}  // namespace

std::optional<TWorkRecordEntry> ParseWorkRecordLine(QByteArrayView a_Line) {
    TRawEntry raw;
    QDateTime time;
    TWorkOperation operation{};
    if (!ReadRaw(a_Line, false, raw, time, operation)) {
        return std::nullopt;
    }
    TWorkRecordEntry entry;
    entry.Time = time;
    entry.Operation = operation;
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
    entry.Committed = raw.Committed;
    // Before erasing had an operation of its own, it was recorded as a write
    // of "未設定" without values.
    if (entry.Operation == TWorkOperation::Write && entry.Setting == QStringLiteral("未設定") &&
        entry.Params.isEmpty() && entry.Commands.isEmpty()) {
        entry.Operation = TWorkOperation::Erase;
    }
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
    // Whatever stands at a year's name, so that a reader can say why it
    // skips what is no file (a FIFO, a folder, a link to nothing).
    const QStringList names =
        QDir(a_Folder).entryList({kFilePrefix + QStringLiteral("*") + kFileSuffix},
                                 QDir::AllEntries | QDir::System | QDir::Hidden);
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

QString WorkRecordPlace(const QString& a_Place) {
    return Clean(a_Place);
}

bool TWorkRecordFilter::Accepts(const QString& a_Place, QDate a_Day) const {
    return (!Place.has_value() || a_Place == Clean(*Place)) && (Since.isNull() || a_Day >= Since);
}

bool TWorkRecordFilter::Accepts(const TWorkRecordEntry& a_Entry) const {
    return Accepts(a_Entry.Place, a_Entry.Time.date());
}

namespace {

// Hands each line of a_Bytes from a_Begin (a line's start) to a_End (just
// past a line break, or the end) that holds something to a_Take, with its
// offset; a line a_Take does not take, or one cut short, is skipped with a
// warning. a_FirstLine is the number of the first line.
template <typename F>
QStringList ForEachLine(const QByteArray& a_Bytes, qsizetype a_Begin, qsizetype a_End,
                        int a_FirstLine, const QString& a_Name, F a_Take) {
    QStringList warnings;
    qsizetype start = a_Begin;
    int lineNumber = a_FirstLine - 1;
    while (start < a_End) {
        qsizetype end = a_Bytes.indexOf('\n', start);
        const bool complete = end >= 0 && end < a_End;
        if (!complete) {
            end = a_End;
        }
        ++lineNumber;
        const QByteArrayView line(a_Bytes.constData() + start, end - start);
        const qsizetype lineStart = start;
        start = end + 1;
        if (line.trimmed().isEmpty()) {
            continue;
        }
        if (complete && a_Take(line, lineStart)) {
            continue;
        }
        warnings << QStringLiteral("作業記録 %1 の %2 行目は読めないため飛ばしました%3。")
                        .arg(DisplayFilePath(a_Name))
                        .arg(lineNumber)
                        .arg(complete ? QString()
                                      : QStringLiteral("（書き込みの途中で切れています）"));
    }
    return warnings;
}

// Below this a file is read on one thread: starting threads costs more.
constexpr qsizetype kParallelBytes = 1 << 20;

// a_Piece(begin, end, first line number) over a_Bytes in pieces, one per
// core, each ending just past a line break; what each returns, in order.
template <typename T, typename F>
std::vector<T> InPieces(const QByteArray& a_Bytes, F a_Piece) {
    const qsizetype size = a_Bytes.size();
    const int threads =
        static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8));
    if (size < kParallelBytes || threads < 2) {
        std::vector<T> one;
        one.push_back(a_Piece(0, size, 1));
        return one;
    }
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
    std::vector<T> pieces(static_cast<std::size_t>(firstLines.size()));
    std::vector<std::thread> workers;
    for (qsizetype i = 0; i < firstLines.size(); ++i) {
        workers.emplace_back([&, i] {
            pieces[static_cast<std::size_t>(i)] = a_Piece(bounds[i], bounds[i + 1], firstLines[i]);
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return pieces;
}

// The files of a_Folder from a_Since's year on (null: all), read whole;
// a_Read gets each file's bytes and path. Only the user's own regular files
// (or links to them) of at most kMaxWorkRecordFileSize are read, by the rule
// of the settings file: anything else is added to a_Warnings with why, and
// the other files are read all the same.
template <typename F>
void ForEachFile(const QString& a_Folder, QDate a_Since, QStringList& a_Warnings, F a_Read) {
    for (const int year : WorkRecordYears(a_Folder)) {
        if (!a_Since.isNull() && year < a_Since.year()) {
            continue;
        }
        const QString path = WorkRecordFilePath(a_Folder, year);
        QByteArray bytes;
        QString reason;
        switch (ReadRegularFile(path, kMaxWorkRecordFileSize, TFileOwner::User, bytes, reason)) {
            case TFileReadResult::Read:
                a_Read(bytes, path);
                break;
            case TFileReadResult::Missing:  // gone since the folder was listed
                break;
            case TFileReadResult::Refused:
                a_Warnings << QStringLiteral("作業記録 %1 は読めないため飛ばしました: %2")
                                  .arg(DisplayFilePath(path), reason);
                break;
        }
    }
}

}  // namespace

TWorkRecordRead ParseWorkRecordBytes(const QByteArray& a_Bytes, const QString& a_Name,
                                     const TWorkRecordFilter& a_Filter) {
    std::vector<TWorkRecordRead> parts = InPieces<TWorkRecordRead>(
        a_Bytes, [&](qsizetype a_Begin, qsizetype a_End, int a_FirstLine) {
            TWorkRecordRead part;
            // An entry is some 350 bytes: room for all at once.
            part.Entries.reserve((a_End - a_Begin) / 256 + 1);
            part.Warnings = ForEachLine(a_Bytes, a_Begin, a_End, a_FirstLine, a_Name,
                                        [&](QByteArrayView a_Line, qsizetype) {
                                            std::optional<TWorkRecordEntry> entry =
                                                ParseWorkRecordLine(a_Line);
                                            if (entry && a_Filter.Accepts(*entry)) {
                                                part.Entries.append(std::move(*entry));
                                            }
                                            return entry.has_value();
                                        });
            return part;
        });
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
    ForEachFile(a_Folder, a_Filter.Since, all.Warnings,
                [&](const QByteArray& a_Bytes, const QString& a_Path) {
                    TWorkRecordRead read = ParseWorkRecordBytes(a_Bytes, a_Path, a_Filter);
                    if (all.Entries.isEmpty()) {
                        all.Entries = std::move(read.Entries);
                    } else {
                        all.Entries.append(std::move(read.Entries));
                    }
                    all.Warnings << read.Warnings;
                });
    return all;
}

TWorkRecordEntry TWorkRecordIndex::Entry(qsizetype a_Index) const {
    const TLine& line = f_Lines[a_Index];
    // Read whole when it was indexed: it reads the same now.
    return ParseWorkRecordLine(
               QByteArrayView(f_Files[line.File].constData() + line.Begin, line.Size))
        .value_or(TWorkRecordEntry());
}

void TWorkRecordIndex::AddFile(const QByteArray& a_Bytes, const QString& a_Name) {
    AddBytes(a_Bytes, 0, a_Bytes.size(), a_Name, 1);
}

void TWorkRecordIndex::AddBytes(const QByteArray& a_Bytes, qsizetype a_Begin, qsizetype a_End,
                                const QString& a_Name, int a_FirstLine) {
    const qsizetype file = f_Files.size();
    // Only the bytes indexed are kept: a piece of a file that grew.
    const QByteArray bytes =
        a_Begin == 0 && a_End == a_Bytes.size() ? a_Bytes : a_Bytes.mid(a_Begin, a_End - a_Begin);
    f_Files << bytes;
    std::vector<TWorkRecordIndex> parts = InPieces<TWorkRecordIndex>(bytes, [&](qsizetype a_From,
                                                                                qsizetype a_To,
                                                                                int a_PieceLine) {
        TWorkRecordIndex part;
        part.f_Lines.reserve((a_To - a_From) / 256 + 1);
        part.Warnings = ForEachLine(
            bytes, a_From, a_To, a_FirstLine + a_PieceLine - 1, a_Name,
            [&](QByteArrayView a_Line, qsizetype a_Offset) {
                TRawEntry raw;
                QDateTime time;
                TWorkOperation operation{};
                if (!ReadRaw(a_Line, true, raw, time, operation)) {
                    return false;
                }
                part.f_Lines.append({Clean(raw.Place), time.date(), file, a_Offset, a_Line.size()});
                return true;
            });
        return part;
    });
    for (TWorkRecordIndex& part : parts) {
        for (const TLine& line : std::as_const(part.f_Lines)) {
            if (!f_PlaceSet.contains(line.Place)) {
                f_PlaceSet.insert(line.Place);
                f_Places << line.Place;
            }
        }
        f_Lines.append(std::move(part.f_Lines));
        Warnings << part.Warnings;
    }
}

bool TWorkRecordIndex::SameBytes(const TSource& a_Source, const QByteArray& a_Bytes) const {
    if (a_Bytes.size() < a_Source.Size) {
        return false;
    }
    qsizetype at = 0;
    for (const qsizetype piece : a_Source.Pieces) {
        const QByteArray& held = f_Files[piece];
        if (std::memcmp(held.constData(), a_Bytes.constData() + at,
                        static_cast<std::size_t>(held.size())) != 0) {
            return false;
        }
        at += held.size();
    }
    return true;
}

bool TWorkRecordIndex::AddNewLines(TSource& a_Source, const QByteArray& a_Bytes) {
    // Up to the last line break: the line after it may still be on its way.
    const qsizetype end = a_Bytes.lastIndexOf('\n') + 1;
    if (end <= a_Source.Size) {
        return false;
    }
    const qsizetype before = f_Lines.size();
    a_Source.Pieces << f_Files.size();
    AddBytes(a_Bytes, a_Source.Size, end, a_Source.Path, a_Source.LineCount + 1);
    a_Source.LineCount += static_cast<int>(
        std::count(a_Bytes.cbegin() + a_Source.Size, a_Bytes.cbegin() + end, '\n'));
    a_Source.Size = end;
    return f_Lines.size() > before;
}

TWorkRecordChange TWorkRecordIndex::Follow(const QString& a_Folder) {
    QStringList fileWarnings;
    qsizetype next = 0;  // into f_Sources
    bool again = false;
    bool appended = false;
    ForEachFile(
        a_Folder, QDate(), fileWarnings, [&](const QByteArray& a_Bytes, const QString& a_Path) {
            if (again) {
                return;
            }
            if (next == f_Sources.size()) {
                // A file after those read (a new year).
                f_Sources.append(TSource{a_Path, {}, 0, 0});
            } else if (f_Sources[next].Path != a_Path || !SameBytes(f_Sources[next], a_Bytes) ||
                       (next + 1 < f_Sources.size() &&
                        a_Bytes.lastIndexOf('\n') + 1 > f_Sources[next].Size)) {
                // Entries added to a year before the last belong
                // before that year's: read again, in order.
                again = true;
                return;
            }
            appended = AddNewLines(f_Sources[next], a_Bytes) || appended;
            ++next;
        });
    if (again || next != f_Sources.size() || fileWarnings != f_FileWarnings) {
        *this = IndexWorkRecord(a_Folder);
        return TWorkRecordChange::Reindexed;
    }
    return appended ? TWorkRecordChange::Appended : TWorkRecordChange::None;
}

TWorkRecordIndex IndexWorkRecord(const QString& a_Folder) {
    TWorkRecordIndex index;
    // The warnings in the order ReadWorkRecord gives them; those of the
    // files skipped also kept apart, so that Follow sees when they change.
    qsizetype seen = 0;
    const auto fileWarnings = [&index, &seen] { index.f_FileWarnings << index.Warnings.mid(seen); };
    ForEachFile(a_Folder, QDate(), index.Warnings,
                [&](const QByteArray& a_Bytes, const QString& a_Path) {
                    fileWarnings();
                    index.f_Sources.append(
                        TWorkRecordIndex::TSource{a_Path,
                                                  {index.f_Files.size()},
                                                  a_Bytes.size(),
                                                  static_cast<int>(a_Bytes.count('\n'))});
                    index.AddFile(a_Bytes, a_Path);
                    seen = index.Warnings.size();
                });
    fileWarnings();
    return index;
}

QString WorkRecordNoMatchText(const QStringList& a_Places) {
    if (a_Places.isEmpty()) {
        return QStringLiteral("条件に合う作業記録はありません。\r\n作業記録はまだありません。");
    }
    QStringList named;
    for (const QString& place : a_Places) {
        named << QStringLiteral("「%1」").arg(place.isEmpty() ? QStringLiteral("（場所なし）")
                                                              : WorkRecordPlace(place));
    }
    return QStringLiteral("条件に合う作業記録はありません。\r\n記録にある場所: %1")
        .arg(named.join(QString()));
}
