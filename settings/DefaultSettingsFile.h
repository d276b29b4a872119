#pragma once

#include <QString>

class TIniFileImage;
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

// A settings file holds at least one of the program's sections ("System",
// "PJ_nn", "RsPortSettings"), or nothing but blank lines (a file made empty
// for a new library). Any other file (a typo on the command line, a link
// planted at the path) is someone else's: EIniFileError (TIniFailure::Read)
// naming a_IniFileFullPath, before anything is written into it.
void CheckIsSettingsFile(const TIniFileImage& a_Ini, const QString& a_IniFileFullPath);
