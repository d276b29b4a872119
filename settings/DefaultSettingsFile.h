#pragma once

#include <QString>

class TPjSettingsList;

// The built-in presets, ids 1 to 5, type preset, in table order.
void BuildPresetList(TPjSettingsList& a_List);

// Creates the settings file with the defaults: the default model, the five
// presets and two unassigned RS ports. Only called when the file is missing.
// Raises EIniFileError; a half-made file is removed again, so the next start
// tries afresh instead of loading it.
void DoProcess_CreateDefaultSettingsFile(const QString& a_IniFileFullPath);
void DoProcess_CreateDefaultSettingsFile();
