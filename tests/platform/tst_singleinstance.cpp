#include "SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

#include "TestFiles.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace {

// A key of its own for every test, so runs never meet each other or a real
// instance.
QString NewKey() {
    return QStringLiteral("pj-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

// Sets (or with a null value removes) an environment variable until the end
// of the scope.
class TScopedEnv {
  public:
    TScopedEnv(const char* a_Name, const QByteArray& a_Value)
        : f_Name(a_Name), f_Old(qgetenv(a_Name)), f_Had(qEnvironmentVariableIsSet(a_Name)) {
        if (a_Value.isNull()) {
            qunsetenv(a_Name);
        } else {
            qputenv(a_Name, a_Value);
        }
    }
    ~TScopedEnv() {
        if (f_Had) {
            qputenv(f_Name, f_Old);
        } else {
            qunsetenv(f_Name);
        }
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

  private:
    const char* f_Name;
    QByteArray f_Old;
    bool f_Had;
};

#ifdef Q_OS_UNIX
QString SocketFilePath(const QString& a_Key) {
    return TSingleInstanceGuard::ServerName(a_Key);
}

// Binds a Unix socket at the key's server name and closes it without
// removing the file: what a crashed listener leaves behind.
bool LeaveSocketFile(const QString& a_Key) {
    const QByteArray path = QFile::encodeName(SocketFilePath(a_Key));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(SocketFilePath(a_Key));
}

int ModeOf(const QString& a_Path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(a_Path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Owner, kind, mode, and the link target or the content: whether anything
// about a file was changed.
QString Describe(const QString& a_Path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(a_Path).constData(), &st) != 0) {
        return QStringLiteral("missing");
    }
    QString text = QStringLiteral("uid %1 mode %2 ").arg(st.st_uid).arg(st.st_mode, 0, 8);
    if (S_ISLNK(st.st_mode)) {
        return text + QFile::symLinkTarget(a_Path);
    }
    if (S_ISREG(st.st_mode)) {
        return text + QString::fromLatin1(ReadAll(a_Path).toHex());
    }
    return text;
}

// A uid that is not ours and not root's, for standing in for another user.
constexpr uid_t kOtherUid = 54321;
#endif

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondGuardActivatesFirst();
    void keyIsFreeAgainAfterFirstEnds();
    void lockWithoutListenerDoesNotHang();
    void emptyLockFileIsTakenOver();
    void secondProcessActivatesFirstAndExitsZero();
    void crashedInstanceDoesNotBlock();
#ifdef Q_OS_UNIX
    void leftoverSocketFileDoesNotBlock();
    void noUsableTempFolderRunsUnguarded();
    void stateLivesInPrivateFolder_data();
    void stateLivesInPrivateFolder();
    void untrustedStateIsNeverUsed_data();
    void untrustedStateIsNeverUsed();
#endif

  private:
    // Every test's state goes into a runtime folder of its own, never the
    // user's real one.
    QTemporaryDir f_Runtime;
    std::unique_ptr<TScopedEnv> f_RuntimeEnv;
};

void TestSingleInstance::initTestCase() {
    QVERIFY(f_Runtime.isValid());
#ifdef Q_OS_WIN
    // On Windows the state lives in the user's temp folder (TMP).
    f_RuntimeEnv = std::make_unique<TScopedEnv>(
        "TMP", QDir::toNativeSeparators(f_Runtime.path()).toLocal8Bit());
    QCOMPARE(TSingleInstanceGuard::StateFolder(), f_Runtime.path());
#else
    f_RuntimeEnv =
        std::make_unique<TScopedEnv>("XDG_RUNTIME_DIR", QFile::encodeName(f_Runtime.path()));
    // The tests that plant state of a crashed instance need its folder.
    const QString folder = TSingleInstanceGuard::StateFolder();
    QCOMPARE(folder, QDir(f_Runtime.path()).filePath("pjconfig"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
#endif
}

void TestSingleInstance::cleanupTestCase() {
    f_RuntimeEnv.reset();
}

void TestSingleInstance::secondGuardActivatesFirst() {
    const QString key = NewKey();
    TSingleInstanceGuard first(key);
    QSignalSpy activations(&first, &TSingleInstanceGuard::ActivationRequested);
    QVERIFY(first.TryBecomeFirst());
    QVERIFY(first.TryBecomeFirst());  // asking again changes nothing
    QVERIFY(QFileInfo::exists(TSingleInstanceGuard::LockFilePath(key)));

    TSingleInstanceGuard second(key);
    QSignalSpy secondActivations(&second, &TSingleInstanceGuard::ActivationRequested);
    QVERIFY(!second.TryBecomeFirst());
    QTRY_COMPARE(activations.count(), 1);
    QVERIFY(!second.TryBecomeFirst());
    QTRY_COMPARE(activations.count(), 2);
    QCOMPARE(secondActivations.count(), 0);

    // Another key is another program.
    TSingleInstanceGuard other(NewKey());
    QVERIFY(other.TryBecomeFirst());
}

void TestSingleInstance::keyIsFreeAgainAfterFirstEnds() {
    const QString key = NewKey();
    {
        TSingleInstanceGuard first(key);
        QVERIFY(first.TryBecomeFirst());
    }
    QVERIFY(!QFileInfo::exists(TSingleInstanceGuard::LockFilePath(key)));

    TSingleInstanceGuard next(key);
    QSignalSpy activations(&next, &TSingleInstanceGuard::ActivationRequested);
    QVERIFY(next.TryBecomeFirst());
    // It also took over the socket: a later copy reaches it.
    TSingleInstanceGuard later(key);
    QVERIFY(!later.TryBecomeFirst());
    QTRY_COMPARE(activations.count(), 1);
}

void TestSingleInstance::lockWithoutListenerDoesNotHang() {
    // A first instance that holds the lock but does not answer on the
    // socket (hung, or its socket failed): the lock alone says it runs.
    const QString key = NewKey();
    QLockFile lock(TSingleInstanceGuard::LockFilePath(key));
    QVERIFY(lock.tryLock(0));
    TSingleInstanceGuard second(key);
    QVERIFY(!second.TryBecomeFirst());
    QVERIFY(lock.isLocked());
}

void TestSingleInstance::emptyLockFileIsTakenOver() {
    // An owner that died before writing its lock file (a power cut) leaves
    // one that names nobody; it must not keep the program out for good.
    const QString key = NewKey();
    WriteAll(TSingleInstanceGuard::LockFilePath(key), QByteArray());
    TSingleInstanceGuard first(key);
    QSignalSpy activations(&first, &TSingleInstanceGuard::ActivationRequested);
    QVERIFY(first.TryBecomeFirst());
    TSingleInstanceGuard second(key);
    QVERIFY(!second.TryBecomeFirst());
    QTRY_COMPARE(activations.count(), 1);
}

void TestSingleInstance::secondProcessActivatesFirstAndExitsZero() {
    const QString key = NewKey();
    TSingleInstanceGuard first(key);
    QSignalSpy activations(&first, &TSingleInstanceGuard::ActivationRequested);
    QVERIFY(first.TryBecomeFirst());

    QProcess probe;
    probe.start(PJ_SINGLEINSTANCE_PROBE_PATH, {key});
    // A generous bound only so that a hang fails the test instead of the run.
    QVERIFY2(probe.waitForFinished(30000), qPrintable(probe.errorString()));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("second"));
    QTRY_COMPARE(activations.count(), 1);

    // With the key free the probe is the first instance itself.
    QProcess alone;
    alone.start(PJ_SINGLEINSTANCE_PROBE_PATH, {NewKey()});
    QVERIFY(alone.waitForFinished(30000));
    QCOMPARE(alone.exitCode(), 3);
}

void TestSingleInstance::crashedInstanceDoesNotBlock() {
    const QString key = NewKey();
    QProcess holder;
    holder.start(PJ_SINGLEINSTANCE_PROBE_PATH, {key, "--hold"});
    QVERIFY2(holder.waitForStarted(30000), qPrintable(holder.errorString()));
    QByteArray output;
    // Collects rather than reads once: QTRY evaluates the condition once more
    // after it held.
    QTRY_VERIFY_WITH_TIMEOUT((output += holder.readAllStandardOutput()).contains("first"), 30000);
    {
        // A running first instance in another process keeps us out.
        TSingleInstanceGuard blocked(key);
        QVERIFY(!blocked.TryBecomeFirst());
    }

    holder.kill();
    QVERIFY(holder.waitForFinished(30000));
    QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
    // The crash left its lock file (and on Unix its socket file) behind.
    QVERIFY(QFileInfo::exists(TSingleInstanceGuard::LockFilePath(key)));
#ifdef Q_OS_UNIX
    QVERIFY(QFileInfo::exists(SocketFilePath(key)));
#endif

    TSingleInstanceGuard next(key);
    QSignalSpy activations(&next, &TSingleInstanceGuard::ActivationRequested);
    QVERIFY(next.TryBecomeFirst());
    TSingleInstanceGuard later(key);
    QVERIFY(!later.TryBecomeFirst());
    QTRY_COMPARE(activations.count(), 1);
}

#ifdef Q_OS_UNIX
void TestSingleInstance::leftoverSocketFileDoesNotBlock() {
    const QString key = NewKey();
    QVERIFY(LeaveSocketFile(key));
    TSingleInstanceGuard first(key);
    QSignalSpy activations(&first, &TSingleInstanceGuard::ActivationRequested);
    QVERIFY(first.TryBecomeFirst());
    TSingleInstanceGuard second(key);
    QVERIFY(!second.TryBecomeFirst());
    QTRY_COMPARE(activations.count(), 1);
}

void TestSingleInstance::noUsableTempFolderRunsUnguarded() {
    // Without a lock file nobody can tell whether another copy runs; the
    // program must start rather than quietly exit every time.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TScopedEnv noRuntime("XDG_RUNTIME_DIR", QByteArray());
    const TScopedEnv tmp("TMPDIR", QFile::encodeName(dir.filePath("missing")));
    const QString key = NewKey();
    TSingleInstanceGuard guard(key);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("single-instance"));
    QVERIFY(guard.TryBecomeFirst());
    // Qt's temp path is then empty: nothing may land in the current folder.
    QVERIFY(!QFileInfo::exists(key + ".lock"));
}

void TestSingleInstance::stateLivesInPrivateFolder_data() {
    QTest::addColumn<QString>("runtime");  // "folder", "none" or "file"
    QTest::addColumn<int>("premade");      // mode of a folder already there, -1 none
    QTest::newRow("runtime folder") << "folder" << -1;
    QTest::newRow("temp folder without a runtime folder") << "none" << -1;
    QTest::newRow("temp folder when the runtime folder is a file") << "file" << -1;
    QTest::newRow("own folder open to all is made private") << "folder" << 0777;
    QTest::newRow("own temp folder readable by all is made private") << "none" << 0755;
}

void TestSingleInstance::stateLivesInPrivateFolder() {
    QFETCH(QString, runtime);
    QFETCH(int, premade);
    QTemporaryDir runtimeDir;
    QTemporaryDir tmp;
    QVERIFY(runtimeDir.isValid() && tmp.isValid());
    const QString runtimeFile = runtimeDir.filePath("file");
    WriteAll(runtimeFile, "x");
    const TScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime == u"none" ? QByteArray()
                                                   : runtime == u"file"
                                                       ? QFile::encodeName(runtimeFile)
                                                       : QFile::encodeName(runtimeDir.path()));
    const TScopedEnv tmpEnv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString folder = runtime == u"folder"
                               ? runtimeDir.filePath("pjconfig")
                               : tmp.filePath(QStringLiteral("pjconfig-%1").arg(::getuid()));
    QCOMPARE(TSingleInstanceGuard::StateFolder(), folder);
    if (premade >= 0) {
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(premade)) == 0);
    }

    const QString key = NewKey();
    TSingleInstanceGuard first(key);
    QSignalSpy activations(&first, &TSingleInstanceGuard::ActivationRequested);
    QVERIFY(first.TryBecomeFirst());
    QCOMPARE(QFileInfo(TSingleInstanceGuard::LockFilePath(key)).path(), folder);
    QCOMPARE(QFileInfo(TSingleInstanceGuard::ServerName(key)).path(), folder);
    QCOMPARE(ModeOf(folder), 0700);
    QCOMPARE(ModeOf(TSingleInstanceGuard::LockFilePath(key)), 0600);
    QVERIFY(QFileInfo::exists(TSingleInstanceGuard::ServerName(key)));

    TSingleInstanceGuard second(key);
    QVERIFY(!second.TryBecomeFirst());
    QVERIFY(second.FirstNotified());
    QTRY_COMPARE(activations.count(), 1);
}

