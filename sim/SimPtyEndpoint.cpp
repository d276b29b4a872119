/*
 * Opens a pseudo-terminal, points a symlink at its slave side and carries bytes between the master
 * side and the attached simulator. What the PC writes arrives through the read notifier and goes
 * to the simulator; what the simulator emits is queued in f_Pending and written as far as the pty
 * takes it, the write notifier sending the rest. Start, HangUp, Fail and the destructor go through
 * CloseLine, which resets descriptors, notifiers and queue together. The link has a life of its
 * own: it outlasts a hang-up, so that the next Start can serve a new pty under the same path.
 */
#include "SimPtyEndpoint.h"

#ifdef Q_OS_UNIX

#include "SimFarEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#if __has_include(<pty.h>)
#include <pty.h>
#elif __has_include(<util.h>)
#include <util.h>
#else
#include <libutil.h>
#endif

namespace {

QString DefaultLinkPath() {
    // Several endpoints in one test process need distinct names.
    static std::atomic<int> s_Count{0};
    const int l_N = s_Count++;
    // In process 4711 the first call gives pjconfig-devsim-4711, the second
    // pjconfig-devsim-4711-1.
    QString l_Name = QStringLiteral("pjconfig-devsim-%1").arg(QCoreApplication::applicationPid());
    if (l_N > 0) {
        l_Name += QStringLiteral("-%1").arg(l_N);
    }
    return QDir(QDir::tempPath()).filePath(l_Name);
}

bool MakeRaw(int a_Fd) {
    termios l_Tio{};
    if (::tcgetattr(a_Fd, &l_Tio) != 0) {
        return false;
    }
    ::cfmakeraw(&l_Tio);
    return ::tcsetattr(a_Fd, TCSANOW, &l_Tio) == 0;
}

}  // namespace

TSimPtyEndpoint::TSimPtyEndpoint(TSimFarEnd* a_Simulator, QObject* a_Parent) : QObject(a_Parent) {
    AttachSimulator(a_Simulator);
}

TSimPtyEndpoint::~TSimPtyEndpoint() {
    AttachSimulator(nullptr);  // its speed source points here
    CloseLine();
    RemoveLink();
}

void TSimPtyEndpoint::AttachSimulator(TSimFarEnd* a_Simulator) {
    // The old simulator may live on, so it has to lose both its connections and the speed source,
    // which captures this endpoint.
    if (f_Simulator) {
        disconnect(f_Simulator, nullptr, this, nullptr);
        f_Simulator->SetPcSpeedSource({});
    }
    f_Simulator = a_Simulator;
    if (f_Simulator) {
        connect(f_Simulator, &TSimFarEnd::BytesToPc, this, &TSimPtyEndpoint::DoProcess_Write);
        connect(f_Simulator, &TSimFarEnd::HangUpRequested, this, &TSimPtyEndpoint::HangUp);
        connect(f_Simulator, &QObject::destroyed, this, [this] { f_Simulator = nullptr; });
        f_Simulator->SetPcSpeedSource([this] { return PcBitsPerSec(); });
    }
}

int TSimPtyEndpoint::PcBitsPerSec() const {
    termios l_Tio{};
    // Both sides of a pty's slave share one termios, so the rate the PC sets through its own
    // descriptor can be read through f_Slave.
    if (f_Slave < 0 || ::tcgetattr(f_Slave, &l_Tio) != 0) {
        return 0;
    }
    switch (::cfgetospeed(&l_Tio)) {
        case B1200:
            return 1200;
        case B2400:
            return 2400;
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return 0;
    }
}

bool TSimPtyEndpoint::Fail(const char* a_What, const QString& a_Path) {
    // Taken first: the string work and the closing below may overwrite errno.
    const int l_Err = errno;
    f_ErrorString = QString::fromLatin1(a_What);
    if (!a_Path.isEmpty()) {
        f_ErrorString += QLatin1Char(' ') + a_Path;
    }
    f_ErrorString += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(l_Err));
    CloseLine();
    return false;
}

