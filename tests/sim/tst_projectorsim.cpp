// The projector stand-in: the line at a wrong bit rate, the stand-in's own
// behaviour, and pjconfig-devsim --projector on its pseudo-terminal.
#include "CL_CmdStr.h"
#include "CL_cls_PjSettings.h"
#include "ProjectorSimulator.h"
#include "SimLine.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray Bytes(const char* a_CmdStr) {
    return CmdStrToBytes(QString::fromLatin1(a_CmdStr)).value_or(QByteArray("not hex"));
}

TSimProjector Epson() {
    TPjSettings setting(QStringLiteral("EPSON"), 2, pjtPreset);
    setting.ComPortSettings().SetBaudrate(br9600);
    TCmdList& cmds = setting.CmdList();
    cmds.PowerOn = QStringLiteral("50,57,52,20,4F,4E,0D");
    cmds.PowerOff = QStringLiteral("50,57,52,20,4F,46,46,0D");
    cmds.PowerStatusRequest = QStringLiteral("50,57,52,3F,0D");
    cmds.PowerStatusNotify_Standby = QStringLiteral("50,57,52,3D,30,30,0D,**");
    cmds.PowerStatusNotify_Running = QStringLiteral("50,57,52,3D,30,31,0D,3A");
    TSimProjector projector;
    QString error;
    if (!SimProjectorFromSetting(setting, projector, error)) {
        qFatal("%s", qPrintable(error));
    }
    return projector;
}

const QByteArray kRequest = Bytes("50,57,52,3F,0D");
const QByteArray kStandby = QByteArray("PWR=00\r\0", 8);  // its "**" goes out as 00
const QByteArray kRunning = Bytes("50,57,52,3D,30,31,0D,3A");

}  // namespace

class TestProjectorSim : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();
    void lineSpeed_data();
    void lineSpeed();
    void answersAndSwitches();
    void faults();
    void devsimPlaysAPreset();
    void devsimPlaysASettingFromAFile();

  private:
    // Starts pjconfig-devsim and returns the port path it prints.
    QString StartDevsim(const QStringList& a_Args);
    // Writes a_Request at a_BitsPerSec and reads for half a second.
    static QByteArray Ask(const QString& a_Port, int a_BitsPerSec, const QByteArray& a_Request);

    QProcess f_Devsim;
    QString f_Banner;
};

void TestProjectorSim::cleanup() {
    if (f_Devsim.state() != QProcess::NotRunning) {
        f_Devsim.kill();
        f_Devsim.waitForFinished(5000);
    }
}

void TestProjectorSim::lineSpeed_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("sentRate");
    QTest::addColumn<int>("readRate");
    QTest::addColumn<TSimParity>("parity");
    QTest::addColumn<QByteArray>("read");
    const QByteArray text("PWR=01\r:");
    QTest::newRow("same rate") << text << 9600 << 9600 << TSimParity::None << text;
    // A receiver samples in the middle of each bit: 1 % off reads right.
    QTest::newRow("1 % off") << text << 9600 << 9700 << TSimParity::None << text;
    QTest::newRow("1 % off, even parity") << text << 9600 << 9500 << TSimParity::Even << text;
    // Worked by hand. Read twice as fast, the start bit covers data bit 0.
    QTest::newRow("FF read at twice the rate")
        << QByteArray("\xFF") << 9600 << 19200 << TSimParity::None << QByteArray("\xFE");
    QTest::newRow("00 read at twice the rate, a bad stop bit kept")
        << QByteArray(1, '\0') << 9600 << 19200 << TSimParity::None << QByteArray(1, '\0');
    // Read four times slower: data bit 0 falls on bit 5 of 55 (0), the
    // rest on its stop bit and the idle line.
    QTest::newRow("55 read at a quarter of the rate")
        << QByteArray("\x55") << 38400 << 9600 << TSimParity::None << QByteArray("\xFE");
}

void TestProjectorSim::lineSpeed() {
    QFETCH(QByteArray, sent);
    QFETCH(int, sentRate);
    QFETCH(int, readRate);
    QFETCH(TSimParity, parity);
    QFETCH(QByteArray, read);
    QCOMPARE(BytesAtLineSpeed(sent, sentRate, readRate, parity), read);
}

void TestProjectorSim::answersAndSwitches() {
    TProjectorSimulator sim(Epson());
    QSignalSpy answers(&sim, &TSimFarEnd::BytesToPc);
    const auto answered = [&answers] {
        return answers.wait(1000) ? answers.takeFirst().at(0).toByteArray() : QByteArray("none");
    };
    sim.ReceiveBytes(kRequest);
    QCOMPARE(answered(), kStandby);
    // Split, and after noise: it goes by the last bytes heard.
    sim.ReceiveBytes(QByteArray("\x01\x02PW"));
    sim.ReceiveBytes(kRequest.mid(2));
    QCOMPARE(answered(), kStandby);

    // Power on: no answer, but the state changes.
    sim.ReceiveBytes(Bytes("50,57,52,20,4F,4E,0D"));
    QVERIFY(sim.IsRunning());
    sim.ReceiveBytes(kRequest);
    QCOMPARE(answered(), kRunning);
    sim.ReceiveBytes(Bytes("50,57,52,20,4F,46,46,0D"));
    QVERIFY(!sim.IsRunning());

    // Anything else: silence.
    sim.ReceiveBytes(QByteArray("PWR?\n%1POWR 1\r"));
    QVERIFY(!answers.wait(200));
    QCOMPARE(answers.count(), 0);
}

