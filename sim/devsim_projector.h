#pragma once

// pjconfig-devsim --projector: which setting the stand-in plays.

#include "ProjectorSimulator.h"

#include <QString>

// The setting a_Name names: in the settings file (a_IniFile, else
// PJCONFIG_INI, else the file the programs of this build use), else among the
// built-in presets, else a_Name as a file that holds one setting (a settings
// file's first, or what "pjconfig-cli read" prints). Nothing is created.
// a_From says where it was found; a_Error why it was not.
bool LoadSimProjector(const QString& a_Name, const QString& a_IniFile, TSimProjector& a_Projector,
                      QString& a_From, QString& a_Error);
