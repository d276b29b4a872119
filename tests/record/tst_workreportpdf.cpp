// The handover report: read back with poppler's tools, as a search or a
// printer sees it, its text Japanese included and its font inside the file.
#include "TestFiles.h"
#include "WorkReport.h"
#include "WorkReportPdf.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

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
    entry.Params = {QStringLiteral("9600 bps"), QStringLiteral("なし"), QStringLiteral("なし"),
                    QStringLiteral("5 秒"), QStringLiteral("2 秒")};
    entry.Commands = {a_PowerOn, QStringLiteral("50,57,52,20,4F,46,46,0D"),
                      QStringLiteral("50,57,52,3F,0D"), QStringLiteral("50,57,52,3D,30,30,0D,3A"),
                      QStringLiteral("50,57,52,3D,30,31,0D,3A")};
    entry.Outcome = QStringLiteral("成功");
    return entry;
}

const QDateTime kDay(QDate(2026, 3, 4), QTime(10, 0));

QString Run(const QString& a_Tool, const QStringList& a_Args) {
    QProcess process;
    process.start(a_Tool, a_Args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return QStringLiteral("(%1 failed: %2)")
            .arg(a_Tool, QString::fromUtf8(process.readAllStandardError()));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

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
        const QString kind = steps[i].section(u':', 0, 0);
        const QString name = steps[i].section(u':', 1);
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
        TWorkRecordEntry entry =
            Entry(kDay.addSecs(60 * i), QStringLiteral("A"), 1, operation, name);
        entry.Setting = name;
        if (name.isEmpty() || name == u"-") {
            entry.Setting = name == u"-" ? QStringLiteral("設定なし") : QString();
            entry.Params.clear();
            entry.Commands.clear();
        }
        if (kind == u"v" || kind == u"ev") {
            entry.Equal = true;
        } else if (kind == u"vd" || kind == u"vi" || kind == u"wf") {
            entry.Outcome = QStringLiteral("失敗");
            entry.Committed = kind != u"wf";
            if (kind == u"vd") {
                entry.Equal = false;
                entry.Differences = {QStringLiteral("Cmd_PowerOn")};
            }
        }
        entries << entry;
    }
    return entries;
}

}  // namespace

void TestWorkReportPdf::portStateIsWhatWasLastSeen_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("state");
    const QString at = QStringLiteral("2026/03/04 10:%1（COM: COM3）");
    QTest::newRow("written") << "w:EPSON"
                             << QStringList{"RS-232C-1　設定: EPSON（KTR-PV71A）",
                                            "書き込み: " + at.arg("00"), "確認: 未確認"};
    QTest::newRow("written, read back the same")
        << "w:EPSON r:EPSON"
        << QStringList{"RS-232C-1　設定: EPSON（KTR-PV71A）", "書き込み: " + at.arg("00"),
                       "確認: 読み込みで確認済み（2026/03/04 10:01）"};
    QTest::newRow("written, then found empty")
        << "w:EPSON r:-"
        << QStringList{"RS-232C-1　設定なし（KTR-PV71A）", "読み込み: " + at.arg("01"),
                       "以前の書き込み「EPSON」（2026/03/04 10:00）は、この読み込みの内容と異なり"
                       "ます。"};
    QTest::newRow("written, then found another")
        << "w:EPSON r:NEC r:NEC"
        << QStringList{"RS-232C-1　設定: NEC（KTR-PV71A）", "読み込み: " + at.arg("02"),
                       "以前の書き込み「EPSON」（2026/03/04 10:00）は、この読み込みの内容と異なり"
                       "ます。"};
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
    QTest::newRow("verify interrupted after the write")
        << "w:NEC vi:EPSON"
        << QStringList{"RS-232C-1　設定: EPSON（KTR-PV71A）", "書き込み: " + at.arg("01"),
                       "確認: 未確認（書き込み後の確認は完了していません）"};
    QTest::newRow("verify differed")
        << "vd:EPSON"
        << QStringList{"RS-232C-1　設定: EPSON（KTR-PV71A）", "書き込み: " + at.arg("00"),
                       "確認: 書き込み直後の読み込みで相違（Cmd_PowerOn）"};
    QTest::newRow("a failed write and a probe change nothing")
        << "w:EPSON r:EPSON wf:NEC p:NEC"
        << QStringList{"RS-232C-1　設定: EPSON（KTR-PV71A）", "書き込み: " + at.arg("00"),
                       "確認: 読み込みで確認済み（2026/03/04 10:01）"};
}

