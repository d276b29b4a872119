// pjconfig's --help and --version in each system's form: printed on Linux,
// and in Windows' words (a message box there) without X11, groups or
// manual pages.
#include "AppCommandLine.h"
#include "AppVersion.h"

#include <QtTest>

#include <vector>

#include "TextColumns.h"

// Lets the enum travel through the test table, whose columns are stored and fetched by meta type.
Q_DECLARE_METATYPE(TEarlyAnswerForm)

class TestAppCommandLine : public QObject {
    Q_OBJECT
  private slots:
    void answers_data();
    void answers();
};

// The form is a column and not taken from the platform, so both systems' answers are checked
// wherever the test runs.
void TestAppCommandLine::answers_data() {
    QTest::addColumn<TEarlyAnswerForm>("form");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("begins");  // empty: the window starts
    const auto onLinux = TEarlyAnswerForm::Console;
    const auto onWindows = TEarlyAnswerForm::InfoBox;
    const QString version = QStringLiteral(PJCONFIG_PRODUCT_NAME " " PJCONFIG_FILE_VERSION "\n");
    QTest::newRow("Linux --help") << onLinux << QStringList{"--help"} << "Usage: pjconfig [/debug]";
    // The same argument gives the usage text in the InfoBox form, so this row and the later one
    // pin down the difference.
    QTest::newRow("Linux /? is the window's") << onLinux << QStringList{"/?"} << "";
    QTest::newRow("Linux --version") << onLinux << QStringList{"--version"} << version;
    QTest::newRow("Windows --help")
        << onWindows << QStringList{"--help"} << "Usage: pjconfig.exe [/debug]";
    // /debug alone gives no answer (last row), so this one shows that arguments after it are still
    // looked at.
    QTest::newRow("Windows /? after /debug")
        << onWindows << QStringList{"/debug", "/?"} << "Usage: pjconfig.exe [/debug]";
    QTest::newRow("Windows --version") << onWindows << QStringList{"--version"} << version;
    QTest::newRow("Windows /debug alone") << onWindows << QStringList{"/debug"} << "";
}

void TestAppCommandLine::answers() {
    QFETCH(TEarlyAnswerForm, form);
    QFETCH(QStringList, args);
    QFETCH(QString, begins);
    // bytes owns the texts and argv only points into them, so bytes has to live until the call is
    // over. The program name counts too: {"/debug", "/?"} gives an argc of 3.
    std::vector<QByteArray> bytes{QByteArray("pjconfig")};
    for (const QString& arg : args) {
        bytes.push_back(arg.toUtf8());
    }
    std::vector<char*> argv;
    for (QByteArray& arg : bytes) {
        argv.push_back(arg.data());
    }
    const std::optional<QString> answer =
        AppEarlyAnswer(static_cast<int>(argv.size()), argv.data(), form);
    // No answer is an optional without a value, which differs from an empty text. Returning here
    // also keeps the checks below from dereferencing it.
    if (begins.isEmpty()) {
        QVERIFY(!answer.has_value());
        return;
    }
    QVERIFY(answer.has_value());
    QVERIFY2(answer->startsWith(begins), qPrintable(*answer));
    // The limit is on display columns, not on characters, and holds for each line by itself.
    for (const QString& line : answer->split(u'\n')) {
        QVERIFY2(DisplayColumns(line) <= 80, qPrintable(line));
    }
    if (form == TEarlyAnswerForm::InfoBox) {
        // Nothing a Windows user has no use for.
        for (const char* word : {"X11", "Wayland", "dialout", "sudo", "pjconfig(1)", "$USER"}) {
            QVERIFY2(!answer->contains(QLatin1String(word)), word);
        }
    }
}

QTEST_GUILESS_MAIN(TestAppCommandLine)
#include "tst_appcommandline.moc"
