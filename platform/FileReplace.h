#pragma once

// The one rule for every path the program replaces with a file of its own
// (the settings file, a saved log): only a regular file is replaced, or the
// regular file a link leads to (the link stays, the file keeps its owner,
// group and mode); a new file is made only where nothing stands. Anything
// else at the path (a folder, a device, a FIFO, a link to nothing) is
// refused before it is opened: replacing it would destroy a device node or
// a pipe someone reads, or create a file wherever a link points.

#include <QByteArray>
#include <QString>

class QFileDevice;

enum class TPathKind { Missing, Regular, Folder, Device, Fifo, DanglingLink, Other };

// What stands at a path; a link is followed to what it leads to.
struct TPathInfo {
    TPathKind Kind = TPathKind::Missing;
    QString Error;  // the system's reason when the path could not be looked at
    qint64 Size = 0;
    // Of a regular file, for the one that replaces it.
    uint Uid = 0;
    uint Gid = 0;
    uint Mode = 0;  // permission bits
};

// Looks without opening: opening a FIFO blocks, opening a serial device
// toggles its lines.
TPathInfo LookAtPath(const QString& a_Path);
#ifdef Q_OS_UNIX
struct stat;
TPathInfo PathInfoOf(const struct stat& a_Stat);
#endif
// Why what stands at the path is no regular file ("フォルダーです"); empty
// for a regular file and for nothing at all.
QString NotRegularReason(TPathKind a_Kind);

// The path for a message: native separators, and a control character (a
// line break in a name) shown as \xHH so that it cannot start a line.
QString DisplayFilePath(const QString& a_Path);

// Writes a_Bytes to the open a_File, flushes it and (on Unix) syncs it to
// the disk. Returns an empty text when every byte got there, otherwise the
// system's reason: a full disk or a file-size limit often shows only in the
// flush or the sync, and Qt would call it "Unknown error".
QString WriteAllAndSync(QFileDevice& a_File, const QByteArray& a_Bytes);

enum class TIfMissing { Create, Refuse };

// "ファイルがありません（...）": a file to replace went away since it was read.
QString GoneReason();

// Replaces the file at a_Path with a_Bytes in one piece under the rule
// above: every write is checked, and a failure leaves what stands at the
// path as it was. With TIfMissing::Refuse a missing file is not made anew.
// Returns an empty text on success, else why it failed. Where the system
// does not let the new file keep its owner, the save goes on and
// a_OwnerNote says whose file it now is ("所有者を元に戻せませんでした: ...").
QString ReplaceRegularFile(const QString& a_Path, const QByteArray& a_Bytes, TIfMissing a_IfMissing,
                           QString* a_OwnerNote = nullptr);
