#include "MyAppData.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString g_IniFileFullPath;
}

void Init_AppFilePaths(const QString& a_ExeFullPath) {
    const QFileInfo exe(a_ExeFullPath);
    g_IniFileFullPath =
        QDir(exe.absolutePath()).filePath(exe.completeBaseName() + QStringLiteral(".ini"));
}

const QString& IniFileFullPath() {
    return g_IniFileFullPath;
}
