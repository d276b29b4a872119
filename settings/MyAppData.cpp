#include "MyAppData.h"

#include "FileReplace.h"
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {
QString g_IniFileFullPath;

const QString kFolderName = QStringLiteral("pjconfig");
const QString kFileName = QStringLiteral("pjconfig.ini");

EIniFileError FolderError(const QString& a_Failure, const QString& a_Path, const QString& a_Reason,
                          TIniFailure a_Kind) {
    return EIniFileError(QStringLiteral("設定フォルダーを%1: %2 (%3)")
                             .arg(a_Failure, DisplayFilePath(a_Path), a_Reason),
                         a_Kind);
}

// Creates a_Path and every missing folder above it, each readable only by
// the user, as the XDG rules ask for the configuration folders. A folder
// that cannot be made raises the system's reason for it, not the file's.
void MakePrivatePath(const QString& a_Path) {
    QStringList missing;
    QString path = QDir::cleanPath(a_Path);
    while (!QFileInfo::exists(path)) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path) {
            break;
        }
        path = parent;
    }
    for (const QString& folder : std::as_const(missing)) {
#ifdef Q_OS_UNIX
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
            throw FolderError(QStringLiteral("作成できません"), folder, qt_error_string(errno),
                              TIniFailure::Create);
        }
#else
        if (!QDir().mkdir(folder)) {
            throw FolderError(QStringLiteral("作成できません"), folder,
                              QStringLiteral("フォルダーを作成できませんでした"),
                              TIniFailure::Create);
        }
#endif
    }
}

#ifdef Q_OS_WIN
const QString kMsg_NoHome =
    QStringLiteral("設定フォルダーの場所が分かりません: 環境変数 APPDATA が設定されていません");
#else
const QString kMsg_NoHome = QStringLiteral(
    "設定フォルダーの場所が分かりません: 環境変数 HOME が設定されていません"
    " (XDG_CONFIG_HOME も絶対パスではありません)");
#endif

// Whether a file can be made in the existing folder a_Folder, tried for real:
// on Windows the folder's access list decides, which no mode bit shows. A
// missing folder counts as taking files: the file's creation then fails
// with the reason.
bool FolderTakesNewFiles(const QString& a_Folder) {
    if (!QFileInfo(a_Folder).isDir()) {
        return true;
    }
    QTemporaryFile probe(QDir(a_Folder).filePath(QStringLiteral(".pjconfig-probe-XXXXXX")));
    return probe.open();
}

