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
    void portStates();
    void siteNamesThePlaces();
    void textAndFontReadBack();
    void longPlaceWrapsWhole_data();
    void longPlaceWrapsWhole();
};

void TestWorkReportPdf::portStates() {
    const QString a = QStringLiteral("3F 会議室A");
    const QString b = QStringLiteral("3F 会議室B");
    TWorkRecordEntry failed = Entry(kDay.addSecs(60), a, 1, TWorkOperation::Write, "11");
    failed.Outcome = QStringLiteral("書き込みに失敗しました。");
    const TWorkRecordEntry readBack = Entry(kDay.addSecs(30), a, 1, TWorkOperation::Read, "01");
    TWorkRecordEntry verified = Entry(kDay.addSecs(90), b, 2, TWorkOperation::WriteVerify, "02");
    verified.Equal = true;
    const QList<TPlaceState> places = WorkPlaceStates({
        Entry(kDay, a, 1, TWorkOperation::Write, "01"),
        readBack,
        failed,  // a failure changes no state
        Entry(kDay.addSecs(120), a, 2, TWorkOperation::Write, "02"),
        Entry(kDay.addSecs(150), a, 2, TWorkOperation::Read, "99"),  // the device differs
        verified,
    });
    QCOMPARE(places.size(), 2);
    QCOMPARE(places[0].Place, a);
    QCOMPARE(places[0].Ports.size(), 2);
    QCOMPARE(places[0].Ports[0].Entry.Commands[0], QStringLiteral("01"));
    QVERIFY(places[0].Ports[0].Written);
    QVERIFY(places[0].Ports[0].Confirmed);
    QCOMPARE(places[0].Ports[0].ConfirmedAt, readBack.Time);
    QVERIFY(places[0].Ports[1].Written);
    QVERIFY(!places[0].Ports[1].Confirmed);
    QCOMPARE(places[1].Ports.size(), 1);
    QCOMPARE(places[1].Ports[0].RsPort, 2);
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
