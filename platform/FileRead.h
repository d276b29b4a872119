#pragma once

// The one rule for every file the program reads whole from a path that
// someone else may have put something at (the settings file, the work
// record's files): only a regular file, or a link to one, of bounded size.
// Anything else (a folder, a device, a FIFO, a link to nothing) is refused
// before it is opened, since opening a FIFO blocks and /dev/zero never ends;
// what was opened is checked again, so that nothing swapped in between can
// block or run on.

#include <QByteArray>
#include <QString>

enum class TFileReadResult { Read, Missing, Refused };

// Who may own the file.
enum class TFileOwner {
    Anyone,
    // The user alone: a file of the user's own records is never someone
    // else's (on Windows, where the access list decides, not checked).
    User,
};

// Reads the file at a_Path whole into a_Bytes. Missing when nothing stands
// there (not even a link to nothing); Refused, with the reason in a_Reason
// ("フォルダーです", "16 MiB を超える大きさです", the system's), for anything
// else that is no readable regular file of at most a_MaxSize bytes owned as
// a_Owner says. A file that grows while it is read is bounded all the same.
TFileReadResult ReadRegularFile(const QString& a_Path, qint64 a_MaxSize, TFileOwner a_Owner,
                                QByteArray& a_Bytes, QString& a_Reason);

// "16 MiB を超える大きさです": a file over a_MaxSize bytes.
QString TooLargeFileReason(qint64 a_MaxSize);
