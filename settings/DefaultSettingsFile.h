#pragma once

#include <QString>

class TPjSettingsList;

// The built-in presets, ids 1 to 5, type preset, in table order.
void BuildPresetList(TPjSettingsList& a_List);

// Creates the settings file with the defaults: the default model, the five
// presets and two unassigned RS ports, in one atomic write. Whatever stands
// at the path (a file, also one that appeared since the caller looked, or a
// link to nothing) is never touched: false then. Raises EIniFileError when
// the file cannot be created; no file, and no half-made one, is left behind.
bool DoProcess_CreateDefaultSettingsFile(const QString& a_IniFileFullPath);
bool DoProcess_CreateDefaultSettingsFile();
