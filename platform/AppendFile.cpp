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
#endif

QString PrivateFolderRefusal(const QString& a_Folder) {
    // The settings folder's own rule: the user's alone, nobody else may write.
    const TPrivateFolderCheck check = CheckPrivateFolder(a_Folder, QString());
    if (check.What != TPrivateFolderCheck::TWhat::None) {
        return check.Reason;
    }
    return QFileInfo(a_Folder).isDir() ? QString() : QStringLiteral("フォルダーではありません");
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
    QFile file;
#ifdef Q_OS_UNIX
    // A new file is the user's alone from its first moment.
    const int fd = ::open(QFile::encodeName(a_Path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return qt_error_string(errno);
    }
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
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
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) {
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
    return WriteAllAndSync(file, bytes);
}
