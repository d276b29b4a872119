#pragma once

#include <QString>

// Writes a_Text as UTF-8 to a_Path in one piece: the file is replaced only
// when every byte is written and flushed. Returns an empty text on success,
// otherwise why it failed (the file at a_Path is then unchanged).
QString SaveTextFile(const QString& a_Path, const QString& a_Text);
