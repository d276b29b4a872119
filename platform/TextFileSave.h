#pragma once

#include "FileReplace.h"

#include <QString>

// Writes a_Text as UTF-8 to a_Path in one piece, by the rule every file the
// program replaces follows (ReplaceRegularFile): over a regular file (or the
// one a link leads to, which keeps its owner, group and mode) or as a new
// file; a folder, a device, a FIFO or a link to nothing is refused. Returns
// an empty text on success, otherwise why it failed (what stands at a_Path
// is then as it was). a_OwnerNote: see ReplaceRegularFile.
QString SaveTextFile(const QString& a_Path, const QString& a_Text, QString* a_OwnerNote = nullptr);
