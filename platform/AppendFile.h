#pragma once

// Files that only grow, one line at a time (the work record): each line
// reaches the disk before the caller goes on, and a line cut short by a
// crash or a full disk never swallows the next one.

#include <QByteArray>
#include <QString>

// Why a_Folder is no place for the user's own files: missing, no folder,
// another user's, or writable by group or others (who could swap a file in
// it). Empty when it is the user's alone. On Windows the folder's access
// list decides, which no mode bit shows: there only its being a folder is
// checked.
QString PrivateFolderRefusal(const QString& a_Folder);

// Appends a_Line (which ends in a line break) to the file at a_Path: made,
// readable and writable by the user only, when nothing stands there; only a
// regular file of the user's own (or a link to one) is appended to. When the file does not end
// in a line break (an append cut short), one goes first, so that the cut
// piece stays a line of its own. Every write is checked, the flush and the
// sync to the disk included. Returns an empty text on success, else why it
// failed.
// A write that fails halfway (a full disk, the file size limit) is taken
// back where the file still ends in its piece, so that no torn line stays.
QString AppendLineToFile(const QString& a_Path, const QByteArray& a_Line);

// A write past the file size limit (`ulimit -f`) fails with EFBIG, as on a
// full disk, instead of ending the program by SIGXFSZ halfway through what
// it was doing. Each program calls it first thing; nothing on Windows.
void IgnoreFileSizeSignal();