void TestSingleInstance::untrustedStateIsNeverUsed_data() {
    QTest::addColumn<QString>("squat");
    QTest::addColumn<bool>("needsRoot");
    QTest::newRow("folder is a symlink") << "folder symlink" << false;
    QTest::newRow("folder is a file") << "folder file" << false;
    QTest::newRow("lock is a symlink") << "lock symlink" << false;
    QTest::newRow("socket is a plain file") << "socket file" << false;
    QTest::newRow("folder of another user") << "folder other" << true;
    QTest::newRow("lock of another user") << "lock other" << true;
    QTest::newRow("socket of another user") << "socket other" << true;
}

void TestSingleInstance::untrustedStateIsNeverUsed() {
    // What another user (or a mistake) left must neither keep the program
    // out nor receive its activation: the program starts, says why it runs
    // unguarded, and leaves the thing as it found it.
    QFETCH(QString, squat);
    QFETCH(bool, needsRoot);
    if (needsRoot && ::geteuid() != 0) {
        QSKIP("standing in for another user's file needs chown, so root");
    }
    QTemporaryDir runtimeDir;
    QTemporaryDir elsewhere;
    QVERIFY(runtimeDir.isValid() && elsewhere.isValid());
    const TScopedEnv runtimeEnv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    const QString key = NewKey();
    const QString folder = TSingleInstanceGuard::StateFolder();
    const QString lock = TSingleInstanceGuard::LockFilePath(key);
    const QString socket = TSingleInstanceGuard::ServerName(key);
    if (!squat.startsWith(u"folder")) {
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
    }

    QString squatted;
    QLocalServer listener;  // another user's, for "socket other"
    if (squat == u"folder symlink") {
        squatted = folder;
        QVERIFY(QFile::link(elsewhere.path(), folder));
    } else if (squat == u"folder file") {
        squatted = folder;
        WriteAll(folder, "x");
    } else if (squat == u"folder other") {
        squatted = folder;
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chown(QFile::encodeName(folder).constData(), kOtherUid, kOtherUid) == 0);
    } else if (squat == u"lock symlink") {
        squatted = lock;
        WriteAll(elsewhere.filePath("target"), "1\npjconfig\nhost\n");
        QVERIFY(QFile::link(elsewhere.filePath("target"), lock));
    } else if (squat == u"lock other") {
        // Names a live process (pid 1): taken at its word, it keeps us out.
        squatted = lock;
        WriteAll(lock, "1\npjconfig\nhost\n");
        QVERIFY(::chown(QFile::encodeName(lock).constData(), kOtherUid, kOtherUid) == 0);
    } else if (squat == u"socket file") {
        squatted = socket;
        WriteAll(socket, "");
    } else if (squat == u"socket other") {
        squatted = socket;
        QVERIFY(listener.listen(socket));
        QVERIFY(::chown(QFile::encodeName(socket).constData(), kOtherUid, kOtherUid) == 0);
    }
    const QString before = Describe(squatted);

    const QRegularExpression skipped(QStringLiteral("without the single-instance check: .*") +
                                     QRegularExpression::escape(QFileInfo(squatted).fileName()));
    QTest::ignoreMessage(QtWarningMsg, skipped);
    TSingleInstanceGuard first(key);
    QVERIFY(first.TryBecomeFirst());
    QTest::ignoreMessage(QtWarningMsg, skipped);
    TSingleInstanceGuard second(key);
    QVERIFY(second.TryBecomeFirst());

    QTest::qWait(100);
    QVERIFY(!listener.hasPendingConnections());
    QCOMPARE(Describe(squatted), before);
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             squat == u"lock symlink" ? QStringList{"target"} : QStringList());
}
#endif

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