bool TSimPtyEndpoint::Start(const QString& a_LinkPath) {
    CloseLine();
    f_ErrorString.clear();
    const QString l_LinkPath = !a_LinkPath.isEmpty()   ? a_LinkPath
                               : !f_LinkPath.isEmpty() ? f_LinkPath
                                                       : DefaultLinkPath();
    // Has to come before openpty's name replaces f_SlavePath: RemoveLink deletes the old link only
    // if it still points at the old slave path. With an unchanged path the link stays and is
    // replaced by the rename below.
    if (l_LinkPath != f_LinkPath) {
        RemoveLink();
    }

    char l_Name[PATH_MAX] = {};
    if (::openpty(&f_Master, &f_Slave, l_Name, nullptr, nullptr) != 0) {
        f_Master = f_Slave = -1;
        return Fail("openpty");
    }
    f_SlavePath = QString::fromLocal8Bit(l_Name);
    // No echo, no line editing, no CR/LF translation: the protocol is binary
    // as far as the line is concerned.
    if (!MakeRaw(f_Slave) || !MakeRaw(f_Master)) {
        return Fail("raw mode");
    }
    // DoProcess_Read reads until EAGAIN; on a blocking master its last read would stop the event
    // loop.
    const int l_Flags = ::fcntl(f_Master, F_GETFL);
    if (l_Flags < 0 || ::fcntl(f_Master, F_SETFL, l_Flags | O_NONBLOCK) != 0) {
        return Fail("O_NONBLOCK");
    }
    ::fcntl(f_Master, F_SETFD, FD_CLOEXEC);
    ::fcntl(f_Slave, F_SETFD, FD_CLOEXEC);

    // Replace a stale link of an earlier run atomically, but never a real file.
    const QByteArray l_Link = QFile::encodeName(l_LinkPath);
    struct stat l_St {};
    // lstat looks at the link itself, so a stale link whose pty is gone is still seen as a link.
    if (::lstat(l_Link.constData(), &l_St) == 0 && !S_ISLNK(l_St.st_mode)) {
        errno = EEXIST;
        return Fail("link path", l_LinkPath);
    }
    const QByteArray l_Tmp = l_Link + ".new";
    ::unlink(l_Tmp.constData());
    if (::symlink(l_Name, l_Tmp.constData()) != 0) {
        return Fail("symlink", l_LinkPath);
    }
    if (::rename(l_Tmp.constData(), l_Link.constData()) != 0) {
        // Keeps the error of rename for Fail, as unlink may set another.
        const int l_Err = errno;
        ::unlink(l_Tmp.constData());
        errno = l_Err;
        return Fail("rename", l_LinkPath);
    }
    f_LinkPath = l_LinkPath;
    f_OwnsLink = true;

    f_ReadNotifier = new QSocketNotifier(f_Master, QSocketNotifier::Read, this);
    connect(f_ReadNotifier, &QSocketNotifier::activated, this, &TSimPtyEndpoint::DoProcess_Read);
    f_WriteNotifier = new QSocketNotifier(f_Master, QSocketNotifier::Write, this);
    // A master with room in its buffer counts as writable, so this notifier would fire without
    // end. It is on only while bytes are pending.
    f_WriteNotifier->setEnabled(false);
    connect(f_WriteNotifier, &QSocketNotifier::activated, this,
            &TSimPtyEndpoint::DoProcess_WritePending);
    if (f_Simulator) {
        f_Simulator->ClearHangUp();
    }
    return true;
}

void TSimPtyEndpoint::HangUp() {
    if (f_Master < 0) {
        return;
    }
    CloseLine();
    emit HungUp();
}

void TSimPtyEndpoint::DoProcess_Read() {
    char l_Buf[4096];
    while (f_Master >= 0) {
        const ssize_t l_N = ::read(f_Master, l_Buf, sizeof l_Buf);
        if (l_N > 0) {
            // May hang up the line, which closes f_Master.
            if (f_Simulator) {
                f_Simulator->ReceiveBytes(QByteArray(l_Buf, static_cast<qsizetype>(l_N)));
            }
            continue;
        }
        if (l_N < 0 && errno == EINTR) {
            continue;
        }
        if (l_N < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        // EIO cannot happen while f_Slave is open; stop listening rather than
        // spin on a notifier that stays readable.
        f_ReadNotifier->setEnabled(false);
        return;
    }
}

void TSimPtyEndpoint::DoProcess_Write(const QByteArray& a_Bytes) {
    if (f_Master < 0) {
        return;
    }
    // New bytes queue behind those still waiting, which keeps the order of the answers.
    f_Pending += a_Bytes;
    DoProcess_WritePending();
}

void TSimPtyEndpoint::DoProcess_WritePending() {
    while (f_Master >= 0 && !f_Pending.isEmpty()) {
        const ssize_t l_N = ::write(f_Master, f_Pending.constData(), f_Pending.size());
        if (l_N > 0) {
            f_Pending.remove(0, l_N);
            continue;
        }
        if (l_N < 0 && errno == EINTR) {
            continue;
        }
        // After a lasting error the queue is dropped; kept, it would leave the notifier on and the
        // write failing again and again.
        if (l_N < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            f_Pending.clear();
        }
        break;
    }
    if (f_WriteNotifier) {
        // If write takes 60 of 100 bytes and then reports EAGAIN, 40 stay queued and the notifier
        // goes on; once they are out it goes off.
        f_WriteNotifier->setEnabled(!f_Pending.isEmpty());
    }
}

// Works on a line that is half open or already closed, since each descriptor and notifier is
// checked first. It leaves the link alone and emits nothing; HungUp comes from HangUp.
void TSimPtyEndpoint::CloseLine() {
    // The notifiers may be the sender that brought us here: delete them later.
    for (QSocketNotifier* l_Notifier : {f_ReadNotifier, f_WriteNotifier}) {
        if (l_Notifier) {
            l_Notifier->setEnabled(false);
            l_Notifier->deleteLater();
        }
    }
    f_ReadNotifier = f_WriteNotifier = nullptr;
    f_Pending.clear();
    if (f_Master >= 0) {
        ::close(f_Master);
        f_Master = -1;
    }
    if (f_Slave >= 0) {
        ::close(f_Slave);
        f_Slave = -1;
    }
}

void TSimPtyEndpoint::RemoveLink() {
    if (!f_OwnsLink) {
        return;
    }
    f_OwnsLink = false;
    // Leave the path alone if someone else has taken it over since.
    const QByteArray l_Link = QFile::encodeName(f_LinkPath);
    char l_Target[PATH_MAX] = {};
    // readlink writes no terminating zero, so the length it returns bounds the text compared
    // below.
    const ssize_t l_N = ::readlink(l_Link.constData(), l_Target, sizeof l_Target - 1);
    if (l_N > 0 && QString::fromLocal8Bit(l_Target, l_N) == f_SlavePath) {
        ::unlink(l_Link.constData());
    }
}

#endif  // Q_OS_UNIX
