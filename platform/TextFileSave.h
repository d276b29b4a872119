#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

// Writes a_Bytes to the open a_File, flushes it and (on Unix) syncs it to
// the disk. Returns an empty text when every byte got there, otherwise the
// system's reason: a full disk or a file-size limit often shows only in the
// flush or the sync, and Qt would call it "Unknown error".
QString WriteAllAndSync(QFileDevice& a_File, const QByteArray& a_Bytes);

// Writes a_Text as UTF-8 to a_Path in one piece: the file is replaced only
// when every byte is written and flushed. Returns an empty text on success,
// otherwise why it failed (the file at a_Path is then unchanged).
QString SaveTextFile(const QString& a_Path, const QString& a_Text);
