// The program itself, started as a process: the second copy.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include "TestFiles.h"

#include <signal.h>
#include <unistd.h>

class TestApp : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void secondCopyEndsAtOnceAndTouchesNothing();
    void lockOfAnotherUserDoesNotKeepTheProgramOut();
    void helpAndVersionWithoutADisplay_data();
    void helpAndVersionWithoutADisplay();
    void stopSignalClosesTheWindow_data();
    void stopSignalClosesTheWindow();

  private:
    // The copies keep their lock and socket here, not in the user's own
    // runtime folder.
    QTemporaryDir f_Runtime;
};

namespace {

// A copy of the program in its own folder, so its settings file lands there.
QString CopyProgram(const QTemporaryDir& a_Dir) {
    const QString target = a_Dir.filePath("pjconfig");
    return QFile::copy(QStringLiteral(PJ_APP_PATH), target) ? target : QString();
}

QProcessEnvironment Environment(const QString& a_Key, const QString& a_Runtime) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", a_Runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("PJCONFIG_INSTANCE_KEY", a_Key);
    env.insert("PJCONFIG_EXTRA_PORTS", "");
    return env;
}

// Whether process a_Pid has a handler for a_Signal (Linux: /proc).
bool CatchesSignal(pid_t a_Pid, int a_Signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(a_Pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            const qulonglong mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
            return (mask >> (a_Signal - 1) & 1) != 0;
        }
    }
    return false;
}

void Stop(QProcess& a_Process) {
    a_Process.terminate();
    if (!a_Process.waitForFinished(5000)) {
        a_Process.kill();
        a_Process.waitForFinished(5000);
    }
}

}  // namespace

void TestApp::initTestCase() {
    QVERIFY(f_Runtime.isValid());
}

void TestApp::secondCopyEndsAtOnceAndTouchesNothing() {
    const QString key =
        QStringLiteral("pjconfig-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QTemporaryDir firstDir;
    QTemporaryDir secondDir;
    const QString firstExe = CopyProgram(firstDir);
    const QString secondExe = CopyProgram(secondDir);
    QVERIFY(!firstExe.isEmpty() && !secondExe.isEmpty());

    QProcess first;
    first.setProcessEnvironment(Environment(key, f_Runtime.path()));
    first.start(firstExe, {});
    QVERIFY(first.waitForStarted());
    // At first start the settings file is made beside the program.
    const QString firstIni = firstDir.filePath("pjconfig.ini");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(firstIni), 10000);
    QTest::qWait(300);
    AgeFile(firstIni);

    QProcess second;
    second.setProcessEnvironment(Environment(key, f_Runtime.path()));
    second.start(secondExe, {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // It ended before touching any file: none beside it, the first's as it was.
    QCOMPARE(QDir(secondDir.path()).entryList(QDir::Files), QStringList{"pjconfig"});
    QVERIFY(!WasWritten(firstIni));
    QCOMPARE(first.state(), QProcess::Running);
    // A start that shows nothing says why.
    QVERIFY2(second.readAllStandardError().contains("pjconfig: already running; its window was "
                                                    "brought to the front"),
             "no word of the running copy on standard error");

    Stop(first);
}

void TestApp::lockOfAnotherUserDoesNotKeepTheProgramOut() {
    if (::geteuid() != 0) {
        QSKIP("standing in for another user's lock file needs chown, so root");
    }
    const QString key =
        QStringLiteral("pjconfig-test-") + QUuid::createUuid().toString(QUuid::Id128);
    // The lock names a live process (pid 1), as one of another user would.
    const QString folder = QDir(f_Runtime.path()).filePath("pjconfig");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString lock = QDir(folder).filePath(key + ".lock");
    WriteAll(lock, "1\npjconfig\nhost\n");
    QVERIFY(::chown(QFile::encodeName(lock).constData(), 54321, 54321) == 0);

    QTemporaryDir dir;
    const QString exe = CopyProgram(dir);
    QVERIFY(!exe.isEmpty());
    QProcess program;
    program.setProcessEnvironment(Environment(key, f_Runtime.path()));
    program.start(exe, {});
    QVERIFY(program.waitForStarted());
    // It starts (its settings file appears) and says why it runs unguarded.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("pjconfig.ini")), 10000);
    QCOMPARE(program.state(), QProcess::Running);
    QByteArray errors;
    QTRY_VERIFY((errors += program.readAllStandardError()).contains("belongs to another user"));
    QCOMPARE(QFileInfo(lock).ownerId(), 54321u);
    Stop(program);
}

void TestApp::helpAndVersionWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // how standard output begins
    QTest::addColumn<QString>("err");  // what standard error holds
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: pjconfig [/debug]\n"
                            << QString();
    QTest::newRow("-h after /debug")
        << QStringList{"/debug", "-h"} << 0 << "Usage: pjconfig [/debug]\n"
        << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << QStringLiteral("pjconfig " PJ_APP_VERSION "\n") << QString();
    QTest::newRow("--help wins") << QStringList{"--version", "--help"} << 0
                                 << "Usage: pjconfig [/debug]\n"
                                 << QString();
    // Without either: no window to show, said in one line instead of Qt's
    // abort.
    QTest::newRow("no argument") << QStringList{} << 1 << QString()
                                 << QStringLiteral("pjconfig: there is no desktop session");
}

void TestApp::helpAndVersionWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    const QString exe = CopyProgram(dir);
    QVERIFY(!exe.isEmpty());
    QProcessEnvironment env =
        Environment(QStringLiteral("pjconfig-test-nodisplay"), f_Runtime.path());
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(exe, arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(program.exitCode() == exitCode, qPrintable(stdErr));
    if (out.isEmpty()) {
        QVERIFY(stdOut.isEmpty());
    } else {
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
    }
    if (err.isEmpty()) {
        QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
    } else {
        QVERIFY2(stdErr.startsWith(err) && stdErr.count(u'\n') == 1, qPrintable(stdErr));
    }
    // Nothing was started: no settings file beside the program.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"pjconfig"});
}

void TestApp::stopSignalClosesTheWindow_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestApp::stopSignalClosesTheWindow() {
    // A logout, a shutdown or kill ends the program as its close does (see
    // tst_windowstop for a dialogue that is running then), not by the signal.
    QFETCH(int, signal);
    const QString key =
        QStringLiteral("pjconfig-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QTemporaryDir dir;
    const QString exe = CopyProgram(dir);
    QVERIFY(!exe.isEmpty());
    QProcess program;
    program.setProcessEnvironment(Environment(key, f_Runtime.path()));
    program.start(exe, {});
    QVERIFY(program.waitForStarted());
    // Once it has started up, it catches the signal.
    QTRY_VERIFY_WITH_TIMEOUT(CatchesSignal(pid_t(program.processId()), signal), 10000);
    ::kill(pid_t(program.processId()), signal);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestApp)
#include "tst_app.moc"
