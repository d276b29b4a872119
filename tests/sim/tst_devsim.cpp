/*
 * Tests the device simulator in two ways: as a separate process driven over the serial port path
 * it prints, and in-process by feeding bytes straight into TDeviceSimulator. In both, requests and
 * expected answers are built by the same framing helper and compared as raw bytes. The port tests
 * start the program, take the path from its first output line, then open that path with
 * QSerialPort. They share one process member, which is killed after a test if it still runs.
 * Option errors and the help text are checked on processes of their own.
 */
#include "DeviceSimulator.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include "TextColumns.h"

namespace {

// Wraps each content as ESC, Latin-1 text, CR and joins them without separators, so a list also
// stands for several answers in a row. An empty list gives no bytes.
QByteArray Frames(const QStringList& a_Contents) {
    QByteArray l_Bytes;
    for (const QString& l_Content : a_Contents) {
        l_Bytes += '\x1b' + l_Content.toLatin1() + '\r';
    }
    return l_Bytes;
}

}  // namespace

class TestDevSim : public QObject {
    Q_OBJECT

  private slots:
    void cleanup();
    void answersOverItsPort();
    void hangUpDropsTheLine();
    // QtTest calls the slot with the _data suffix first, then runs the slot of the same name once
    // per row it added.
    void takesEachModelAndBatteryLevel_data();
    void takesEachModelAndBatteryLevel();
    void rejectsBadOptions_data();
    void rejectsBadOptions();
    void helpWithin80Columns();
    void dialogue_data();
    void dialogue();

  private:
    // Starts pjconfig-devsim and returns the port path it prints; the model it
    // prints goes to f_PrintedModel.
    QString StartDevsim(const QStringList& a_Args);
    // Reads until a_Size bytes came, the line failed or 5 s passed.
    static QByteArray ReadAnswer(QSerialPort& a_Port, qsizetype a_Size);

    // Shared by the tests that go through StartDevsim(); only one such process can run at a time.
    QProcess f_Devsim;
    // Set by StartDevsim() once a line was read; empty if that line did not match.
    QString f_PrintedModel;
};

// QtTest runs this after each test function and data row, also when a failed check returned early.
// Without it a leftover process would make the next start() fail.
void TestDevSim::cleanup() {
    if (f_Devsim.state() != QProcess::NotRunning) {
        f_Devsim.kill();
        f_Devsim.waitForFinished(5000);
    }
}

// Returns an empty string if the program does not start, prints no line in time or prints
// something else, so callers check the path before relying on it.
QString TestDevSim::StartDevsim(const QStringList& a_Args) {
    // Error output goes to the test's own stderr; only standard output is left for readLine() to
    // parse.
    f_Devsim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    f_Devsim.start(QStringLiteral(PJ_DEVSIM_PATH), a_Args);
    if (!f_Devsim.waitForStarted(5000)) {
        return {};
    }
    QDeadlineTimer l_Deadline(5000);
    // One read may bring only part of the line, so wait for a complete one.
    while (!f_Devsim.canReadLine() && !l_Deadline.hasExpired()) {
        f_Devsim.waitForReadyRead(100);
    }
    const QString l_Line = QString::fromLocal8Bit(f_Devsim.readLine());
    // For "device on /tmp/p (model VORX-7QQ)" capture 1 is "/tmp/p" and capture 2 "VORX-7QQ". A
    // path with a blank in it would not match.
    static const QRegularExpression l_Re(QStringLiteral("device on (\\S+) \\(model (\\S+)\\)"));
    const QRegularExpressionMatch l_Match = l_Re.match(l_Line);
    f_PrintedModel = l_Match.captured(2);
    return l_Match.captured(1);
}

// May return more than a_Size, since it takes all that is there; surplus bytes that came along
// then fail the caller's comparison.
QByteArray TestDevSim::ReadAnswer(QSerialPort& a_Port, qsizetype a_Size) {
    QByteArray l_Got;
    QDeadlineTimer l_Deadline(5000);
    while (l_Got.size() < a_Size && !l_Deadline.hasExpired() &&
           a_Port.error() == QSerialPort::NoError) {
        // Bytes already buffered are taken first, because waitForReadyRead() waits for new ones.
        if (a_Port.bytesAvailable() > 0 || a_Port.waitForReadyRead(100)) {
            l_Got += a_Port.readAll();
        }
    }
    return l_Got;
}