void TestWorkReportPdf::portStateIsWhatWasLastSeen() {
    QFETCH(QString, steps);
    QFETCH(QStringList, state);
    const QList<TPlaceState> places = WorkPlaceStates(PortDay(steps));
    QCOMPARE(places.size(), 1);
    QCOMPARE(places[0].Ports.size(), 1);
    const TPortState& port = places[0].Ports[0];
    QCOMPARE(QStringList{WorkPortStateHeading(port)} + WorkPortStateLines(port), state);
    // Values only for a port that holds a setting.
    QCOMPARE(port.HoldsSetting, !state[0].contains(QStringLiteral("設定なし")));
}

void TestWorkReportPdf::placesAndPortsInOrder() {
    const QString a = QStringLiteral("3F 会議室A");
    const QString b = QStringLiteral("3F 会議室B");
    TWorkRecordEntry verified = Entry(kDay.addSecs(90), b, 2, TWorkOperation::WriteVerify, "02");
    verified.Equal = true;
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
    const QList<TWorkRecordEntry> entries{entry(QStringLiteral("B")), entry(QString()),
                                          entry(QStringLiteral("A")), entry(QStringLiteral("B"))};
    QCOMPARE(WorkReportSite(entries, std::nullopt), QStringLiteral("B、A"));
    QCOMPARE(WorkReportSite(entries, QStringLiteral("A")), QStringLiteral("A"));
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
    QList<TWorkRecordEntry> entries{Entry(kDay, QStringLiteral("3F 会議室A"), 1,
                                          TWorkOperation::Write, QStringLiteral("50,57")),
                                    Entry(kDay.addSecs(60), QStringLiteral("3F 会議室A"), 1,
                                          TWorkOperation::Read, QStringLiteral("50,57"))};
    // An erase of port 2: no setting, and no values to list.
    TWorkRecordEntry erase =
        Entry(kDay.addSecs(90), QStringLiteral("3F 会議室A"), 2, TWorkOperation::Erase, QString());
    erase.Setting.clear();
    erase.Params.clear();
    erase.Commands.clear();
    entries << erase;
    // Enough entries for a list over several pages.
    for (int i = 0; i < 60; ++i) {
        entries << Entry(kDay.addSecs(120 + i), QStringLiteral("地下 大会議室"), 2,
                         TWorkOperation::Probe, QStringLiteral("%1").arg(i));
    }
    TWorkReportInfo info;
    info.Site = QStringLiteral("東京本社ビル");
    info.Version = QStringLiteral("1.2.3.4");
    info.Made = kDay.addDays(1);
    const QByteArray pdf = WorkReportPdf(entries, info);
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
    QVERIFY2(text.contains(QStringLiteral("削除: 2026/03/04 10:01（COM: COM3）")),
             qPrintable(text));
    // Captioned values only under the port that holds a setting.
    QCOMPARE(text.count(QStringLiteral("ボーレート:")), 1);
    // Pages: the title, the states, the list over more than one.
    QVERIFY2(text.count(u'\f') >= 4, qPrintable(QString::number(text.count(u'\f'))));

    // Every font in the file is embedded: it prints the same anywhere.
    const QStringList fonts = Run(pdffonts, {path}).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(fonts.size() >= 3, qPrintable(fonts.join(u'\n')));
    bool japanese = false;
    for (const QString& line : fonts.mid(2)) {
        const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(columns.size() >= 7, qPrintable(line));
        QCOMPARE(columns[columns.size() - 5], QStringLiteral("yes"));  // emb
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
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) {
        QFAIL("pdftotext is needed (poppler-utils; scripts/setup.sh installs it)");
    }
    // Nowhere a line may break (no space, no kana), and no run that repeats
    // within a line.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString place;
    for (int i = 0; i < length; ++i) {
        place += letters[(i + i / letters.size()) % letters.size()];
    }
    TWorkReportInfo info;
    info.Site = place;
    info.Version = QStringLiteral("1.2.3.4");
    info.Made = kDay;
    const QByteArray pdf = WorkReportPdf(
        {Entry(kDay, place, 1, TWorkOperation::Write, QStringLiteral("50,57"))}, info);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    WriteAll(path, pdf);
    // What the pages show, read as one run: the title page's site, the
    // place's heading and its entry each hold the place whole.
    QString text = Run(pdftotext, {path, QStringLiteral("-")});
    text.removeIf([](QChar a_Char) { return a_Char.isSpace(); });
    QVERIFY2(text.count(place) == 3, qPrintable(QStringLiteral("%1 times whole; the text: %2")
                                                    .arg(text.count(place))
                                                    .arg(text.left(2000))));
}

QTEST_MAIN(TestWorkReportPdf)
#include "tst_workreportpdf.moc"
