#pragma once

#include <QString>

// Where a build keeps the settings file.
enum class TSettingsLocation {
    BesideProgram,  // portable: in the executable's folder, named after it
    UserConfig,     // installed: $XDG_CONFIG_HOME/pjconfig/pjconfig.ini
};

// What decides the settings file's path, gathered so the rule can be
// checked without touching the environment.
struct TSettingsFileRule {
    TSettingsLocation Location = TSettingsLocation::BesideProgram;
    QString ExeFullPath;
    QString XdgConfigHome;   // $XDG_CONFIG_HOME; ignored unless absolute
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

// The location this build was configured for.
TSettingsLocation BuildSettingsLocation();

// Derives the settings file's path once at start, from the executable's full
// path, the command line's --ini (empty: none) and the environment. For the
// user's configuration folder, creates that folder (mode 700) when missing.
// Throws EIniFileError, naming the folder and the reason, when that folder
// cannot be found (no HOME), cannot be made, or is not the user's alone:
// another user's, or writable by group or others (or the file in it is).
void Init_AppFilePaths(const QString& a_ExeFullPath, const QString& a_CommandLineIni = {},
                       TSettingsLocation a_Location = BuildSettingsLocation());
// The settings file; empty until Init_AppFilePaths ran.
const QString& IniFileFullPath();
