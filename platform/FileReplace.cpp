/*
 * Replaces a file's contents in one step: the new bytes go to a QSaveFile temporary, which takes
 * the old file's place only on commit. Before that, ReplaceRegularFile looks at the path, refuses
 * what is no regular file, gives the temporary the old owner, group and mode on Unix, then writes
 * and syncs it; a failure on the way leaves the old file as it was. Failures travel as a reason
 * text that is empty on success. The look at a path and the wording of reasons also serve the file
 * reader.
 */
#include "FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX

// Nothing stands at the path (a missing folder on the way included).
bool IsMissingError(int a_Errno) {
    return a_Errno == ENOENT || a_Errno == ENOTDIR;
}

QString UserText(uid_t a_Uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // The lookup can fail or find no entry for the uid, and then the number alone is shown.
    // pw_name points into buffer, so the name is copied into a QString before returning.
    if (::getpwuid_r(a_Uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        return QStringLiteral("%1 (uid %2)").arg(QString::fromLocal8Bit(found->pw_name)).arg(a_Uid);
    }
    return QStringLiteral("uid %1").arg(a_Uid);
}

QString GroupText(gid_t a_Gid) {
    struct group entry {};
    struct group* found = nullptr;
    char buffer[4096];
    if (::getgrgid_r(a_Gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        return QStringLiteral("%1 (gid %2)").arg(QString::fromLocal8Bit(found->gr_name)).arg(a_Gid);
    }
    return QStringLiteral("gid %1").arg(a_Gid);
}

// Gives the new file (still the temporary) the owner, group and mode of the
// file it replaces, so that a save by root or by a group member leaves the
// file its owner's. Where the system does not allow it, the save goes on and
// a_Note says whose file it now is. Returns the reason of a failure.
QString KeepOwnerAndMode(int a_Fd, const TPathInfo& a_Old, const QString& a_Path, QString& a_Note) {
    struct stat now {};
    if (::fstat(a_Fd, &now) != 0) {
        return qt_error_string(errno);
    }
    const auto oldUid = static_cast<uid_t>(a_Old.Uid);
    const auto oldGid = static_cast<gid_t>(a_Old.Gid);
    // Skipped when owner and group already match, so an ordinary save by the owner needs no right
    // to change them.
    if ((now.st_uid != oldUid || now.st_gid != oldGid) && ::fchown(a_Fd, oldUid, oldGid) != 0) {
        // Kept at once, since the calls below may overwrite errno and the note gives this first
        // cause.
        const int error = errno;
        // The owner is not ours to give away; the group may still be.
        if (now.st_gid != oldGid) {
            // An owner of -1 leaves the owner as it is. The result can be ignored because the
            // fstat below shows which group the file really has, and the note is built from that.
            [[maybe_unused]] const int ignored = ::fchown(a_Fd, static_cast<uid_t>(-1), oldGid);
        }
        if (::fstat(a_Fd, &now) != 0) {
            return qt_error_string(errno);
        }
        a_Note = QStringLiteral(
                     "所有者を元に戻せませんでした: %1 (%2)。所有者は %3、グループは %4 "
                     "になりました（元は %5、%6）。")
                     .arg(DisplayFilePath(a_Path), qt_error_string(error), UserText(now.st_uid),
                          GroupText(now.st_gid), UserText(oldUid), GroupText(oldGid));
    }
    // After fchown, which clears the set-id bits.
    if (::fchmod(a_Fd, static_cast<mode_t>(a_Old.Mode)) != 0) {
        return qt_error_string(errno);
    }
    return {};
}

#endif

}  // namespace

#ifdef Q_OS_UNIX

TPathInfo PathInfoOf(const struct stat& a_Stat) {
    TPathInfo info;
    if (S_ISREG(a_Stat.st_mode)) {
        info.Kind = TPathKind::Regular;
    } else if (S_ISDIR(a_Stat.st_mode)) {
        info.Kind = TPathKind::Folder;
    } else if (S_ISCHR(a_Stat.st_mode) || S_ISBLK(a_Stat.st_mode)) {
        info.Kind = TPathKind::Device;
    } else if (S_ISFIFO(a_Stat.st_mode)) {
        info.Kind = TPathKind::Fifo;
    } else {
        info.Kind = TPathKind::Other;
    }
    info.Size = static_cast<qint64>(a_Stat.st_size);
    info.Uid = a_Stat.st_uid;
    info.Gid = a_Stat.st_gid;
    // The permission bits with set-uid, set-gid and sticky, without the file type: 0100644 becomes
    // 0644, which fchmod can take as it is.
    info.Mode = a_Stat.st_mode & 07777;
    return info;
}

TPathInfo LookAtPath(const QString& a_Path) {
    const QByteArray native = QFile::encodeName(a_Path);
    struct stat status {};
    // lstat does not follow a link, so a link to nothing is told apart from nothing at all; with
    // stat both would end in ENOENT.
    if (::lstat(native.constData(), &status) != 0) {
        const int error = errno;
        // Returned as constructed when nothing stands there, so the default kind of TPathInfo has
        // to mean Missing.
        TPathInfo info;
        if (!IsMissingError(error)) {
            info.Kind = TPathKind::Other;
            info.Error = qt_error_string(error);
        }
        return info;
    }
    // For a link, stat overwrites status with the target's data, so a link to a regular file comes
    // out as Regular with the target's size, owner and mode.
    if (S_ISLNK(status.st_mode) && ::stat(native.constData(), &status) != 0) {
        const int error = errno;
        TPathInfo info;
        info.Kind = TPathKind::DanglingLink;
        // Only a target that is not there makes a dangling link. Another error, such as a loop of
        // links, comes back as Other with the system's text.
        if (!IsMissingError(error)) {
            info.Kind = TPathKind::Other;
            info.Error = qt_error_string(error);
        }
        return info;
    }
    return PathInfoOf(status);
}

#else

// Owner, group and mode are not filled in here; ReplaceRegularFile uses them on Unix only.
TPathInfo LookAtPath(const QString& a_Path) {
    const QFileInfo file(a_Path);
    TPathInfo info;
    // exists() follows links, so it is false for a link to nothing as well, and isSymLink tells
    // the two cases apart.
    if (!file.exists()) {
        info.Kind = file.isSymLink() ? TPathKind::DanglingLink : TPathKind::Missing;
    } else if (file.isDir()) {
        info.Kind = TPathKind::Folder;
    } else if (file.isFile()) {
        info.Kind = TPathKind::Regular;
        info.Size = file.size();
    } else {
        info.Kind = TPathKind::Other;
    }
    return info;
}

#endif

// Missing and Regular give an empty text, which callers would take for no objection, so both have
// to be dealt with before asking.
QString NotRegularReason(TPathKind a_Kind) {
    switch (a_Kind) {
        case TPathKind::Missing:
        case TPathKind::Regular:
            break;
        case TPathKind::Folder:
            return QStringLiteral("フォルダーです");
        case TPathKind::Device:
            return QStringLiteral("デバイスファイルです");
        case TPathKind::Fifo:
            return QStringLiteral("名前付きパイプ（FIFO）です");
        case TPathKind::DanglingLink:
            return QStringLiteral("リンク先のないシンボリックリンクです");
        case TPathKind::Other:
            return QStringLiteral("通常のファイルではありません");
    }
    return {};
}

QString GoneReason() {
    return QStringLiteral("ファイルがありません（読み込んだ後に削除または移動されました）");
}

QString DisplayFilePath(const QString& a_Path) {
    QString shown;
    for (QChar c : QDir::toNativeSeparators(a_Path)) {
        // Control characters are spelled out so that a name holding one cannot break up a message:
        // a line break (0x0A) is shown as \x0a.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    return shown;
}

QString WriteAllAndSync(QFileDevice& a_File, const QByteArray& a_Bytes) {
    // Cleared so that a value found after a failure is not left over from an earlier call; when
    // none was set, Qt's own text is used.
    errno = 0;
    if (a_File.write(a_Bytes) != a_Bytes.size() || !a_File.flush()) {
        return errno != 0 ? qt_error_string(errno) : a_File.errorString();
    }
#ifdef Q_OS_UNIX
    // Comes after flush, since fsync covers only what has already left Qt's buffer for the system.
    if (::fsync(a_File.handle()) != 0) {
        return qt_error_string(errno);
    }
#endif
    return {};
}

QString ReplaceRegularFile(const QString& a_Path, const QByteArray& a_Bytes, TIfMissing a_IfMissing,
                           QString* a_OwnerNote) {
    const TPathInfo old = LookAtPath(a_Path);
    if (!old.Error.isEmpty()) {
        return old.Error;
    }
    if (old.Kind == TPathKind::Missing) {
        if (a_IfMissing == TIfMissing::Refuse) {
            return GoneReason();
        }
    } else if (old.Kind != TPathKind::Regular) {
        return NotRegularReason(old.Kind);
    }
    // QSaveFile follows a link and replaces its target; the link stays.
    QSaveFile file(a_Path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    QString note;
#ifdef Q_OS_UNIX
    // Done before the contents are written, so they go into a file that already has the old one's
    // mode. A file made anew has no owner or mode to keep.
    if (old.Kind == TPathKind::Regular) {
        const QString reason = KeepOwnerAndMode(file.handle(), old, a_Path, note);
        if (!reason.isEmpty()) {
            file.cancelWriting();
            return reason;
        }
    }
#endif
    // Synced before the commit: if the rename reached the disk ahead of the contents, a crash
    // could leave an empty or partial file under the name.
    const QString reason = WriteAllAndSync(file, a_Bytes);
    if (!reason.isEmpty()) {
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    // Set only once the commit has worked, so a failed save leaves the caller's text alone. An
    // empty note is stored too and replaces an older one.
    if (a_OwnerNote != nullptr) {
        *a_OwnerNote = note;
    }
    return {};
}