void TestProjectorSim::faults() {
    TProjectorSimulator sim(Epson());
    QSignalSpy answers(&sim, &TSimFarEnd::BytesToPc);
    TSimProjectorFaults faults;
    faults.WrongByte = true;
    faults.AnswerDelayMSec = 150;
    sim.SetFaults(faults);
    QElapsedTimer timer;
    timer.start();
    sim.ReceiveBytes(kRequest);
    QVERIFY(answers.wait(1000));
    QVERIFY2(timer.elapsed() >= 150, qPrintable(QString::number(timer.elapsed())));
    // The last byte that is no wildcard ("0D"), turned over.
    QByteArray wrong = kStandby;
    wrong[6] = '\xF2';
    QCOMPARE(answers.takeFirst().at(0).toByteArray(), wrong);

    faults = {};
    faults.Silent = true;
    sim.SetFaults(faults);
    sim.ReceiveBytes(kRequest);
    sim.ReceiveBytes(Bytes("50,57,52,20,4F,4E,0D"));
    QVERIFY(!answers.wait(200));
    QVERIFY(sim.IsRunning());  // hears, switches, says nothing
}

QString TestProjectorSim::StartDevsim(const QStringList& a_Args) {
    f_Devsim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    f_Devsim.start(QStringLiteral(PJ_DEVSIM_PATH), a_Args);
    if (!f_Devsim.waitForStarted(5000)) {
        return {};
    }
    QDeadlineTimer deadline(5000);
    while (!f_Devsim.canReadLine() && !deadline.hasExpired()) {
        f_Devsim.waitForReadyRead(100);
    }
    f_Banner = QString::fromUtf8(f_Devsim.readLine()).trimmed();
    static const QRegularExpression re(QStringLiteral("^pjconfig-devsim: projector on (\\S+) "));
    return re.match(f_Banner).captured(1);
}

QByteArray TestProjectorSim::Ask(const QString& a_Port, int a_BitsPerSec,
                                 const QByteArray& a_Request) {
    QSerialPort port;
    port.setPortName(a_Port);
    port.setBaudRate(a_BitsPerSec);
    if (!port.open(QIODevice::ReadWrite)) {
        return "cannot open";
    }
    port.write(a_Request);
    QByteArray got;
    QDeadlineTimer deadline(500);
    while (!deadline.hasExpired()) {
        if (port.waitForReadyRead(50)) {
            got += port.readAll();
        }
    }
    return got;
}

void TestProjectorSim::devsimPlaysAPreset() {
    QTemporaryDir dir;
    // A settings file that does not exist: the built-in presets.
    const QString port = StartDevsim(
        {"--projector", "EPSON", "--link", dir.filePath("pj"), "--ini", dir.filePath("none.ini")});
    QVERIFY2(port.isEmpty(), qPrintable(f_Banner));  // --ini names no file: refused
    f_Devsim.waitForFinished(5000);
    QCOMPARE(f_Devsim.exitCode(), 2);

    const QString path = StartDevsim({"--projector", "EPSON", "--link", dir.filePath("pj")});
    QVERIFY2(!path.isEmpty(), qPrintable(f_Banner));
    // From the build's settings file when there is one, else the presets.
    QVERIFY2(f_Banner.contains(QStringLiteral(" (9600 bit/s, no parity, from ")) &&
                 f_Banner.endsWith(QStringLiteral("): EPSON")),
             qPrintable(f_Banner));
    const QByteArray standby = Bytes("50,57,52,3D,30,30,0D,3A");
    QCOMPARE(Ask(path, 9600, kRequest), standby);
    // The rate the PC set on the pty is the one the answer is read at.
    QCOMPARE(Ask(path, 38400, kRequest), BytesAtLineSpeed(standby, 9600, 38400, TSimParity::None));
    QCOMPARE(Ask(path, 9600, QByteArray("PWR ON\r")), QByteArray());  // not its command
}

void TestProjectorSim::devsimPlaysASettingFromAFile() {
    // What "pjconfig-cli read" prints for a port, saved as a file.
    QTemporaryDir dir;
    const QString file = dir.filePath("read.txt");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(
        "[RS-232C-1]\nID=12\nName=<ポート1から読み込んだ設定>\nType=2\nBaudrate=19200\n"
        "Parity=2\nFlowControl=1\nCmdResponseCheckInterval=5\nCmdReceiveTimeout=2\n"
        "Cmd_PowerOn=A9,17\nCmd_PowerOff=A9,18\nCmd_PowerStatusRequest=A9,01\n"
        "Cmd_PowerStatusNotify_Standby=A9,**,00\nCmd_PowerStatusNotify_Running=A9,**,03\n");
    out.close();
    const QString path = StartDevsim(
        {"--projector", file, "--link", dir.filePath("pj"), "--running", "--delay", "20"});
    QVERIFY2(!path.isEmpty(), qPrintable(f_Banner));
    QVERIFY2(f_Banner.contains(QStringLiteral("(19200 bit/s, even parity, from ")),
             qPrintable(f_Banner));
    QCOMPARE(Ask(path, 19200, Bytes("A9,01")), QByteArray("\xA9\x00\x03", 3));
}

QTEST_GUILESS_MAIN(TestProjectorSim)
#include "tst_projectorsim.moc"
