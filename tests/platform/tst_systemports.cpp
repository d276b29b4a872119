/*
 * Checks how the list of serial ports is built from the system's ports plus a text of extra names,
 * and how a port's tooltip is worded. The name, entry and tooltip tests pass fixed input straight
 * to the functions, so they do not depend on the machine's hardware. One test goes through the
 * PJCONFIG_EXTRA_PORTS environment variable and the real port list instead. The table-driven tests
 * take their rows from the matching _data slot, which Qt Test runs first.
 */
#include "SystemPorts.h"

#include <QFile>
#include <QScopeGuard>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestSystemPorts : public QObject {
    Q_OBJECT
  private slots:
    void portNames_data();
    void portNames();
    void systemListEndsWithTheExtraPorts();
    void entriesKeepWhatTheSystemSays();
    void toolTip_data();
    void toolTip();
};

void TestSystemPorts::portNames_data() {
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QStringList>("expected");

    // Deliberately unsorted, so a result that had been sorted would fail the rows using it.
    const QStringList system{"ttyUSB1", "ttyS0", "ttyUSB0"};
    QTest::newRow("system order kept, nothing extra") << system << QString() << system;
    QTest::newRow("no ports at all") << QStringList() << QString() << QStringList();
    QTest::newRow("extra only") << QStringList() << "COM7" << QStringList{"COM7"};
    QTest::newRow("extra after the system's")
        << system << "/tmp/dev/sim;COM9"
        << QStringList{"ttyUSB1", "ttyS0", "ttyUSB0", "/tmp/dev/sim", "COM9"};
    QTest::newRow("empty and blank pieces dropped")
        << QStringList{"ttyS0"} << ";; COM5 ; ;COM6;" << QStringList{"ttyS0", "COM5", "COM6"};
    // ttyUSB0 and ttyS0 repeat system names and the second COM3 repeats an extra one, so only a
    // single COM3 is added.
    QTest::newRow("duplicates of earlier names dropped")
        << QStringList{"ttyS0", "ttyUSB0"} << "ttyUSB0;COM3;ttyS0;COM3"
        << QStringList{"ttyS0", "ttyUSB0", "COM3"};
#ifdef Q_OS_WIN
    QTest::newRow("only ';' separates, a drive letter stays whole")
        << QStringList{"COM1"} << R"(C:\ports\sim;COM4)"
        << QStringList{"COM1", R"(C:\ports\sim)", "COM4"};
    // The first spelling wins: com3 yields to the system's COM3, and Com4 stays while COM4 is
    // dropped.
    QTest::newRow("letter case does not make a new port")
        << QStringList{"COM3"} << "com3;Com4;COM4" << QStringList{"COM3", "Com4"};
#else
    QTest::newRow("':' separates as well as ';'")
        << QStringList{"ttyS0"} << "/dev/pts/3:/tmp/sim;/dev/pts/4"
        << QStringList{"ttyS0", "/dev/pts/3", "/tmp/sim", "/dev/pts/4"};
    QTest::newRow("letter case matters in paths")
        << QStringList{"ttyS0"} << "/tmp/Sim:/tmp/sim:TTYS0"
        << QStringList{"ttyS0", "/tmp/Sim", "/tmp/sim", "TTYS0"};
#endif
}

void TestSystemPorts::portNames() {
    QFETCH(QStringList, system);
    QFETCH(QString, extra);
    QFETCH(QStringList, expected);
    QCOMPARE(ComPortNames(system, extra), expected);
}

void TestSystemPorts::systemListEndsWithTheExtraPorts() {
    const QByteArray old = qgetenv("PJCONFIG_EXTRA_PORTS");
    // Set up before the first QVERIFY, because a failing check returns from the function at once
    // and would otherwise leave the changed variable to later tests.
    const auto restore = qScopeGuard([&] { qputenv("PJCONFIG_EXTRA_PORTS", old); });
    QTemporaryDir dir;
    const QString a = dir.filePath("a");
    const QString b = dir.filePath("b");
    const QString gone = dir.filePath("gone");
    // These two must exist: outside Windows an extra path that leads nowhere is expected to be
    // left out, as gone is.
    for (const QString& path : {a, b}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
#ifdef Q_OS_UNIX
    // A simulator's link whose line has gone.
    QVERIFY(QFile::link(dir.filePath("no-line"), gone));
#endif
    // Joined with ';' because that separates on every platform, while ':' would not on Windows.
    qputenv("PJCONFIG_EXTRA_PORTS", (a + ';' + gone + ';' + b).toLocal8Bit());

    QStringList expected;
    // Asks for the machine's real ports, so the test holds with any number of them, including
    // none.
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        expected << port.portName();
    }
    expected << a;
#ifdef Q_OS_WIN
    expected << gone;  // not to be checked there
#endif
    expected << b;
    QCOMPARE(SystemComPortNames(), expected);
}

void TestSystemPorts::entriesKeepWhatTheSystemSays() {
    const QList<TComPortEntry> system{{"ttyUSB0", "FT232R USB UART", "A10K3"},
                                      {"ttyUSB1", "CP2102", "0001"}};
    // ttyUSB1 is named again as an extra, yet its system entry keeps its description and serial;
    // /tmp/sim has neither.
    const QList<TComPortEntry> expected{system[0], system[1], {"/tmp/sim", {}, {}}};
    QCOMPARE(ComPortEntries(system, "ttyUSB1;/tmp/sim"), expected);
}

void TestSystemPorts::toolTip_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << "FT232R USB UART"
                          << "A10K3" << QStringLiteral("FT232R USB UART\nシリアル番号：A10K3");
    QTest::newRow("description only") << "CP2102"
                                      << ""
                                      << "CP2102";
    // A description of only blanks counts as missing, so no empty first line appears.
    QTest::newRow("serial only") << " "
                                 << "0001" << QStringLiteral("シリアル番号：0001");
    QTest::newRow("neither") << ""
                             << ""
                             << "";
    // The pair \r\n becomes one space, not two.
    QTest::newRow("line breaks folded") << "a\nb\r\nc"
                                        << ""
                                        << "a b c";
    // 500 characters shrink to the first 120 plus the ellipsis, 121 in all.
    QTest::newRow("long text cut")
        << QString(500, u'x') << "" << QString(120, u'x') + QStringLiteral("…");
}

void TestSystemPorts::toolTip() {
    QFETCH(QString, description);
    QFETCH(QString, serial);
    QFETCH(QString, expected);
    QCOMPARE(ComPortToolTip({"ttyUSB0", description, serial}), expected);
}

QTEST_GUILESS_MAIN(TestSystemPorts)
#include "tst_systemports.moc"
