#include "TextFileSave.h"

#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

QString WriteAllAndSync(QFileDevice& a_File, const QByteArray& a_Bytes) {
    errno = 0;
    if (a_File.write(a_Bytes) != a_Bytes.size() || !a_File.flush()) {
        return errno != 0 ? qt_error_string(errno) : a_File.errorString();
    }
#ifdef Q_OS_UNIX
    if (::fsync(a_File.handle()) != 0) {
        return qt_error_string(errno);
    }
#endif
    return {};
}

QString SaveTextFile(const QString& a_Path, const QString& a_Text) {
    QSaveFile file(a_Path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    const QString reason = WriteAllAndSync(file, a_Text.toUtf8());
    if (!reason.isEmpty()) {
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}
