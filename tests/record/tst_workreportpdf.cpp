// The handover report: read back with poppler's tools, as a search or a
// printer sees it, its text Japanese included and its font inside the file.
#include "TestFiles.h"
#include "WorkReport.h"
#include "WorkReportPdf.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a record with every field filled: five Params, five Commands, a model, a COM port and the
// outcome 成功. Tests start from it and clear or replace what their case needs. Equal, Differences,
// ComparedWith and Committed stay as TWorkRecordEntry leaves them, so a test that is about a
// comparison or a failed write must set them itself.
TWorkRecordEntry Entry(const QDateTime& a_Time, const QString& a_Place, int a_RsPort,
                       TWorkOperation a_Operation, const QString& a_PowerOn) {
    TWorkRecordEntry entry;
    entry.Time = a_Time;
    entry.Place = a_Place;
    entry.Model = QStringLiteral("KTR-PV71A");
    entry.ComPort = QStringLiteral("COM3");
    entry.RsPort = a_RsPort;
    entry.Operation = a_Operation;
    entry.Setting = QStringLiteral("EPSON 会議室");
    // The report gives each value its caption by position. The first is the baud rate, the second
    // the parity and the fourth the interval, as the expected texts in valuesUnderTheirCaptions
    // show, so the order must not change.
    entry.Params = {QStringLiteral("9600 bps"), QStringLiteral("なし"), QStringLiteral("なし"),
                    QStringLiteral("5 秒"), QStringLiteral("2 秒")};
    // These go by position too: power on, power off, status request, then the standby and running
    // notices. Only the first varies, so two entries given the same a_PowerOn hold the same
    // commands.
    entry.Commands = {a_PowerOn, QStringLiteral("50,57,52,20,4F,46,46,0D"),
                      QStringLiteral("50,57,52,3F,0D"), QStringLiteral("50,57,52,3D,30,30,0D,3A"),
                      QStringLiteral("50,57,52,3D,30,31,0D,3A")};
    entry.Outcome = QStringLiteral("成功");
    return entry;
}

// Expected texts spell this day and hour out, as in 2026/03/04 10:01 for an entry 60 seconds
// later, so moving it means changing those texts as well.
const QDateTime kDay(QDate(2026, 3, 4), QTime(10, 0));

