#include "DeviceSimulator.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QtTest>

namespace {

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
    void dialogue_data();
    void dialogue();

  private:
    // Starts pjconfig-devsim and returns the port path it prints.
    QString StartDevsim(const QStringList& a_Args);
    // Reads until a_Size bytes came, the line failed or 5 s passed.
    static QByteArray ReadAnswer(QSerialPort& a_Port, qsizetype a_Size);

    QProcess f_Devsim;
};

void TestDevSim::cleanup() {
    if (f_Devsim.state() != QProcess::NotRunning) {
        f_Devsim.kill();
        f_Devsim.waitForFinished(5000);
    }
}

QString TestDevSim::StartDevsim(const QStringList& a_Args) {
    f_Devsim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    f_Devsim.start(QStringLiteral(PJ_DEVSIM_PATH), a_Args);
    if (!f_Devsim.waitForStarted(5000)) {
        return {};
    }
    QDeadlineTimer l_Deadline(5000);
    while (!f_Devsim.canReadLine() && !l_Deadline.hasExpired()) {
        f_Devsim.waitForReadyRead(100);
    }
    const QString l_Line = QString::fromLocal8Bit(f_Devsim.readLine());
    static const QRegularExpression l_Re(QStringLiteral("device on (\\S+) \\(model "));
    return l_Re.match(l_Line).captured(1);
}

QByteArray TestDevSim::ReadAnswer(QSerialPort& a_Port, qsizetype a_Size) {
    QByteArray l_Got;
    QDeadlineTimer l_Deadline(5000);
    while (l_Got.size() < a_Size && !l_Deadline.hasExpired() &&
           a_Port.error() == QSerialPort::NoError) {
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
    QCOMPARE(l_Port.write(l_Request), l_Request.size());
    const QByteArray l_Expected = Frames({QStringLiteral("@RUN =MOD PJC")});
    QCOMPARE(ReadAnswer(l_Port, l_Expected.size()), l_Expected);
    l_Port.close();

    f_Devsim.terminate();
    QVERIFY(f_Devsim.waitForFinished(5000));
    QCOMPARE(f_Devsim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(f_Devsim.exitCode(), 0);
    QVERIFY(!QFileInfo(l_Path).isSymLink());
}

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
    QVERIFY(l_Port.error() == QSerialPort::ReadError ||
            l_Port.error() == QSerialPort::ResourceError);
    l_Port.close();

    QVERIFY(f_Devsim.waitForFinished(5000));
    QCOMPARE(f_Devsim.exitCode(), 0);
    QVERIFY(!QFileInfo(l_Path).isSymLink());
}

void TestDevSim::dialogue_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("chunkSize");  // 0: the whole stream in one write
    QTest::addColumn<QStringList>("answers");

    const QString l_Pon = QStringLiteral("@PJC:1 >PON 06505752204F4E");
    const QString l_PonAnswer = QStringLiteral("@PJC:1 =PON 06505752204F4E");
    QTest::newRow("leaving with update keeps what the mode wrote")
        << QStringLiteral("KTR-PV71A")
        << Frames({"@RUN >PJC 0", l_Pon, "@PJC:1 ?PON", "@RUN >PJC 1", "@PJC:1 ?PON"}) << 0
        << QStringList{"@RUN =MOD PJC", l_PonAnswer, l_PonAnswer, "@RUN =MOD RUN", l_PonAnswer};
    QTest::newRow("leaving without update discards it")
        << QStringLiteral("KTR-PV71A")
        << Frames({"@RUN >PJC 0", "@PJC:2 >COM 030211005", "@PJC:2 ?COM", "@RUN >PJC 2",
                   "@PJC:2 ?COM", "@PJC:1 ?COM"})
        << 1 << QStringList{"@RUN =MOD PJC", "@PJC:2 =COM 030211005", "@PJC:2 =COM 030211005",
                            "@RUN =MOD RUN", "@PJC:2 =COM 00",        "@PJC:1 =COM 00"};
    QTest::newRow("garbage and a broken-off frame are skipped")
        << QStringLiteral("KTR-PV71A")
        << QByteArray("xy\x1b@RUN ?P") + Frames({"@RUN ?MOD", "@RUN ?", "@XYZ ?MOD"}) + "\x1b\r" +
               Frames({"@RUN >PJC 0"})
        << 3 << QStringList{"@RUN =MOD RUN", "@RUN =MOD PJC"};
    const QByteArray l_PjPower = Frames({"@RUN >PJP:1 1", "@RUN ?PJP:0"});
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

    const qsizetype l_Step = chunkSize > 0 ? chunkSize : stream.size();
    for (qsizetype l_Pos = 0; l_Pos < stream.size(); l_Pos += l_Step) {
        l_Sim.ReceiveBytes(stream.mid(l_Pos, l_Step));
    }
    QTRY_COMPARE(l_ToPc, Frames(answers));
    QCOMPARE(l_Sim.ReceivedRaw(), stream);
}

QTEST_GUILESS_MAIN(TestDevSim)
#include "tst_devsim.moc"
