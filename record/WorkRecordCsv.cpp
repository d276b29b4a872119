/*
 * Turns work record entries into rows of text, and those rows into CSV bytes. WorkRecordCsv sends
 * the headings and then each entry's values through one row helper, which passes every value
 * through CsvField before joining. Headings and values are tied together by position alone, so
 * WorkRecordColumns and WorkRecordValues must change together.
 */
#include "WorkRecordCsv.h"

#include "WorkReport.h"

namespace {

QString CsvField(QString a_Text) {
    // The apostrophe goes in before the quoting below and so ends up inside the quotes: -1,2
    // becomes "'-1,2".
    if (!a_Text.isEmpty() && QStringLiteral("=+-@").contains(a_Text.front())) {
        a_Text.prepend(u'\'');
    }
    // Every line break inside a field as CR LF, as the rows end.
    a_Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // CR LF was folded to LF first; otherwise it would become CR CR LF here.
    a_Text.replace(u'\n', QStringLiteral("\r\n"));
    if (a_Text.contains(u',') || a_Text.contains(u'"') || a_Text.contains(u'\r') ||
        a_Text.contains(u'\n')) {
        a_Text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + a_Text + u'"';
    }
    return a_Text;
}

}  // namespace

QStringList WorkRecordColumns() {
    // Other code counts on the positions: 7 to 11 are the parameters, 12 to 16 the commands, and
    // WorkDifferenceCaption reads them as 7 plus an index.
    return {
        QStringLiteral("日時"),
        QStringLiteral("場所"),
        QStringLiteral("機種"),
        QStringLiteral("COMポート"),
        QStringLiteral("RSポート"),
        QStringLiteral("操作"),
        QStringLiteral("設定名"),
        QStringLiteral("ボーレート"),
        QStringLiteral("パリティビット"),
        QStringLiteral("フロー制御"),
        QStringLiteral("疎通確認時のコマンド送信間隔"),
        QStringLiteral("コマンド受信タイムアウト"),
        QStringLiteral("状態制御（電源ON）"),
        QStringLiteral("状態制御（電源OFF）"),
        QStringLiteral("状態要求"),
        QStringLiteral("状態通知（スタンバイ）"),
        QStringLiteral("状態通知（通常動作中）"),
        QStringLiteral("結果"),
        QStringLiteral("比較した設定"),
        QStringLiteral("比較結果"),
        QStringLiteral("異なる項目"),
    };
}

QStringList WorkRecordValues(const TWorkRecordEntry& a_Entry) {
    QStringList values{
        a_Entry.Time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
        a_Entry.Place,
        a_Entry.Model,
        a_Entry.ComPort,
        a_Entry.RsPort > 0 ? QStringLiteral("RS-232C-%1").arg(a_Entry.RsPort) : QString(),
        WorkOperationCaption(a_Entry.Operation),
        a_Entry.Setting,
    };
    // value(i) gives an empty string past the end, so an entry without values still fills its five
    // columns and the later ones do not shift.
    for (int i = 0; i < 5; ++i) {
        values << a_Entry.Params.value(i);
    }
    for (int i = 0; i < 5; ++i) {
        values << a_Entry.Commands.value(i);
    }
    values << a_Entry.Outcome << a_Entry.ComparedWith
           << (a_Entry.Equal.has_value()
                   ? (*a_Entry.Equal ? QStringLiteral("一致") : QStringLiteral("相違"))
                   : QString())
           << WorkDifferenceCaptions(a_Entry.Differences);
    return values;
}

QByteArray WorkRecordCsv(const QList<TWorkRecordEntry>& a_Entries) {
    QString text;
    const auto row = [&text](const QStringList& a_Values) {
        QStringList fields;
        for (const QString& value : a_Values) {
            fields << CsvField(value);
        }
        text += fields.join(u',') + QStringLiteral("\r\n");
    };
    row(WorkRecordColumns());
    for (const TWorkRecordEntry& entry : a_Entries) {
        row(WorkRecordValues(entry));
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}
