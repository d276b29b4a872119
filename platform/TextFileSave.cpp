#include "TextFileSave.h"

#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

QString SaveTextFile(const QString& a_Path, const QString& a_Text) {
    const QByteArray bytes = a_Text.toUtf8();
    QSaveFile file(a_Path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    // A short write shows in flush() at the latest, a full disk on some file
    // systems only in fsync(); QSaveFile then says "Unknown error", the
    // system's own reason is what the user needs.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = errno != 0 ? qt_error_string(errno) : file.errorString();
        file.cancelWriting();
        return reason;
    }
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) {
        const QString reason = qt_error_string(errno);
        file.cancelWriting();
        return reason;
    }
#endif
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}
