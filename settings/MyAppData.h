#pragma once

#include <QString>

#include <QStringList>

#include <optional>

// Where a build keeps the settings file.
enum class TSettingsLocation {
    BesideProgram,  // portable: in the executable's folder, named after it
    UserConfig,     // installed: $XDG_CONFIG_HOME/pjconfig/pjconfig.ini
                    // (on Windows %APPDATA%\pjconfig\pjconfig.ini)
};

// What decides the settings file's path, gathered so the rule can be
// checked without touching the environment.
struct TSettingsFileRule {
    TSettingsLocation Location = TSettingsLocation::BesideProgram;
    QString ExeFullPath;
    // The base of the user's configuration folders: $XDG_CONFIG_HOME, on
    // Windows %APPDATA%. Ignored unless absolute.
    QString XdgConfigHome;
    QString Home;            // the user's home folder
    QString IniVariable;     // $PJCONFIG_INI
    QString CommandLineIni;  // the command line's --ini
};

// The settings file: --ini, else PJCONFIG_INI, else the build's location.
// Always an absolute path.
QString SettingsFileFullPath(const TSettingsFileRule& a_Rule);

// The folder SettingsFileFullPath gives for the user's configuration; it is
// created private to the user when missing.
QString UserConfigFolder(const TSettingsFileRule& a_Rule);

// The file beside an installed program's executable that marks it as such:
// the Windows installer puts it there, so the program of the installer and
// that of the portable zip are one and the same build.
inline const QString kInstalledMarkerName = QStringLiteral("pjconfig.installed");

// The location of the program at a_ExeFullPath: the user's configuration
// folder for a build configured as installed (the Debian package) or beside
// the marker file, else beside the program.
TSettingsLocation BuildSettingsLocation(const QString& a_ExeFullPath);

// Derives the settings file's path once at start, from the executable's full
// path, the command line's --ini (empty: none) and the environment; without
// a_Location, as BuildSettingsLocation gives it. A portable program whose
// folder exists but takes no new file (Program Files, a read-only share)
// keeps its settings in the user's configuration folder instead, and says so
// in the returned notes, which the caller shows. For the user's
// configuration folder, creates that folder (mode 700) when missing.
// Throws EIniFileError, naming the folder and the reason, when that folder
// cannot be found (no HOME), cannot be made, or is not the user's alone:
// another user's, or writable by group or others (or the file in it is).
QStringList Init_AppFilePaths(const QString& a_ExeFullPath, const QString& a_CommandLineIni = {},
                              std::optional<TSettingsLocation> a_Location = std::nullopt);
// The settings file; empty until Init_AppFilePaths ran.
const QString& IniFileFullPath();

// Where "ログを保存..." starts: the user's documents folder (the system's
// own: XDG's on Linux, Documents on Windows) when it exists, else the home
// folder. Never the program's folder, which may be read-only (a zip
// opened in place) or removed with the program.
QString LogSaveFolder();
