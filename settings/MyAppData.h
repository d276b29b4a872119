#pragma once

#include <QString>

// Derives the settings file's path from the executable's full path: the same
// folder and base name with the extension ".ini". Called once at start.
void Init_AppFilePaths(const QString& a_ExeFullPath);
// The settings file; empty until Init_AppFilePaths ran.
const QString& IniFileFullPath();
