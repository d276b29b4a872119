#include "SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

#include "TestFiles.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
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

#ifdef Q_OS_UNIX
QString SocketFilePath(const QString& a_Key) {
    return QDir(QDir::tempPath()).filePath(TSingleInstanceGuard::ServerName(a_Key));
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
#endif

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
  private slots:
    void secondGuardActivatesFirst();
    void keyIsFreeAgainAfterFirstEnds();
    void lockWithoutListenerDoesNotHang();
    void emptyLockFileIsTakenOver();
    void secondProcessActivatesFirstAndExitsZero();
    void crashedInstanceDoesNotBlock();
#ifdef Q_OS_UNIX
    void leftoverSocketFileDoesNotBlock();
    void noUsableTempFolderRunsUnguarded();
#endif
};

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
    const QByteArray old = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", old); });
    qputenv("TMPDIR", QFile::encodeName(dir.filePath("missing")));
    const QString key = NewKey();
    TSingleInstanceGuard guard(key);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("single-instance"));
    QVERIFY(guard.TryBecomeFirst());
    // Qt's temp path is then empty: nothing may land in the current folder.
    QVERIFY(!QFileInfo::exists(key + ".lock"));
}
#endif

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
