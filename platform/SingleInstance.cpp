#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// A second instance waits at most this long for the first one to take its
// message: a first instance that hangs must not hang the second as well.
constexpr int kNotifyTimeoutMs = 1000;
constexpr char kActivateMessage[] = "activate\n";

}  // namespace

TSingleInstanceGuard::TSingleInstanceGuard(const QString& a_Key, QObject* a_Parent)
    : QObject(a_Parent), f_Key(a_Key), f_Lock(LockFilePath(a_Key)) {
    // Only a dead owner makes the lock stale: an instance may run for days.
    f_Lock.setStaleLockTime(0);
}

TSingleInstanceGuard::~TSingleInstanceGuard() {
    // The socket goes first: closing it removes the socket file, which once
    // the lock is free may already belong to the next first instance.
    delete f_Server;
    f_Server = nullptr;
    f_Lock.unlock();
}

QString TSingleInstanceGuard::DefaultKey() {
#ifdef Q_OS_WIN
    return QStringLiteral("pjconfig-") + qEnvironmentVariable("USERNAME");
#else
    return QStringLiteral("pjconfig-") + QString::number(::getuid());
#endif
}

// The suffixes keep the names apart from anything else under the temp folder
// that is named after the program and the user.
QString TSingleInstanceGuard::LockFilePath(const QString& a_Key) {
    return QDir(QDir::tempPath()).filePath(a_Key + QStringLiteral(".lock"));
}

QString TSingleInstanceGuard::ServerName(const QString& a_Key) {
    return a_Key + QStringLiteral(".socket");
}

bool TSingleInstanceGuard::TryBecomeFirst() {
    if (f_Lock.isLocked()) {
        return true;
    }
    if (QDir::isRelativePath(f_Lock.fileName())) {
        // QDir::tempPath() is empty when TMPDIR names no folder; the lock
        // would then land wherever the program was started from.
        qWarning("No temp folder; running without the single-instance check");
        return true;
    }
    if (!TryLock()) {
        if (f_Lock.error() == QLockFile::LockFailedError) {
            NotifyFirst();
            return false;
        }
        qWarning("Cannot create %s; running without the single-instance check",
                 qPrintable(QDir::toNativeSeparators(f_Lock.fileName())));
        return true;
    }
    // The lock is ours, so a socket file still there was left by a crash.
    QLocalServer::removeServer(ServerName(f_Key));
    f_Server = new QLocalServer(this);
    f_Server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(f_Server, &QLocalServer::newConnection, this, &TSingleInstanceGuard::OnNewConnection);
    if (!f_Server->listen(ServerName(f_Key))) {
        // Still the first: later copies exit, they just cannot bring us up.
        qWarning("Cannot listen on %s: %s", qPrintable(ServerName(f_Key)),
                 qPrintable(f_Server->errorString()));
    }
    return true;
}

bool TSingleInstanceGuard::TryLock() {
    if (f_Lock.tryLock(0)) {
        return true;
    }
    if (f_Lock.error() != QLockFile::LockFailedError ||
        f_Lock.getLockInfo(nullptr, nullptr, nullptr)) {
        return false;
    }
    // A lock file without an owner in it: either it is being written this
    // very moment, or its owner died before writing it (power cut), which
    // the stale check cannot see. A live owner has written it by the time we
    // look again, and it keeps the file from removal while it holds it.
    QThread::msleep(100);
    if (f_Lock.getLockInfo(nullptr, nullptr, nullptr) || !f_Lock.removeStaleLockFile()) {
        return false;
    }
    return f_Lock.tryLock(0);
}

void TSingleInstanceGuard::NotifyFirst() const {
    const QDeadlineTimer deadline(kNotifyTimeoutMs);
    QLocalSocket socket;
    socket.connectToServer(ServerName(f_Key));
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        return;
    }
    socket.write(kActivateMessage);
    socket.waitForBytesWritten(int(deadline.remainingTime()));
    socket.disconnectFromServer();
}

void TSingleInstanceGuard::OnNewConnection() {
    while (QLocalSocket* socket = f_Server->nextPendingConnection()) {
        // The connection is the request; what it says is not needed.
        connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->state() == QLocalSocket::UnconnectedState) {
            socket->deleteLater();
        }
        emit ActivationRequested();
    }
}