void TestDevSim::answersOverItsPort() {
    const QString l_Path = StartDevsim({});
    QVERIFY2(QFileInfo(l_Path).isSymLink(), qPrintable(l_Path));

    QSerialPort l_Port;
    l_Port.setPortName(l_Path);
    QVERIFY(l_Port.setBaudRate(QSerialPort::Baud38400));
    QVERIFY(l_Port.setDataBits(QSerialPort::Data8));
    QVERIFY(l_Port.setParity(QSerialPort::NoParity));
    QVERIFY(l_Port.setStopBits(QSerialPort::OneStop));
    QVERIFY(l_Port.setFlowControl(QSerialPort::HardwareControl));
    QVERIFY2(l_Port.open(QIODevice::ReadWrite), qPrintable(l_Port.errorString()));

    const QByteArray l_Request = Frames({QStringLiteral("@RUN >PJC 0")});
    // write() only queues the bytes. No event loop runs here, so they go out while ReadAnswer()
    // waits.
    QCOMPARE(l_Port.write(l_Request), l_Request.size());
    const QByteArray l_Expected = Frames({QStringLiteral("@RUN =MOD PJC")});
    QCOMPARE(ReadAnswer(l_Port, l_Expected.size()), l_Expected);
    l_Port.close();

    // On Unix this sends SIGTERM. The program has to handle it: death by the signal itself would
    // show as CrashExit, and the link would not be taken away.
    f_Devsim.terminate();
    QVERIFY(f_Devsim.waitForFinished(5000));
    QCOMPARE(f_Devsim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(f_Devsim.exitCode(), 0);
    QVERIFY(!QFileInfo(l_Path).isSymLink());
}

// With 2, frame 1 is still answered and frame 2 ends both the line and the process, without
// terminate().
void TestDevSim::hangUpDropsTheLine() {
    const QString l_Path = StartDevsim({QStringLiteral("--hangup-after"), QStringLiteral("2")});
    QVERIFY(!l_Path.isEmpty());
    QSerialPort l_Port;
    l_Port.setPortName(l_Path);
    QVERIFY2(l_Port.open(QIODevice::ReadWrite), qPrintable(l_Port.errorString()));

    const QByteArray l_Answer = Frames({QStringLiteral("@RUN =MOD RUN")});
    l_Port.write(Frames({QStringLiteral("@RUN ?MOD")}));
    QCOMPARE(ReadAnswer(l_Port, l_Answer.size()), l_Answer);

    // The second frame is not answered: the line goes away instead.
    l_Port.write(Frames({QStringLiteral("@RUN ?MOD")}));
    QCOMPARE(ReadAnswer(l_Port, 1), QByteArray());
    // Tells a dropped line from mere silence: a timeout sets neither of these errors.
    QVERIFY(l_Port.error() == QSerialPort::ReadError ||
            l_Port.error() == QSerialPort::ResourceError);
    l_Port.close();

    QVERIFY(f_Devsim.waitForFinished(5000));
    QCOMPARE(f_Devsim.exitCode(), 0);
    QVERIFY(!QFileInfo(l_Path).isSymLink());
}

void TestDevSim::takesEachModelAndBatteryLevel_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("battery");
    // The level comes back padded to four digits, 75 as 0075. The PJP:0 answer has two digits for
    // KTR-PV71A and one for the other models.
    QTest::addColumn<QStringList>("answers");  // to "@CSL ?VLT" and "@RUN ?PJP:0"

    QTest::newRow("KTR-PV71A, lowest level") << QStringLiteral("KTR-PV71A") << QStringLiteral("0")
                                             << QStringList{"@CSL =VLT 0000", "@RUN =PJP:0 00"};
    QTest::newRow("KTR-PV72B, highest level")
        << QStringLiteral("KTR-PV72B") << QStringLiteral("9999")
        << QStringList{"@CSL =VLT 9999", "@RUN =PJP:0 0"};
    QTest::newRow("KTR-PV72C") << QStringLiteral("KTR-PV72C") << QStringLiteral("75")
                               << QStringList{"@CSL =VLT 0075", "@RUN =PJP:0 0"};
    QTest::newRow("VORX-7QQ") << QStringLiteral("VORX-7QQ") << QStringLiteral("100")
                              << QStringList{"@CSL =VLT 0100", "@RUN =PJP:0 0"};
}

