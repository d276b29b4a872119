/*
 * Reads a whole file into memory within a size limit and refuses what is no regular file. The path
 * is looked at first, so that a folder, device or FIFO found there is turned away unopened. On
 * Unix the opened descriptor then goes through the same Refusal, plus the owner check, because the
 * path may have changed in between, and the read loop keeps its own count against the limit.
 * Elsewhere QFile is asked for one byte past the limit, which shows a file that is too large. A
 * refusal leaves the bytes empty.
 */
#include "FileRead.h"

#include "FileReplace.h"
#include "PrivateFolder.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// Why what a look found is no file to read; empty when it is one.
QString Refusal(const TPathInfo& a_Info, qint64 a_MaxSize) {
    // Tested before the kind: a failed look comes with the kind Other, and the system's own reason
    // says more than the general one for that kind.
    if (!a_Info.Error.isEmpty()) {
        return a_Info.Error;
    }
    if (a_Info.Kind != TPathKind::Regular) {
        return NotRegularReason(a_Info.Kind);
    }
    if (a_Info.Size > a_MaxSize) {
        return TooLargeFileReason(a_MaxSize);
    }
    return {};
}

// What stands at a_Path before it is opened: Missing, Refused (why in
// a_Reason), or Read for a file to go on with.
TFileReadResult LookBeforeOpen(const QString& a_Path, qint64 a_MaxSize, QString& a_Reason) {
    const TPathInfo look = LookAtPath(a_Path);
    if (look.Kind == TPathKind::Missing) {
        return TFileReadResult::Missing;
    }
    a_Reason = Refusal(look, a_MaxSize);
    return a_Reason.isEmpty() ? TFileReadResult::Read : TFileReadResult::Refused;
}

#ifdef Q_OS_UNIX

// Closes the descriptor however the reader returns. Copying is deleted, since two owners would
// close the same number twice.
class TFd {
  public:
    explicit TFd(int a_Fd) : f_Fd(a_Fd) {}
    ~TFd() {
        if (f_Fd >= 0) {
            ::close(f_Fd);
        }
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return f_Fd; }

  private:
    int f_Fd;
};

#endif

}  // namespace

QString TooLargeFileReason(qint64 a_MaxSize) {
    // Whole MiB, rounded down: 16777216 / 1048576 gives 16, while a limit below 1 MiB would show
    // as 0.
    return QStringLiteral("%1 MiB を超える大きさです").arg(a_MaxSize / (1024 * 1024));
}

#ifdef Q_OS_UNIX

TFileReadResult ReadRegularFile(const QString& a_Path, qint64 a_MaxSize, TFileOwner a_Owner,
                                QByteArray& a_Bytes, QString& a_Reason) {
    a_Bytes.clear();
    const TFileReadResult look = LookBeforeOpen(a_Path, a_MaxSize, a_Reason);
    if (look != TFileReadResult::Read) {
        return look;
    }
    // O_NONBLOCK: should a FIFO take the file's place after the look above,
    // the open still returns, and the check below refuses it.
    const TFd fd(::open(QFile::encodeName(a_Path).constData(),
                        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int error = errno;
        // The file went away between the look and the open, which counts as Missing just as if the
        // look had found nothing.
        if (error == ENOENT || error == ENOTDIR) {
            return TFileReadResult::Missing;
        }
        a_Reason = qt_error_string(error);
        return TFileReadResult::Refused;
    }
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0) {
        a_Reason = qt_error_string(errno);
        return TFileReadResult::Refused;
    }
    a_Reason = Refusal(PathInfoOf(opened), a_MaxSize);
    // The owner comes from the open descriptor, so it is that of the file about to be read,
    // whatever the path names by now.
    if (a_Reason.isEmpty() && a_Owner == TFileOwner::User && opened.st_uid != ::geteuid()) {
        a_Reason = ForeignOwnerReason(opened.st_uid);
    }
    if (!a_Reason.isEmpty()) {
        return TFileReadResult::Refused;
    }
    // Refusal has already held st_size to a_MaxSize, so the reservation stays within the limit.
    // The loop still reads to the real end of the file.
    a_Bytes.reserve(static_cast<qsizetype>(opened.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0) {
            const int error = errno;
            if (error == EINTR) {
                continue;
            }
            a_Bytes.clear();
            a_Reason = qt_error_string(error);
            return TFileReadResult::Refused;
        }
        if (got == 0) {
            return TFileReadResult::Read;
        }
        // Checked before appending, so a_Bytes never holds more than a_MaxSize; a file of exactly
        // that size still passes.
        if (a_Bytes.size() + got > a_MaxSize) {
            a_Bytes.clear();
            a_Reason = TooLargeFileReason(a_MaxSize);
            return TFileReadResult::Refused;
        }
        a_Bytes.append(buffer, static_cast<qsizetype>(got));
    }
}

#else

TFileReadResult ReadRegularFile(const QString& a_Path, qint64 a_MaxSize, TFileOwner a_Owner,
                                QByteArray& a_Bytes, QString& a_Reason) {
    Q_UNUSED(a_Owner)  // the access list decides
    a_Bytes.clear();
    const TFileReadResult look = LookBeforeOpen(a_Path, a_MaxSize, a_Reason);
    if (look != TFileReadResult::Read) {
        return look;
    }
    QFile file(a_Path);
    if (!file.open(QIODevice::ReadOnly)) {
        a_Reason = file.errorString();
        return TFileReadResult::Refused;
    }
    // With a limit of 100, a file that has grown to 150 gives 101 bytes here and is refused below.
    a_Bytes = file.read(a_MaxSize + 1);
    if (file.error() != QFileDevice::NoError) {
        a_Bytes.clear();
        a_Reason = file.errorString();
        return TFileReadResult::Refused;
    }
    if (a_Bytes.size() > a_MaxSize) {
        a_Bytes.clear();
        a_Reason = TooLargeFileReason(a_MaxSize);
        return TFileReadResult::Refused;
    }
    return TFileReadResult::Read;
}

#endif