#ifdef Q_OS_UNIX
// Why a_Path, found by stat, is not for the user's settings: another user's,
// or writable by someone else who can reach it. Others may read the folder
// (a mode of 755 is common) but never change what is in it, as ssh demands
// of its own folder. For the file, a write bit matters only for those who
// can enter the folder: in a folder of mode 700 no mode of the file lets
// anyone else in.
QString ForeignReason(const struct stat& a_Stat, mode_t a_Reach) {
    if (a_Stat.st_uid != ::geteuid()) {
        return QStringLiteral("他のユーザー (uid %1) のものです").arg(a_Stat.st_uid);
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

// Refuses a folder (and the settings file in it) that someone else could
// swap the file in: the program would read and write what they planted.
void CheckOwnFolder(const QString& a_Folder, const QString& a_File) {
    const QString cannotUse = QStringLiteral("使えません");
    struct stat folder {};
    if (::stat(QFile::encodeName(a_Folder).constData(), &folder) != 0) {
        throw FolderError(cannotUse, a_Folder, qt_error_string(errno), TIniFailure::Read);
    }
    if (!S_ISDIR(folder.st_mode)) {
        throw FolderError(cannotUse, a_Folder, QStringLiteral("フォルダーではありません"),
                          TIniFailure::Read);
    }
    QString why = ForeignReason(folder, S_IWGRP | S_IWOTH);
    if (!why.isEmpty()) {
        throw FolderError(cannotUse, a_Folder, why, TIniFailure::Read);
    }
    struct stat file {};
    if (::stat(QFile::encodeName(a_File).constData(), &file) != 0) {
        return;  // missing: the start-up creates it; anything else shows when it is read
    }
    // Group and others reach the file through the folder's search bits.
    const mode_t reach = ((folder.st_mode & S_IXGRP) != 0 ? S_IWGRP : 0) |
                         ((folder.st_mode & S_IXOTH) != 0 ? S_IWOTH : 0);
    why = ForeignReason(file, reach);
    if (!why.isEmpty()) {
        throw EIniFileError(
            QStringLiteral("設定ファイルを使えません: %1 (%2)").arg(DisplayFilePath(a_File), why));
    }
}
#endif
}  // namespace

QString UserConfigFolder(const TSettingsFileRule& a_Rule) {
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    const QString base = QDir::isAbsolutePath(a_Rule.XdgConfigHome)
                             ? a_Rule.XdgConfigHome
                             : QDir(a_Rule.Home).filePath(QStringLiteral(".config"));
    return QDir::cleanPath(QDir(base).absoluteFilePath(kFolderName));
}

QString SettingsFileFullPath(const TSettingsFileRule& a_Rule) {
    for (const QString* named : {&a_Rule.CommandLineIni, &a_Rule.IniVariable}) {
        if (!named->isEmpty()) {
            return QFileInfo(*named).absoluteFilePath();
        }
    }
    switch (a_Rule.Location) {
        case TSettingsLocation::UserConfig:
            return QDir(UserConfigFolder(a_Rule)).filePath(kFileName);
        case TSettingsLocation::BesideProgram:
            break;
    }
    const QFileInfo exe(a_Rule.ExeFullPath);
    return QDir(exe.absolutePath()).filePath(exe.completeBaseName() + QStringLiteral(".ini"));
}

TSettingsLocation BuildSettingsLocation(const QString& a_ExeFullPath) {
#ifdef PJCONFIG_INSTALLED
    Q_UNUSED(a_ExeFullPath)
    return TSettingsLocation::UserConfig;
#else
    return QFileInfo::exists(QFileInfo(a_ExeFullPath).dir().filePath(kInstalledMarkerName))
               ? TSettingsLocation::UserConfig
               : TSettingsLocation::BesideProgram;
#endif
}

QStringList Init_AppFilePaths(const QString& a_ExeFullPath, const QString& a_CommandLineIni,
                              std::optional<TSettingsLocation> a_Location) {
    TSettingsFileRule rule;
    rule.Location = a_Location.value_or(BuildSettingsLocation(a_ExeFullPath));
    rule.ExeFullPath = a_ExeFullPath;
#ifdef Q_OS_WIN
    rule.XdgConfigHome = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    rule.Home = QDir::fromNativeSeparators(qEnvironmentVariable("USERPROFILE"));
#else
    rule.XdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Not QDir::homePath(): without HOME it gives the root folder.
    rule.Home = qEnvironmentVariable("HOME");
#endif
    rule.IniVariable = qEnvironmentVariable("PJCONFIG_INI");
    rule.CommandLineIni = a_CommandLineIni;
    g_IniFileFullPath.clear();
    QStringList notes;
    const bool named = !a_CommandLineIni.isEmpty() || !rule.IniVariable.isEmpty();
    if (!named && rule.Location == TSettingsLocation::BesideProgram) {
        const QString folder = QFileInfo(a_ExeFullPath).absolutePath();
        if (!FolderTakesNewFiles(folder)) {
            rule.Location = TSettingsLocation::UserConfig;
            notes << QStringLiteral(
                         "プログラムのフォルダー %1 にはファイルを作れないため、設定ファイルは "
                         "%2 を使います。")
                         .arg(DisplayFilePath(folder), DisplayFilePath(SettingsFileFullPath(rule)));
        }
    }
    const QString path = SettingsFileFullPath(rule);
    // Only our own folder is made and checked; a file the user named must
    // have its folder, and is the user's choice.
    if (!named && rule.Location == TSettingsLocation::UserConfig) {
        if (!QDir::isAbsolutePath(rule.XdgConfigHome) && !QDir::isAbsolutePath(rule.Home)) {
            throw EIniFileError(kMsg_NoHome, TIniFailure::Create);
        }
        const QString folder = UserConfigFolder(rule);
        MakePrivatePath(folder);
#ifdef Q_OS_UNIX
        CheckOwnFolder(folder, path);
#endif
    }
    g_IniFileFullPath = path;
    return notes;
}

const QString& IniFileFullPath() {
    return g_IniFileFullPath;
}

QString LogSaveFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) {
        return documents;
    }
    return QDir::homePath();
}