void TestDevSim::takesEachModelAndBatteryLevel() {
    QFETCH(QString, model);
    QFETCH(QString, battery);
    QFETCH(QStringList, answers);

    // The process is killed in cleanup() and cannot remove its link then; the directory takes the
    // link with it.
    QTemporaryDir l_Dir;
    QVERIFY(l_Dir.isValid());
    const QString l_Link = l_Dir.filePath(QStringLiteral("port"));
    const QString l_Path =
        StartDevsim({QStringLiteral("--model"), model, QStringLiteral("--battery"), battery,
                     QStringLiteral("--link"), l_Link});
    QCOMPARE(l_Path, l_Link);
    QCOMPARE(f_PrintedModel, model);
    QSerialPort l_Port;
    l_Port.setPortName(l_Path);
    QVERIFY2(l_Port.open(QIODevice::ReadWrite), qPrintable(l_Port.errorString()));
    // Both frames go out in one write, and the answers must come back in the same order.
    l_Port.write(Frames({QStringLiteral("@CSL ?VLT"), QStringLiteral("@RUN ?PJP:0")}));
    const QByteArray l_Expected = Frames(answers);
    QCOMPARE(ReadAnswer(l_Port, l_Expected.size()), l_Expected);
}

void TestDevSim::helpWithin80Columns() {
    QProcess help;
    help.start(QStringLiteral(PJ_DEVSIM_PATH), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(10000));
    QCOMPARE(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    // Empty output would pass the width loop below, so first make sure that the help text is
    // really there.
    QVERIFY2(text.contains(QStringLiteral("--projector")), qPrintable(text));
    for (const QString& line : text.split(u'\n')) {
        QVERIFY2(DisplayColumns(line) <= 80, qPrintable(line));
    }
}

void TestDevSim::rejectsBadOptions_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");  // part of what it says on stderr

    // Compared word for word, so the order of the models in the message matters too.
    const QString l_Models =
        QStringLiteral("the models are KTR-PV71A, KTR-PV72B, KTR-PV72C, VORX-7QQ");
    const QString l_Battery = QStringLiteral("needs a number from 0 to 9999");
    QTest::newRow("unknown model") << QStringList{"--model", "FOO"} << l_Models;
    QTest::newRow("empty model") << QStringList{"--model", ""} << l_Models;
    QTest::newRow("model in lower case") << QStringList{"--model", "ktr-pv72b"} << l_Models;
    QTest::newRow("model with a trailing blank") << QStringList{"--model", "VORX-7QQ "} << l_Models;
    QTest::newRow("hang up on frame 0")
        << QStringList{"--hangup-after", "0"}
        << QStringLiteral("--hangup-after \"0\": needs a number >= 1");
    QTest::newRow("battery of five digits") << QStringList{"--battery", "99999"} << l_Battery;
    // The first value above the range, next to 9999, which takesEachModelAndBatteryLevel()
    // accepts.
    QTest::newRow("battery one past four digits") << QStringList{"--battery", "10000"} << l_Battery;
    QTest::newRow("negative battery") << QStringList{"--battery", "-1"} << l_Battery;
    QTest::newRow("a projector's option without --projector")
        << QStringList{"--wrong-byte"} << QStringLiteral("--wrong-byte needs --projector");
    QTest::newRow("a device's option with --projector")
        << QStringList{"--projector", "EPSON", "--model", "KTR-PV72B"}
        << QStringLiteral("--model is for the device");
    QTest::newRow("unknown projector")
        << QStringList{"--projector", "NoSuchProjector"}
        << QStringLiteral("--projector: no setting \"NoSuchProjector\" in ");
    QTest::newRow("projector delay not a number")
        << QStringList{"--projector", "EPSON", "--delay", "soon"}
        << QStringLiteral("--delay \"soon\": needs a number >= 0");
}

void TestDevSim::rejectsBadOptions() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);

    QTemporaryDir l_Dir;
    QVERIFY(l_Dir.isValid());
    const QString l_Link = l_Dir.filePath(QStringLiteral("port"));
    // Not StartDevsim(): that one waits for a line on standard output and forwards stderr, which
    // has to be captured here.
    QProcess l_Devsim;
    // The link is given in every row, so the test knows where a port would have appeared.
    l_Devsim.start(QStringLiteral(PJ_DEVSIM_PATH), args + QStringList{"--link", l_Link});
    QVERIFY(l_Devsim.waitForFinished(5000));
    QCOMPARE(l_Devsim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(l_Devsim.exitCode(), 2);
    const QString l_Err = QString::fromLocal8Bit(l_Devsim.readAllStandardError());
    QVERIFY2(l_Err.contains(message), qPrintable(l_Err));
    // No device came up: nothing printed, no port made.
    QCOMPARE(l_Devsim.readAllStandardOutput(), QByteArray());
    QVERIFY(!QFileInfo(l_Link).isSymLink());
}

