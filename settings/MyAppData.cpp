#include "MyAppData.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <utility>

namespace {
QString g_IniFileFullPath;

const QString kFolderName = QStringLiteral("pjconfig");
const QString kFileName = QStringLiteral("pjconfig.ini");

// Creates a_Path and every missing folder above it, each readable only by
// the user, as the XDG rules ask for the configuration folders.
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
        if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            return;
        }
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

TSettingsLocation BuildSettingsLocation() {
#ifdef PJCONFIG_INSTALLED
    return TSettingsLocation::UserConfig;
#else
    return TSettingsLocation::BesideProgram;
#endif
}

void Init_AppFilePaths(const QString& a_ExeFullPath, const QString& a_CommandLineIni,
                       TSettingsLocation a_Location) {
    TSettingsFileRule rule;
    rule.Location = a_Location;
    rule.ExeFullPath = a_ExeFullPath;
    rule.XdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    rule.Home = QDir::homePath();
    rule.IniVariable = qEnvironmentVariable("PJCONFIG_INI");
    rule.CommandLineIni = a_CommandLineIni;
    g_IniFileFullPath = SettingsFileFullPath(rule);
    // Only our own folder is made; a file the user named must have its folder.
    if (a_CommandLineIni.isEmpty() && rule.IniVariable.isEmpty() &&
        a_Location == TSettingsLocation::UserConfig) {
        MakePrivatePath(UserConfigFolder(rule));
    }
}

const QString& IniFileFullPath() {
    return g_IniFileFullPath;
}
