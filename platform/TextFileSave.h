#pragma once

#include "FileReplace.h"

#include <QString>

// How a text file for the user is written. Windows: UTF-8 with a byte order
// mark, CR LF line ends and a line end after the last line, so that every
// editor there, old Notepad included, shows it whole and in the right
// encoding. Elsewhere: UTF-8 with LF, as the text is.
enum class TTextFileForm { Plain, Windows };
// The form of this system.
TTextFileForm NativeTextFileForm();
// a_Text (lines separated by LF) as the bytes of a file in a_Form.
QByteArray TextFileBytes(const QString& a_Text, TTextFileForm a_Form);

// Writes a_Text in a_Form to a_Path in one piece, by the rule every file the
// program replaces follows (ReplaceRegularFile): over a regular file (or the
// one a link leads to, which keeps its owner, group and mode) or as a new
// file; a folder, a device, a FIFO or a link to nothing is refused. Returns
// an empty text on success, otherwise why it failed (what stands at a_Path
// is then as it was). a_OwnerNote: see ReplaceRegularFile.
QString SaveTextFile(const QString& a_Path, const QString& a_Text, QString* a_OwnerNote = nullptr,
                     TTextFileForm a_Form = NativeTextFileForm());