void TestDevSim::dialogue_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("chunkSize");  // 0: the whole stream in one write
    QTest::addColumn<QStringList>("answers");

    const QString l_Pon = QStringLiteral("@PJC:1 >PON 06505752204F4E");
    const QString l_PonAnswer = QStringLiteral("@PJC:1 =PON 06505752204F4E");
    // ">PJC 0" enters the mode, ">PJC 1" leaves it and keeps the written value: the last query in
    // RUN still gives 06505752204F4E.
    QTest::newRow("leaving with update keeps what the mode wrote")
        << QStringLiteral("KTR-PV71A")
        << Frames({"@RUN >PJC 0", l_Pon, "@PJC:1 ?PON", "@RUN >PJC 1", "@PJC:1 ?PON"}) << 0
        << QStringList{"@RUN =MOD PJC", l_PonAnswer, l_PonAnswer, "@RUN =MOD RUN", l_PonAnswer};
    // ">PJC 2" leaves the mode and drops the change: PJC:2 reads 030211005 before and 00 after,
    // like PJC:1, which was never written. Chunks of 1 byte split every frame.
    QTest::newRow("leaving without update discards it")
        << QStringLiteral("KTR-PV71A")
        << Frames({"@RUN >PJC 0", "@PJC:2 >COM 030211005", "@PJC:2 ?COM", "@RUN >PJC 2",
                   "@PJC:2 ?COM", "@PJC:1 ?COM"})
        << 1 << QStringList{"@RUN =MOD PJC", "@PJC:2 =COM 030211005", "@PJC:2 =COM 030211005",
                            "@RUN =MOD RUN", "@PJC:2 =COM 00",        "@PJC:1 =COM 00"};
    // "xy" lies outside a frame, and "@RUN ?P" is cut off by the next ESC before its CR. "@RUN ?",
    // "@XYZ ?MOD" and the empty frame get no answer, which leaves two answers.
    QTest::newRow("garbage and a broken-off frame are skipped")
        << QStringLiteral("KTR-PV71A")
        << QByteArray("xy\x1b@RUN ?P") + Frames({"@RUN ?MOD", "@RUN ?", "@XYZ ?MOD"}) + "\x1b\r" +
               Frames({"@RUN >PJC 0"})
        << 3 << QStringList{"@RUN =MOD RUN", "@RUN =MOD PJC"};
    // Switching projector 1 on is answered with the same PJP:0 status as the query after it.
    const QByteArray l_PjPower = Frames({"@RUN >PJP:1 1", "@RUN ?PJP:0"});
    // One digit per projector: 1 is on, 2 still off, hence "10". The one-projector models answer
    // "1".
    QTest::newRow("two projectors: KTR-PV71A") << QStringLiteral("KTR-PV71A") << l_PjPower << 5
                                               << QStringList{"@RUN =PJP:0 10", "@RUN =PJP:0 10"};
    QTest::newRow("one projector: KTR-PV72B") << QStringLiteral("KTR-PV72B") << l_PjPower << 0
                                              << QStringList{"@RUN =PJP:0 1", "@RUN =PJP:0 1"};
    QTest::newRow("one projector: VORX-7QQ") << QStringLiteral("VORX-7QQ") << l_PjPower << 0
                                             << QStringList{"@RUN =PJP:0 1", "@RUN =PJP:0 1"};
}

void TestDevSim::dialogue() {
    QFETCH(QString, model);
    QFETCH(QByteArray, stream);
    QFETCH(int, chunkSize);
    QFETCH(QStringList, answers);

    TDeviceSimulator l_Sim;
    l_Sim.SetModel(model);
    QByteArray l_ToPc;
    connect(&l_Sim, &TDeviceSimulator::BytesToPc, this,
            [&l_ToPc](const QByteArray& a_Bytes) { l_ToPc += a_Bytes; });

    // A chunk size of 0 makes the step the whole stream. mid() shortens the last chunk when the
    // length is no multiple of the step.
    const qsizetype l_Step = chunkSize > 0 ? chunkSize : stream.size();
    for (qsizetype l_Pos = 0; l_Pos < stream.size(); l_Pos += l_Step) {
        l_Sim.ReceiveBytes(stream.mid(l_Pos, l_Step));
    }
    // Runs the event loop until the bytes match or time is up, so answers may also come after
    // ReceiveBytes() has returned.
    QTRY_COMPARE(l_ToPc, Frames(answers));
    // The raw record holds the whole input in order, including garbage that got no answer.
    QCOMPARE(l_Sim.ReceivedRaw(), stream);
}

// Creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestDevSim)
#include "tst_devsim.moc"
