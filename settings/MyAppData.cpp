#include "MyAppData.h"

#include "FileReplace.h"
#include "IniFile.h"
#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <utility>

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
        QString reason;
        if (!MakePrivateFolder(folder, reason)) {
            throw FolderError(QStringLiteral("作成できません"), folder, reason,
                              TIniFailure::Create);
        }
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

// Refuses a folder (and the settings file in it) that someone else could
// swap the file in: the program would read and write what they planted.
void CheckOwnFolder(const QString& a_Folder, const QString& a_File) {
    const QString cannotUse = QStringLiteral("使えません");
    const TPrivateFolderCheck check = CheckPrivateFolder(a_Folder, a_File);
    switch (check.What) {
        case TPrivateFolderCheck::TWhat::None:
            return;
        case TPrivateFolderCheck::TWhat::FolderAccess:
        case TPrivateFolderCheck::TWhat::Folder:
            throw FolderError(cannotUse, a_Folder, check.Reason, TIniFailure::Read);
        case TPrivateFolderCheck::TWhat::File:
            // A file that is there but not ours is one we cannot read, not one
            // we failed to create.
            throw EIniFileError(QStringLiteral("設定ファイルを使えません: %1 (%2)")
                                    .arg(DisplayFilePath(a_File), check.Reason),
                                TIniFailure::Read);
    }
}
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
        CheckOwnFolder(folder, path);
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
