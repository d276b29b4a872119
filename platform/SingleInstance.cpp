#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include "Foreground.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

// A second instance waits at most this long for the first one to take its
// message: a first instance that hangs must not hang the second as well.
constexpr int kNotifyTimeoutMs = 1000;
constexpr char kActivateMessage[] = "activate\n";

#ifdef Q_OS_UNIX
QString SystemError(int a_Errno) {
    return QString::fromLocal8Bit(std::strerror(a_Errno));
}

// Makes a_Path this user's private folder: created mode 700 when missing;
// when it exists it must be a real folder (not a symlink) owned by us, and
// any other mode is set back to 700. Why not, or an empty text.
QString MakePrivateFolder(const QString& a_Path) {
    const QByteArray path = QFile::encodeName(a_Path);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        return QStringLiteral("cannot create %1: %2").arg(a_Path, SystemError(errno));
    }
    // Opened without following a symlink, then checked and fixed through the
    // descriptor: what is checked is what is used.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR) {
            return QStringLiteral("%1 is not a folder (a symlink or a file)").arg(a_Path);
        }
        return QStringLiteral("cannot open %1: %2").arg(a_Path, SystemError(error));
    }
    struct stat st {};
    QString why;
    if (::fstat(fd, &st) != 0) {
        why = QStringLiteral("cannot examine %1: %2").arg(a_Path, SystemError(errno));
    } else if (st.st_uid != ::geteuid()) {
        why = QStringLiteral("%1 belongs to another user (uid %2)").arg(a_Path).arg(st.st_uid);
    } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        why = QStringLiteral("cannot make %1 private: %2").arg(a_Path, SystemError(errno));
    }
    ::close(fd);
    return why;
}

// Why a_Path, when it exists, is not ours to use: a symlink, another kind of
// file than a_Type, or another user's. Empty when it is missing or ours.
QString ForeignFileReason(const QString& a_Path, mode_t a_Type) {
    struct stat st {};
    if (::lstat(QFile::encodeName(a_Path).constData(), &st) != 0) {
        return errno == ENOENT
                   ? QString()
                   : QStringLiteral("cannot examine %1: %2").arg(a_Path, SystemError(errno));
    }
    if (S_ISLNK(st.st_mode)) {
        return QStringLiteral("%1 is a symlink").arg(a_Path);
    }
    if ((st.st_mode & S_IFMT) != a_Type) {
        return QStringLiteral("%1 is not a %2").arg(a_Path, a_Type == S_IFSOCK ? "socket" : "file");
    }
    if (st.st_uid != ::geteuid()) {
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(a_Path).arg(st.st_uid);
    }
    return {};
}
#endif

void WarnSkipped(const QString& a_Why) {
    qWarning("Running without the single-instance check: %s", qPrintable(a_Why));
}

}  // namespace

TSingleInstanceGuard::TSingleInstanceGuard(const QString& a_Key, QObject* a_Parent)
    : QObject(a_Parent),
      f_Key(a_Key),
      f_Folder(StateFolder()),
      f_ServerName(ServerNameIn(f_Folder, a_Key)),
      f_Lock(LockFileIn(f_Folder, a_Key)) {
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
    // Per logon session: a user on a terminal server or after a fast user
    // switch never meets another session's copy, whoever runs it. The
    // server only lets this user connect (UserAccessOption).
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    return QStringLiteral("pjconfig-%1-%2").arg(qEnvironmentVariable("USERNAME")).arg(session);
#else
    return QStringLiteral("pjconfig-") + QString::number(::getuid());
#endif
}

QString TSingleInstanceGuard::StateFolder() {
#ifdef Q_OS_UNIX
    // A runtime folder that is not ours (or no folder at all) is passed over,
    // as scripts/run.sh does.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) &&
        ::stat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid()) {
        return QDir(runtime).filePath(QStringLiteral("pjconfig"));
    }
    const QString temp = QDir::tempPath();
    // QDir::tempPath() is empty when TMPDIR names no folder.
    return temp.isEmpty() ? QString()
                          : QDir(temp).filePath(QStringLiteral("pjconfig-%1").arg(::getuid()));
#else
    return QDir::tempPath();
#endif
}

QString TSingleInstanceGuard::LockFilePath(const QString& a_Key) {
    return LockFileIn(StateFolder(), a_Key);
}

QString TSingleInstanceGuard::ServerName(const QString& a_Key) {
    return ServerNameIn(StateFolder(), a_Key);
}

// The suffixes keep the lock and the socket of one key apart.
QString TSingleInstanceGuard::LockFileIn(const QString& a_Folder, const QString& a_Key) {
    return a_Folder.isEmpty() ? QString()
                              : QDir(a_Folder).filePath(a_Key + QStringLiteral(".lock"));
}

QString TSingleInstanceGuard::ServerNameIn(const QString& a_Folder, const QString& a_Key) {
#ifdef Q_OS_UNIX
    // A full path: the socket file lives in the private folder too.
    return a_Folder.isEmpty() ? QString()
                              : QDir(a_Folder).filePath(a_Key + QStringLiteral(".socket"));
#else
    Q_UNUSED(a_Folder)
    return a_Key + QStringLiteral(".socket");
#endif
}

QString TSingleInstanceGuard::UntrustedStateReason() const {
#ifdef Q_OS_UNIX
    QString why = MakePrivateFolder(f_Folder);
    if (why.isEmpty()) {
        why = ForeignFileReason(f_Lock.fileName(), S_IFREG);
    }
    if (why.isEmpty()) {
        why = ForeignFileReason(f_ServerName, S_IFSOCK);
    }
    return why;
#else
    return {};
#endif
}

bool TSingleInstanceGuard::TryBecomeFirst() {
    if (f_Lock.isLocked()) {
        return true;
    }
    f_FirstNotified = false;
    if (f_Folder.isEmpty() || QDir::isRelativePath(f_Lock.fileName())) {
        // Without a folder the lock would land wherever the program was
        // started from.
        WarnSkipped(QStringLiteral("no temp folder"));
        return true;
    }
    // Another user must neither keep us out with a lock of theirs nor get
    // our activation through a socket of theirs.
    const QString untrusted = UntrustedStateReason();
    if (!untrusted.isEmpty()) {
        WarnSkipped(untrusted);
        return true;
    }
    if (!TryLock()) {
        if (f_Lock.error() == QLockFile::LockFailedError) {
            f_FirstNotified = NotifyFirst();
            return false;
        }
        WarnSkipped(
            QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(f_Lock.fileName())));
        return true;
    }
    // Only this user reads it; the folder keeps everyone else out anyway.
    QFile::setPermissions(f_Lock.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    // The lock is ours, so a socket file still there was left by a crash.
    QLocalServer::removeServer(f_ServerName);
    f_Server = new QLocalServer(this);
    f_Server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(f_Server, &QLocalServer::newConnection, this, &TSingleInstanceGuard::OnNewConnection);
    if (!f_Server->listen(f_ServerName)) {
        // Still the first: later copies exit, they just cannot bring us up.
        qWarning("Cannot listen on %s: %s", qPrintable(f_ServerName),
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

bool TSingleInstanceGuard::NotifyFirst() const {
    const QDeadlineTimer deadline(kNotifyTimeoutMs);
    // The first copy may only come to the front if we let it.
    AllowOthersToTakeForeground();
    QLocalSocket socket;
    socket.connectToServer(f_ServerName);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        return false;
    }
    // The connection is the request.
    socket.write(kActivateMessage);
    socket.waitForBytesWritten(int(deadline.remainingTime()));
    socket.disconnectFromServer();
    return true;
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