// Returns a tool's standard output, or on failure a text in brackets with its error output. It
// raises no test failure itself: the caller's search finds none of the wanted text, and where the
// message prints that text the reason shows.
QString Run(const QString& a_Tool, const QStringList& a_Args) {
    QProcess process;
    process.start(a_Tool, a_Args);
    // waitForFinished gives false both for a tool that could not start and for one still running
    // after 60 seconds. The exit code is read only once the tool has finished.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return QStringLiteral("(%1 failed: %2)")
            .arg(a_Tool, QString::fromUtf8(process.readAllStandardError()));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The report's pages as pdftotext -layout gives them.
QStringList ReportPages(const QList<TWorkRecordEntry>& a_Entries, const QString& a_Site) {
    // Without the tool the result is a single page that holds the message, so a test that looks
    // for report text fails instead of being skipped.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) {
        return {QStringLiteral("(pdftotext is needed: poppler-utils, scripts/setup.sh)")};
    }
    TWorkReportInfo info;
    info.Site = a_Site;
    info.Version = QStringLiteral("1.2.3.4");
    info.Made = kDay.addDays(1);
    // The directory and the PDF in it are removed when this goes out of scope, so the text has to
    // be read before the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    WriteAll(path, WorkReportPdf(a_Entries, info));
    // pdftotext ends each page with a form feed. Three pages therefore split into four pieces, the
    // last of them empty.
    QStringList pages =
        Run(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")}).split(u'\f');
    // Drops the piece after the last form feed, so that pages.size() is the real page count, which
    // pagesCutNothing compares with the printed "n / N". A result of one piece is kept even when
    // blank, so the list is never empty.
    if (pages.size() > 1 && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

// A page's lines with text, each trimmed.
QStringList TextLines(const QString& a_Page) {
    // The -layout option keeps columns apart with spaces and leaves blank lines. Without them, the
    // first and last items are a page's head and its number, and patterns anchored with ^ and $
    // can match.
    QStringList lines;
    for (const QString& line : a_Page.split(u'\n')) {
        if (!line.trimmed().isEmpty()) {
            lines << line.trimmed();
        }
    }
    return lines;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot named like a test plus _data supplies its
// rows. The tests share no members: each builds its own entries, then checks either the computed
// port states or the text of the finished PDF.
class TestWorkReportPdf : public QObject {
    Q_OBJECT
  private slots:
    void portStateIsWhatWasLastSeen_data();
    void portStateIsWhatWasLastSeen();
    void placesAndPortsInOrder();
    void siteNamesThePlaces();
    void textAndFontReadBack();
    void longPlaceWrapsWhole_data();
    void longPlaceWrapsWhole();
    void pagesCutNothing_data();
    void pagesCutNothing();
    void valuesUnderTheirCaptions();
    void placeBreaksOnlyWhereItMust_data();
    void placeBreaksOnlyWhereItMust();
    void firstPageAnswersFirst();
};

namespace {

// A day on one port, one step a minute from 10:00: "w:EPSON" a write,
// "v:EPSON" a write with verify that matched, "vd:EPSON" one whose read-back
// differed, "vi:EPSON" one whose read-back was interrupted, "wf:EPSON" a
// failed write, "e" an erase ("ev" with a verify that matched), "r:EPSON"
// a read that found EPSON's values, "r:-" one that found none, "p" a probe.
// Each setting's name is its power-on command.
QList<TWorkRecordEntry> PortDay(const QString& a_Steps) {
    QList<TWorkRecordEntry> entries;
    const QStringList steps = a_Steps.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // Splits a step at its first colon. "vd:X" gives the kind "vd" and the name "X", while "e"
        // has no colon and leaves the name empty.
        const QString kind = steps[i].section(u':', 0, 0);
        const QString name = steps[i].section(u':', 1);
        // Write is the default, so "w" and "wf" need no branch. The first letter is enough for the
        // verify and erase kinds: "v", "vd" and "vi" are all WriteVerify, "e" and "ev" both Erase.
        // The flags set further down tell them apart.
        TWorkOperation operation = TWorkOperation::Write;
        if (kind == u"r") {
            operation = TWorkOperation::Read;
        } else if (kind.startsWith(u'v')) {
            operation = TWorkOperation::WriteVerify;
        } else if (kind.startsWith(u'e')) {
            operation = TWorkOperation::Erase;
        } else if (kind == u"p") {
            operation = TWorkOperation::Probe;
        }
        // Step i happens i minutes after 10:00, so the minute in an expected text is the step's
        // index: the third step is at 10:02.
        TWorkRecordEntry entry =
            Entry(kDay.addSecs(60 * i), QStringLiteral("A"), 1, operation, name);
        entry.Setting = name;
        // An erase has no name and gets an empty setting. A read that found nothing is written "-"
        // and gets 設定なし. Neither holds values, so what Entry filled in is cleared.
        if (name.isEmpty() || name == u"-") {
            entry.Setting = name == u"-" ? QStringLiteral("設定なし") : QString();
            entry.Params.clear();
            entry.Commands.clear();
        }
        if (kind == u"v" || kind == u"ev") {
            entry.Equal = true;
        } else if (kind == u"vd" || kind == u"vi" || kind == u"wf") {
            // The three failing kinds differ in what is known of the port. "vd" and "vi" are
            // marked Committed because the write itself went through. "wf" is not, and must leave
            // the port's state as it was.
            entry.Outcome = QStringLiteral("失敗");
            entry.Committed = kind != u"wf";
            if (kind == u"vd") {
                // Only a read-back that differed has a result to record. "vi" leaves Equal as it
                // was, which is what sets an interrupted check apart from one that found a
                // difference.
                entry.Equal = false;
                entry.Differences = {QStringLiteral("Cmd_PowerOn")};
            }
        }
        entries << entry;
    }
    return entries;
}

}  // namespace

// Each row gives the steps for PortDay and the expected state: first the heading, then the lines
// below it in their order.
void TestWorkReportPdf::portStateIsWhatWasLastSeen_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("state");
    // The place for the minute is filled per row with arg. COM3 is what Entry puts in each record.
    const QString at = QStringLiteral("2026/03/04 10:%1（COM: COM3）");
    QTest::newRow("written") << "w:EPSON"
                             << QStringList{"RS-232C-1　設定: EPSON（KTR-PV71A）",
                                            "書き込み: " + at.arg("00"), "確認: 未確認"};
    QTest::newRow("written, read back the same")
        << "w:EPSON r:EPSON"
        << QStringList{"RS-232C-1　設定: EPSON（KTR-PV71A）", "書き込み: " + at.arg("00"),
                       "確認: 読み込みで確認済み（2026/03/04 10:01）"};
    // The read is newer than the write, so the heading and time come from the read at 10:01, and
    // the write at 10:00 remains only as a note that it no longer agrees.
    QTest::newRow("written, then found empty")
        << "w:EPSON r:-"
        << QStringList{"RS-232C-1　設定なし（KTR-PV71A）", "読み込み: " + at.arg("01"),
                       "以前の書き込み「EPSON」（2026/03/04 10:00）は、この読み込みの内容と異なり"
                       "ます。"};
    // Two reads find the same other setting. The state carries the time of the last one, 10:02,
    // not of the one that first found the change.
    QTest::newRow("written, then found another")
        << "w:EPSON r:NEC r:NEC"
        << QStringList{"RS-232C-1　設定: NEC（KTR-PV71A）", "読み込み: " + at.arg("02"),
                       "以前の書き込み「EPSON」（2026/03/04 10:00）は、この読み込みの内容と異なり"
                       "ます。"};
    // A differing read in between does not cancel the write for good. Once a read agrees again,
    // the state is the write of 10:00, confirmed at 10:02.
    QTest::newRow("found another, then the written one again")
        << "w:EPSON r:NEC r:EPSON"
        << QStringList{"RS-232C-1　設定: EPSON（KTR-PV71A）", "書き込み: " + at.arg("00"),
                       "確認: 読み込みで確認済み（2026/03/04 10:02）"};
    QTest::newRow("erased") << "w:EPSON e"
                            << QStringList{"RS-232C-1　設定なし（KTR-PV71A）",
                                           "削除: " + at.arg("01"), "確認: 未確認"};
    QTest::newRow("erased, read back empty")
        << "e r:-"
        << QStringList{"RS-232C-1　設定なし（KTR-PV71A）", "削除: " + at.arg("00"),
                       "確認: 読み込みで確認済み（2026/03/04 10:01）"};
    // A verify confirms in the same step, so the erase and its confirmation both carry 10:01. A
    // plain erase needs a later read that finds nothing.
    QTest::newRow("erased with verify")
        << "w:EPSON ev"
        << QStringList{"RS-232C-1　設定なし（KTR-PV71A）", "削除: " + at.arg("01"),
                       "確認: 読み込みで確認済み（2026/03/04 10:01）"};
    QTest::newRow("erased, then a setting found")
        << "e r:EPSON"
        << QStringList{"RS-232C-1　設定: EPSON（KTR-PV71A）", "読み込み: " + at.arg("01"),
                       "以前の削除（2026/03/04 10:00）の後、この読み込みで設定が見つかりました。"};
    QTest::newRow("read alone") << "r:EPSON"
                                << QStringList{"RS-232C-1　設定: EPSON（KTR-PV71A）",
                                               "書き込みの記録なし。読み込み: " + at.arg("00")};
    QTest::newRow("verified") << "v:EPSON"
                              << QStringList{"RS-232C-1　設定: EPSON（KTR-PV71A）",
                                             "書き込み: " + at.arg("00"),
                                             "確認: 読み込みで確認済み（2026/03/04 10:00）"};
    // The interrupted verify still replaces the earlier write, because its own write was
    // committed. The port holds the second setting, written at 10:01, but stays unconfirmed.
    QTest::newRow("verify interrupted after the write")
        << "w:NEC vi:EPSON"
        << QStringList{"RS-232C-1　設定: EPSON（KTR-PV71A）", "書き込み: " + at.arg("01"),
                       "確認: 未確認（書き込み後の確認は完了していません）"};
    // The difference is recorded as Cmd_PowerOn and has to appear here under its caption,
    // 状態制御（電源ON）.
    QTest::newRow("verify differed")
        << "vd:EPSON"
        << QStringList{"RS-232C-1　設定: EPSON（KTR-PV71A）", "書き込み: " + at.arg("00"),
                       "確認: 書き込み直後の読み込みで相違（状態制御（電源ON））"};
    // The last two steps, at 10:02 and 10:03, name another setting. Neither may change what the
    // port holds nor when it was confirmed.
    QTest::newRow("a failed write and a probe change nothing")
        << "w:EPSON r:EPSON wf:NEC p:NEC"
        << QStringList{"RS-232C-1　設定: EPSON（KTR-PV71A）", "書き込み: " + at.arg("00"),
                       "確認: 読み込みで確認済み（2026/03/04 10:01）"};
}

void TestWorkReportPdf::portStateIsWhatWasLastSeen() {
    QFETCH(QString, steps);
    QFETCH(QStringList, state);
    const QList<TPlaceState> places = WorkPlaceStates(PortDay(steps));
    // PortDay puts all steps at one place and port, so anything but one of each means the grouping
    // went wrong. A failed QCOMPARE leaves the test, so the indexing below is not reached with an
    // empty list.
    QCOMPARE(places.size(), 1);
    QCOMPARE(places[0].Ports.size(), 1);
    const TPortState& port = places[0].Ports[0];
    // Heading and lines are compared as one list, so an extra, missing or moved line fails as well
    // as a wrong word.
    QCOMPARE(QStringList{WorkPortStateHeading(port)} + WorkPortStateLines(port), state);
    // Values only for a port that holds a setting.
    QCOMPARE(port.HoldsSetting, !state[0].contains(QStringLiteral("設定なし")));
}

void TestWorkReportPdf::placesAndPortsInOrder() {
    const QString a = QStringLiteral("3F 会議室A");
    const QString b = QStringLiteral("3F 会議室B");
    // A WriteVerify with Equal set needs no later read: the last check expects this port to be
    // Confirmed from this one entry.
    TWorkRecordEntry verified = Entry(kDay.addSecs(90), b, 2, TWorkOperation::WriteVerify, "02");
    verified.Equal = true;
    // Port 2 is recorded before port 1 at the first place, yet port 1 is expected first. Ports go
    // by number, not by time.
    const QList<TPlaceState> places = WorkPlaceStates({
        Entry(kDay, a, 2, TWorkOperation::Write, "02"),
        Entry(kDay.addSecs(30), a, 1, TWorkOperation::Read, "01"),
        verified,
    });
    QCOMPARE(places.size(), 2);
    QCOMPARE(places[0].Place, a);
    QCOMPARE(places[0].Ports.size(), 2);
    QCOMPARE(places[0].Ports[0].RsPort, 1);
    QCOMPARE(places[0].Ports[1].RsPort, 2);
    QCOMPARE(places[1].Place, b);
    QCOMPARE(places[1].Ports.size(), 1);
    QVERIFY(places[1].Ports[0].Confirmed);
}

void TestWorkReportPdf::siteNamesThePlaces() {
    const auto entry = [](const QString& a_Place) {
        return Entry(kDay, a_Place, 1, TWorkOperation::Write, QStringLiteral("01"));
    };
    // The list holds a repeated place and an empty one. The expected "B、A" shows that places keep
    // the order in which they first appear, a repeat counts once, and an empty place is left out
    // while others have a name.
    const QList<TWorkRecordEntry> entries{entry(QStringLiteral("B")), entry(QString()),
                                          entry(QStringLiteral("A")), entry(QStringLiteral("B"))};
    QCOMPARE(WorkReportSite(entries, std::nullopt), QStringLiteral("B、A"));
    QCOMPARE(WorkReportSite(entries, QStringLiteral("A")), QStringLiteral("A"));
    // An empty place is not the same as nullopt. nullopt stands for the whole list of entries,
    // while an empty string chooses those without a place, which have a text of their own.
    QCOMPARE(WorkReportSite(entries, QString()), QStringLiteral("（場所なし）"));
    QCOMPARE(WorkReportSite({entry(QString())}, std::nullopt), QStringLiteral("（場所なし）"));
}

void TestWorkReportPdf::textAndFontReadBack() {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdffonts = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
    if (pdftotext.isEmpty() || pdffonts.isEmpty()) {
        QFAIL("pdftotext and pdffonts are needed (poppler-utils; scripts/setup.sh installs it)");
    }
    QVERIFY2(!WorkReportFontFamily().isEmpty(), "no Japanese font (fonts-ipafont-gothic)");
    // The read a minute later has the same commands as the write, so port 1 must be reported as
    // confirmed at 10:01.
    QList<TWorkRecordEntry> entries{Entry(kDay, QStringLiteral("3F 会議室A"), 1,
                                          TWorkOperation::Write, QStringLiteral("50,57")),
                                    Entry(kDay.addSecs(60), QStringLiteral("3F 会議室A"), 1,
                                          TWorkOperation::Read, QStringLiteral("50,57"))};
    // An erase of port 2: no setting, and no values to list.
    TWorkRecordEntry erase =
        Entry(kDay.addSecs(90), QStringLiteral("3F 会議室A"), 2, TWorkOperation::Erase, QString());
    // Entry always fills in a setting and its values, so they are cleared here. Port 2 then reads
    // 設定なし and adds no captioned values to the count below.
    erase.Setting.clear();
    erase.Params.clear();
    erase.Commands.clear();
    entries << erase;
    // Enough entries for a list over several pages.
    for (int i = 0; i < 60; ++i) {
        // The probes keep their Params, so each adds one ボーレート caption to the list: 60 here, two
        // for the write and the read, and one in port 1's state make 63. Port states ignore
        // probes, so this place adds none there.
        entries << Entry(kDay.addSecs(120 + i), QStringLiteral("地下 大会議室"), 2,
                         TWorkOperation::Probe, QStringLiteral("%1").arg(i));
    }
    TWorkReportInfo info;
    info.Site = QStringLiteral("東京本社ビル");
    info.Version = QStringLiteral("1.2.3.4");
    // The report is made a day after the work. The period searched for below still has to be
    // 2026/03/04 at both ends, which shows that it comes from the entries.
    info.Made = kDay.addDays(1);
    const QByteArray pdf = WorkReportPdf(entries, info);
    // A PDF file starts with these bytes. If nothing was produced, the test stops here and not on
    // an empty text.
    QVERIFY(pdf.startsWith("%PDF-"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    WriteAll(path, pdf);

    const QString text = Run(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    for (const QString& wanted :
         {QStringLiteral("作業記録・引き渡し報告書"), QStringLiteral("現場: 東京本社ビル"),
          QStringLiteral("期間: 2026/03/04 〜 2026/03/04"), QStringLiteral("pjconfig 1.2.3.4"),
          QStringLiteral("場所: 3F 会議室A"), QStringLiteral("設定: EPSON 会議室"),
          QStringLiteral("確認: 読み込みで確認済み（2026/03/04 10:01）"),
          QStringLiteral("状態要求: 50,57,52,3F,0D"), QStringLiteral("地下 大会議室"),
          QStringLiteral("作業記録の一覧"), QStringLiteral("自動判定")}) {
        QVERIFY2(text.contains(wanted),
                 qPrintable(wanted + QStringLiteral("\n") + text.left(3000)));
    }
    QVERIFY2(text.contains(QStringLiteral("設定なし（KTR-PV71A）")), qPrintable(text));
    // The erase happened 90 seconds after 10:00. Its time is shown to the minute without rounding
    // up, hence 10:01.
    QVERIFY2(text.contains(QStringLiteral("削除: 2026/03/04 10:01（COM: COM3）")),
             qPrintable(text));
    // Captioned values under the port that holds a setting and in each
    // entry that holds them: none for the erase.
    QCOMPARE(text.count(QStringLiteral("ボーレート:")), 1 + 2 + 60);
    // Pages: the title, the states, the list over more than one.
    QVERIFY2(text.count(u'\f') >= 4, qPrintable(QString::number(text.count(u'\f'))));

    // Every font in the file is embedded: it prints the same anywhere.
    const QStringList fonts = Run(pdffonts, {path}).split(u'\n', Qt::SkipEmptyParts);
    // pdffonts prints two heading lines before its table, so three lines mean at least one font.
    // Without this check, a file with no fonts would pass the embedding check unseen.
    QVERIFY2(fonts.size() >= 3, qPrintable(fonts.join(u'\n')));
    bool japanese = false;
    for (const QString& line : fonts.mid(2)) {
        const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(columns.size() >= 7, qPrintable(line));
        // Columns are counted from the end because a font type such as "CID TrueType" holds a
        // space and shifts those counted from the front. After emb come sub, uni and the two
        // numbers of the object ID, which makes it the fifth from the end.
        QCOMPARE(columns[columns.size() - 5], QStringLiteral("yes"));  // emb
        // Font names inside a PDF are written without spaces, so the family name is compared
        // without them too. One matching font is enough.
        japanese = japanese || line.contains(WorkReportFontFamily().remove(u' '));
    }
    QVERIFY2(japanese, qPrintable(fonts.join(u'\n')));
}

void TestWorkReportPdf::longPlaceWrapsWhole_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("100 characters") << 100;
    QTest::newRow("10,000 characters") << 10000;
}

void TestWorkReportPdf::longPlaceWrapsWhole() {
    QFETCH(int, length);
    // Nowhere a line may break (no space, no kana), and no run that repeats
    // within a line.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString place;
    for (int i = 0; i < length; ++i) {
        // Each block of 36 characters starts one letter later than the one before: index 0 gives
        // A, index 35 gives 9, and index 36 gives B, from (36 + 1) % 36.
        place += letters[(i + i / letters.size()) % letters.size()];
    }
    // What the pages show between their head and their number, read as one
    // run: the title page's site, the summary's and the details' headings
    // and its entry each hold the place whole.
    QString text;
    for (const QString& page : ReportPages(
             {Entry(kDay, place, 1, TWorkOperation::Write, QStringLiteral("50,57"))}, place)) {
        // Drops the first line, the page's head, and the last, its number. They would otherwise
        // stand in the middle of a place that runs on to the next page, and it would not be
        // counted as whole.
        text += TextLines(page).mid(1, TextLines(page).size() - 2).join(QString());
    }
    // Line breaks are already gone through join. This removes the layout's spaces, which is
    // possible because the place holds none of its own.
    text.removeIf([](QChar a_Char) { return a_Char.isSpace(); });
    // The count has to be exact. A character lost where a line or page breaks lowers it, and a
    // place printed once too often raises it.
    QVERIFY2(text.count(place) == 4, qPrintable(QStringLiteral("%1 times whole; the text: %2")
                                                    .arg(text.count(place))
                                                    .arg(text.left(2000))));
}

namespace {

// A busy day over a_Places places, a_Count entries: writes, reads that
// agree and that differ, failed probes, erases and verifies, entries of
// every height, so that page ends fall everywhere.
QList<TWorkRecordEntry> BusyDay(int a_Count, int a_Places) {
    QList<TWorkRecordEntry> entries;
    for (int i = 0; i < a_Count; ++i) {
        const QString place = QStringLiteral("%1F 会議室%2").arg(1 + i % a_Places).arg(i % 7);
        const int kind = (i * 7 + i / 5) % 6;
        const TWorkOperation operations[] = {TWorkOperation::Write, TWorkOperation::Read,
                                             TWorkOperation::Read,  TWorkOperation::Probe,
                                             TWorkOperation::Erase, TWorkOperation::WriteVerify};
        // The port changes after each round of a_Places entries. With three, entries 0 to 2 are on
        // port 1 and entries 3 to 5 on port 2.
        TWorkRecordEntry entry = Entry(kDay.addSecs(60 * i), place, 1 + (i / a_Places) % 2,
                                       operations[kind], QStringLiteral("50,57,52,20,4F,4E,0D"));
        if (kind == 1 || kind == 5) {
            entry.ComparedWith = entry.Setting;
            entry.Equal = true;
        } else if (kind == 2) {
            // Three differences make this entry taller than one that agrees, so the heights vary.
            entry.ComparedWith = QStringLiteral("NEC");
            entry.Equal = false;
            entry.Differences = {QStringLiteral("ID"), QStringLiteral("Baudrate"),
                                 QStringLiteral("Cmd_PowerOn")};
        } else if (kind == 3) {
            // The outcome has two lines parted by a carriage return and line feed, and the entry
            // has no port and no values. It tests an entry whose height comes from its outcome
            // text.
            entry.Outcome = QStringLiteral("読み込みに失敗しました。\r\n応答がありませんでした。");
            entry.RsPort = 0;
            entry.Params.clear();
            entry.Commands.clear();
        } else if (kind == 4) {
            entry.Setting.clear();
            entry.Params.clear();
            entry.Commands.clear();
        }
        entries << entry;
    }
    return entries;
}

// How a whole thing starts: an entry (its time), a port's state, a place,
// a part of the report.
const QRegularExpression kStart(QStringLiteral(
    "^(\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d|RS-232C-\\d|場所: |作業記録・引き渡し報告書$|"
    "各場所の RS ポートの状態$|作業記録の一覧$)"));
// A heading: never the last line of a page.
const QRegularExpression kHeading(QStringLiteral(
    "^(場所: |各場所の RS ポートの状態$|作業記録の一覧$|各 RS ポートの現在の状態$)"));

}  // namespace

void TestWorkReportPdf::pagesCutNothing_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("places");
    QTest::newRow("a day in three rooms") << 120 << 3;
    QTest::newRow("a week in nine rooms") << 337 << 9;
    QTest::newRow("a port in each of 40 rooms") << 80 << 40;
}

void TestWorkReportPdf::pagesCutNothing() {
    QFETCH(int, count);
    QFETCH(int, places);
    const QString site = QStringLiteral("東京本社ビル");
    const QStringList pages = ReportPages(BusyDay(count, places), site);
    // With few pages there would be few page breaks to check, so a report of four pages or fewer
    // fails here.
    QVERIFY2(pages.size() > 4, qPrintable(pages.join(u'\f').left(2000)));
    static const QRegularExpression number(QStringLiteral("^\\d+ / \\d+$"));
    // Makes the failure text: the page number counted from 1 and the page's whole text. It reads
    // pages by reference, so the list must outlive it.
    const auto where = [&pages](qsizetype a_Page) {
        return QStringLiteral("page %1:\n%2").arg(a_Page + 1).arg(pages[a_Page]);
    };
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QStringList lines = TextLines(pages[i]);
        // Head, number and at least one line between them. This also keeps the indexes below
        // within the list.
        QVERIFY2(lines.size() >= 3, qPrintable(where(i)));
        // Nothing begins inside an entry or a port's state; no heading
        // waits alone at a page's foot.
        const bool head = lines.first().contains(QStringLiteral("現場: ") + site);
        // The head and the number are looked for, not assumed, so that the break checks still
        // judge the right line if one is missing. Their absence is reported by the second loop.
        const bool foot = number.match(lines.last()).hasMatch();
        // The first line after the head has to match kStart. kStart takes the title only when
        // nothing follows it, so a page head, where the site follows the title, does not count as
        // a start.
        QVERIFY2(kStart.match(lines[head ? 1 : 0]).hasMatch(), qPrintable(where(i)));
        // With a number at the foot, the last line of content is the second from the end. If that
        // is a heading, what it introduces has gone to the next page.
        QVERIFY2(!kHeading.match(lines[lines.size() - (foot ? 2 : 1)]).hasMatch(),
                 qPrintable(where(i)));
    }
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // The title and the site above, "n / N" below, on every page.
        const QStringList lines = TextLines(pages[i]);
        QVERIFY2(lines.first().startsWith(QStringLiteral("作業記録・引き渡し報告書")) &&
                     lines.first().endsWith(QStringLiteral("現場: ") + site),
                 qPrintable(where(i)));
        // Both numbers are checked against the text itself: the second of nine pages must end in
        // "2 / 9". A total worked out before the layout was final would fail here.
        QCOMPARE(lines.last(), QStringLiteral("%1 / %2").arg(i + 1).arg(pages.size()));
    }
}

void TestWorkReportPdf::valuesUnderTheirCaptions() {
    // Gives a plain write and a verify that differed, both on port 1. The verify's outcome and
    // differences are then replaced by fuller ones.
    QList<TWorkRecordEntry> entries = PortDay(QStringLiteral("w:EPSON vd:EPSON"));
    // An outcome of several lines that names settings by their keys in the file. The report has to
    // keep the values and put a caption in place of each key.
    entries[1].Outcome = QStringLiteral(
        "書き込みの確認に失敗しました。\r\n読み込んだ設定が書き込んだ設定と異なります。\r\n"
        "  Baudrate: 書き込み=9600 読み込み=19200\r\n  Cmd_PowerOn: 書き込み=50,57 読み込み=50");
    entries[1].Differences = {QStringLiteral("Baudrate"), QStringLiteral("Cmd_PowerOn")};
    TWorkRecordEntry read = Entry(kDay.addSecs(300), QStringLiteral("A"), 2, TWorkOperation::Read,
                                  QStringLiteral("50,57,52,20,4F,4E,0D"));
    read.Params[0] = QStringLiteral("19200 bps");
    read.ComparedWith = QStringLiteral("NEC");
    read.Equal = false;
    // Names every item that can be compared in this test: the ID, then the five Params and the
    // five Commands in the order Entry fills them. A key without a caption would be caught by the
    // pattern at the end.
    read.Differences = {QStringLiteral("ID"),
                        QStringLiteral("Baudrate"),
                        QStringLiteral("Parity"),
                        QStringLiteral("FlowControl"),
                        QStringLiteral("CmdResponseCheckInterval"),
                        QStringLiteral("CmdReceiveTimeout"),
                        QStringLiteral("Cmd_PowerOn"),
                        QStringLiteral("Cmd_PowerOff"),
                        QStringLiteral("Cmd_PowerStatusRequest"),
                        QStringLiteral("Cmd_PowerStatusNotify_Standby"),
                        QStringLiteral("Cmd_PowerStatusNotify_Running")};
    entries << read;
    QString text = ReportPages(entries, QStringLiteral("A")).join(u'\f');
    // Makes each run of ordinary or full-width spaces a single space but leaves line breaks alone.
    // The wanted texts can then demand a line of their own with "\n" without depending on the
    // width of the indent.
    text.replace(QRegularExpression(QStringLiteral("[ 　]+")), QStringLiteral(" "));
    // A record holds one side's values, so the other side reads 記録なし. For the read, the entry's
    // own value stands first, as the device's; for the verify it stands second, as what was
    // written.
    for (const QString& wanted : {
             // Each command on a line under its caption.
             QStringLiteral("\n 状態制御（電源ON）: 50,57,52,20,4F,4E,0D\n"),
             QStringLiteral("\n 状態制御（電源OFF）: 50,57,52,20,4F,46,46,0D\n"),
             QStringLiteral("\n 状態要求: 50,57,52,3F,0D\n"),
             QStringLiteral("\n 状態通知（スタンバイ）: 50,57,52,3D,30,30,0D,3A\n"),
             QStringLiteral("\n 状態通知（通常動作中）: 50,57,52,3D,30,31,0D,3A\n"),
             QStringLiteral("ボーレート: 9600 bps"),
             // What differs, the entry's own value on its side.
             QStringLiteral("「NEC」と相違（項目: 対象機器の値 ／ 「NEC」の値）"),
             QStringLiteral("ボーレート: 19200 bps ／ （記録なし）"),
             QStringLiteral("パリティビット: なし ／ （記録なし）"),
             QStringLiteral("疎通確認時のコマンド送信間隔: 5 秒 ／ （記録なし）"),
             QStringLiteral("状態通知（通常動作中）: 50,57,52,3D,30,31,0D,3A ／ （記録なし）"),
             QStringLiteral("ID: 異なる（値は記録なし）"),
             // A verify keeps what was written: the library's side.
             QStringLiteral("状態制御（電源ON）: （記録なし） ／ EPSON"),
             QStringLiteral("確認: 書き込み直後の読み込みで相違（ボーレート、状態制御（電源ON））"),
         }) {
        QVERIFY2(text.contains(wanted), qPrintable(wanted + QStringLiteral("\n") + text));
    }
    // The verify's outcome as the user read it, each key under its caption.
    QString flat = text;
    // The outcome may wrap anywhere in its column. Without white space, the comparison does not
    // depend on where its lines end.
    flat.removeIf([](QChar a_Char) { return a_Char.isSpace(); });
    QVERIFY2(
        flat.contains(QStringLiteral("ボーレート:書き込み=9600読み込み=19200状態制御（電源ON）:"
                                     "書き込み=50,57読み込み=50")),
        qPrintable(flat));
    // Words for people: no key of the settings file, no run of values.
    static const QRegularExpression keys(
        QStringLiteral("Baudrate|Parity|FlowControl|CmdResponseCheckInterval|CmdReceiveTimeout|"
                       "Cmd_|\\|"));
    // The bar in the pattern is escaped and stands for itself, so values run together with bars
    // fail too. ID is not in the pattern because the report shows it under that name.
    QVERIFY2(!keys.match(text).hasMatch(), qPrintable(keys.match(text).captured() + u'\n' + text));
}

void TestWorkReportPdf::placeBreaksOnlyWhereItMust_data() {
    QTest::addColumn<QStringList>("places");
    QTest::newRow("rooms of a building") << QStringList{
        "3F 会議室A", "3F 会議室B",    "4F 研修室",         "2F 応接室",        "1F 受付ロビー",
        "B1 ホール",  "5F 役員会議室", "6F 大会議室（東）", "6F 大会議室（西）"};
    QTest::newRow("names without a space") << QStringList{
        "本館大会議室", "本館小会議室", "別館多目的ホール", "別館研修室", "エントランスホール",
        "役員応接室",   "第一研修室",   "第二研修室",       "屋上テラス"};
    QTest::newRow("long Japanese names") << QStringList{
        "本館 3 階 大会議室", "本館 3 階 小会議室",           "別館 地下 1 階 多目的ホール",
        "別館 2 階 研修室",   "本館 1 階 エントランスホール", "本館 5 階 役員応接室"};
}

// Compares two counts of each place: in the text with all line breaks removed, and line by line. A
// place cut in two appears only in the first, so the counts differ.
void TestWorkReportPdf::placeBreaksOnlyWhereItMust() {
    QFETCH(QStringList, places);
    QList<TWorkRecordEntry> entries;
    for (qsizetype i = 0; i < places.size(); ++i) {
        entries << Entry(kDay.addSecs(60 * i), places[i], 1, TWorkOperation::Write,
                         QStringLiteral("50,57"));
    }
    // The site is made from the same places, so they also stand joined in one long line of text,
    // where a break is most likely to fall inside a name.
    const QString text = ReportPages(entries, WorkReportSite(entries, std::nullopt)).join(u'\n');
    QString all;
    for (QString line : text.split(u'\n')) {
        line.removeIf([](QChar a_Char) { return a_Char.isSpace(); });
        all += line;
    }
    QList<qsizetype> wholeCounts;
    for (QString place : places) {
        // The place loses its spaces as the text did: "3F 会議室A" is searched for as "3F会議室A".
        place.removeIf([](QChar a_Char) { return a_Char.isSpace(); });
        // Everywhere it stands (the site, the summary, the headings, the
        // entries) on one line: no place is cut where it need not be.
        qsizetype whole = 0;
        for (QString line : text.split(u'\n')) {
            line.removeIf([](QChar a_Char) { return a_Char.isSpace(); });
            whole += line.count(place);
        }
        // If "3F" ended one line and "会議室A" began the next, the joined text would count that place
        // and no single line would, so whole would be one too low.
        QVERIFY2(whole == all.count(place), qPrintable(QStringLiteral("%1: %2 of %3 whole\n%4")
                                                           .arg(place)
                                                           .arg(whole)
                                                           .arg(all.count(place))
                                                           .arg(text.left(3000))));
        wholeCounts << whole;
    }
    // And there is a place in the site, the summary, the details, the entry.
    for (const qsizetype whole : wholeCounts) {
        // Equal counts alone would also hold for a place that is missing, as 0 == 0. This requires
        // that each place was really found.
        QVERIFY(whole >= 4);
    }
}

void TestWorkReportPdf::firstPageAnswersFirst() {
    QList<TWorkRecordEntry> entries;
    const auto day = [&entries](const QString& a_Place, int a_RsPort, const QString& a_Steps) {
        for (TWorkRecordEntry entry : PortDay(a_Steps)) {
            entry.Place = a_Place;
            entry.RsPort = a_RsPort;
            // PortDay starts at 10:00 on each call, so the times are moved by ten minutes for each
            // entry already in the list. The second entry is at 10:01 plus 10 minutes, 10:11, and
            // the eighth at 10:00 plus 70, 11:10, as expected below.
            entry.Time = entry.Time.addSecs(600 * entries.size());
            entries << entry;
        }
    };
    // The five ports cover the cases of the summary in turn: confirmed, written but not read,
    // found different, erased, and a check left unfinished. Changing or reordering these calls
    // changes the expected times.
    day(QStringLiteral("3F 会議室A"), 1, QStringLiteral("w:EPSON r:EPSON"));
    day(QStringLiteral("3F 会議室A"), 2, QStringLiteral("w:NEC"));
    day(QStringLiteral("B1 ホール"), 1, QStringLiteral("w:EPSON r:NEC"));
    day(QStringLiteral("B1 ホール"), 2, QStringLiteral("w:EPSON e"));
    day(QStringLiteral("B1 ホール"), 3, QStringLiteral("vi:Sony"));
    const QStringList pages = ReportPages(entries, QStringLiteral("本社"));
    QVERIFY(!pages.isEmpty());
    QString first = pages.first();
    first.replace(QRegularExpression(QStringLiteral("[ 　]+")), QStringLiteral(" "));
    // Per place, one line per port: its mark and word, what it holds.
    const QStringList wanted{
        QStringLiteral("\n場所: 3F 会議室A\n"),
        QStringLiteral("\n RS-232C-1 ✓ 確認済み 設定: EPSON（読み込みで確認 2026/03/04 10:11）\n"),
        QStringLiteral(
            "\n RS-232C-2 △ 未確認 設定: NEC（書き込み 2026/03/04 10:20、読み込みなし）\n"),
        QStringLiteral("\n場所: B1 ホール\n"),
        QStringLiteral("\n RS-232C-1 × 相違 設定: NEC（読み込み 2026/03/04 10:41、"
                       "書き込みは「EPSON」）\n"),
        QStringLiteral("\n RS-232C-2 － 設定なし（削除 2026/03/04 11:01、読み込みなし）\n"),
        QStringLiteral(
            "\n RS-232C-3 △ 未確認 設定: Sony（書き込み 2026/03/04 11:10、確認は未完了）\n"),
    };
    // Searching from the end of the last match makes the order count: each line has to come after
    // the one before it, under its own place.
    qsizetype at = 0;
    for (const QString& line : wanted) {
        const qsizetype found = first.indexOf(line, at);
        QVERIFY2(found >= 0, qPrintable(line + QStringLiteral("\n") + first));
        // Steps back by one so that the line break ending this match can also begin the next.
        // Without it, two lines that follow directly on each other could not both be found.
        at = found + line.size() - 1;
    }
    // Before the details.
    QVERIFY2(!first.contains(QStringLiteral("各場所の RS ポートの状態")), qPrintable(first));
}

// QTEST_MAIN supplies main with the application object the tests run under. The .moc file has to
// be included after it because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestWorkReportPdf)
#include "tst_workreportpdf.moc"
