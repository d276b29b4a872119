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
    return EscapeControls(a_Text);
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

std::optional<TWorkRecordEntry> ParseWorkRecordLine(const QByteArray& a_Line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(a_Line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const std::optional<TWorkOperation> operation =
        WorkOperationFromKey(object.value("op").toString());
    const QDateTime time =
        QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs);
    if (!operation || !time.isValid()) {
        return std::nullopt;
    }
    TWorkRecordEntry entry;
    entry.Time = time;
    entry.Operation = *operation;
    // Escaped again: a line written by hand holds what it likes.
    entry.Place = Clean(object.value("place").toString());
    entry.Model = Clean(object.value("model").toString());
    entry.ComPort = Clean(object.value("com").toString());
    entry.RsPort = object.value("rsport").toInt();
    entry.Setting = Clean(object.value("setting").toString());
    for (const QString& text : Strings(object.value("params"))) {
        entry.Params << Clean(text);
    }
    for (const QString& text : Strings(object.value("commands"))) {
        entry.Commands << Clean(text);
    }
    entry.Outcome = EscapeControls(object.value("outcome").toString(), u"\r\n");
    if (object.contains("compared")) {
        const QJsonObject compared = object.value("compared").toObject();
        entry.ComparedWith = Clean(compared.value("with").toString());
        if (compared.value("equal").isBool()) {
            entry.Equal = compared.value("equal").toBool();
        }
        for (const QString& text : Strings(compared.value("differ"))) {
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

TWorkRecordRead ParseWorkRecordBytes(const QByteArray& a_Bytes, const QString& a_Name,
                                     const TWorkRecordFilter& a_Filter) {
    TWorkRecordRead read;
    qsizetype start = 0;
    int lineNumber = 0;
    while (start < a_Bytes.size()) {
        qsizetype end = a_Bytes.indexOf('\n', start);
        const bool complete = end >= 0;
        if (!complete) {
            end = a_Bytes.size();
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
            read.Entries << *entry;
        }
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
        all.Entries << read.Entries;
        all.Warnings << read.Warnings;
    }
    return all;
}
