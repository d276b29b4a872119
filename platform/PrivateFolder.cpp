#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QStringList>

QString ForeignOwnerReason(uint a_Uid) {
    return QStringLiteral("他のユーザー (uid %1) のものです").arg(a_Uid);
}

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {
// Why a_Stat's file is not the user's alone. For the file, a write bit
// matters only for those who can enter the folder (a_Reach): in a folder of
// mode 700 no mode of the file lets anyone else in.
QString ForeignReason(const struct stat& a_Stat, mode_t a_Reach) {
    if (a_Stat.st_uid != ::geteuid()) {
        return ForeignOwnerReason(a_Stat.st_uid);
    }
    const mode_t writers = a_Stat.st_mode & a_Reach & (S_IWGRP | S_IWOTH);
    if (writers != 0) {
        QStringList who;
        if ((writers & S_IWGRP) != 0) {
            who << QStringLiteral("グループ");
        }
        if ((writers & S_IWOTH) != 0) {
            who << QStringLiteral("他のユーザー");
        }
        return QStringLiteral(
                   "%1が書き込めます (モード %2)。chmod go-w で自分だけが書けるように"
                   "してください")
            .arg(who.join(QStringLiteral("と")))
            .arg(a_Stat.st_mode & 07777, 4, 8, QLatin1Char('0'));
    }
    return {};
}
}  // namespace

bool MakePrivateFolder(const QString& a_Folder, QString& a_Reason) {
    if (::mkdir(QFile::encodeName(a_Folder).constData(), 0700) != 0 && errno != EEXIST) {
        a_Reason = qt_error_string(errno);
        return false;
    }
    return true;
}

TPrivateFolderCheck CheckPrivateFolder(const QString& a_Folder, const QString& a_File) {
    using W = TPrivateFolderCheck::TWhat;
    struct stat folder {};
    if (::stat(QFile::encodeName(a_Folder).constData(), &folder) != 0) {
        return {W::FolderAccess, qt_error_string(errno)};
    }
    if (!S_ISDIR(folder.st_mode)) {
        return {W::FolderAccess, QStringLiteral("フォルダーではありません")};
    }
    QString why = ForeignReason(folder, S_IWGRP | S_IWOTH);
    if (!why.isEmpty()) {
        return {W::Folder, why};
    }
    struct stat file {};
    if (::stat(QFile::encodeName(a_File).constData(), &file) != 0) {
        return {};  // missing: the start-up creates it; anything else shows when it is read
    }
    // Group and others reach the file through the folder's search bits.
    const mode_t reach = ((folder.st_mode & S_IXGRP) != 0 ? S_IWGRP : 0) |
                         ((folder.st_mode & S_IXOTH) != 0 ? S_IWOTH : 0);
    why = ForeignReason(file, reach);
    if (!why.isEmpty()) {
        return {W::File, why};
    }
    return {};
}
#else
bool MakePrivateFolder(const QString& a_Folder, QString& a_Reason) {
    if (!QDir().mkdir(a_Folder)) {
        a_Reason = QStringLiteral("フォルダーを作成できませんでした");
        return false;
    }
    return true;
}

TPrivateFolderCheck CheckPrivateFolder(const QString&, const QString&) {
    // The folder's access list decides; the user's profile is the user's.
    return {};
}
#endif
