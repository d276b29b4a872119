#include "Console.h"

#ifdef Q_OS_WIN
#include <windows.h>

QByteArray ConsoleBytes(const QString& a_Text) {
    return a_Text.toUtf8();
}

void Init_Console() {
    // Only a console window has a code page; a pipe or file takes the bytes.
    ::SetConsoleOutputCP(CP_UTF8);
}
#else
QByteArray ConsoleBytes(const QString& a_Text) {
    return a_Text.toLocal8Bit();
}

void Init_Console() {}
#endif
