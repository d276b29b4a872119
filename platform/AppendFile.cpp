#include "AppendFile.h"

#include "FileReplace.h"
#include "PrivateFolder.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

QString PrivateFolderRefusal(const QString& a_Folder) {
    // The settings folder's own rule: the user's alone, nobody else may write.
    const TPrivateFolderCheck check = CheckPrivateFolder(a_Folder, QString());
    if (check.What != TPrivateFolderCheck::TWhat::None) {
        return check.Reason;
    }
    return QFileInfo(a_Folder).isDir() ? QString() : QStringLiteral("フォルダーではありません");
}

#ifdef Q_OS_UNIX
namespace {
// After a failed append that began at a_Start: cuts the file back to
// a_Start when all it holds from there is the start of a_Bytes, our own
// piece. Anything else (another program's line after ours) stays.
void TakeBackPiece(int a_Fd, qint64 a_Start, const QByteArray& a_Bytes) {
    struct stat now {};
    if (::fstat(a_Fd, &now) != 0 || now.st_size <= a_Start ||
        now.st_size - a_Start > a_Bytes.size()) {
        return;
    }
    QByteArray piece(qsizetype(now.st_size - a_Start), Qt::Uninitialized);
    if (::pread(a_Fd, piece.data(), size_t(piece.size()), off_t(a_Start)) != piece.size() ||
        !a_Bytes.startsWith(piece)) {
        return;
    }
    // At best: the append has failed, and says so, either way.
    if (::ftruncate(a_Fd, off_t(a_Start)) == 0) {
        ::fsync(a_Fd);
    }
}
}  // namespace
#endif

void IgnoreFileSizeSignal() {
#ifdef Q_OS_UNIX
    ::signal(SIGXFSZ, SIG_IGN);
#endif
}

QString AppendLineToFile(const QString& a_Path, const QByteArray& a_Line) {
    // Looked at before opening: opening a FIFO would block, a device toggle
    // its lines.
    const TPathInfo info = LookAtPath(a_Path);
    if (!info.Error.isEmpty()) {
        return info.Error;
    }
    if (info.Kind != TPathKind::Missing && info.Kind != TPathKind::Regular) {
        return NotRegularReason(info.Kind);
    }
    // Unbuffered: a write that failed leaves nothing behind to go out at
    // the close, after the piece was taken back.
    QFile file;
#ifdef Q_OS_UNIX
    // A new file is the user's alone from its first moment.
    const int fd = ::open(QFile::encodeName(a_Path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return qt_error_string(errno);
    }
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    // What was opened, not what the path showed a moment before.
    struct stat opened {};
    if (::fstat(file.handle(), &opened) != 0) {
        return qt_error_string(errno);
    }
    if (!S_ISREG(opened.st_mode)) {
        return NotRegularReason(PathInfoOf(opened).Kind);
    }
    // Only the user's own files are read back (FileRead.h): a line added to
    // another's would be lost.
    if (opened.st_uid != ::geteuid()) {
        return ForeignOwnerReason(opened.st_uid);
    }
#else
    file.setFileName(a_Path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        return file.errorString();
    }
#endif
    QByteArray bytes;
    const qint64 size = file.size();
    if (size > 0) {
        char last = 0;
        if (!file.seek(size - 1) || file.read(&last, 1) != 1) {
            return file.errorString();
        }
        if (last != '\n') {
            bytes += '\n';
        }
    }
    bytes += a_Line;
    const QString reason = WriteAllAndSync(file, bytes);
#ifdef Q_OS_UNIX
    if (!reason.isEmpty()) {
        TakeBackPiece(file.handle(), size, bytes);
    }
#endif
    return reason;
}
