#pragma once

#include <QByteArray>
#include <QString>

// Text for a terminal or a pipe. On Linux the locale's encoding (UTF-8 on
// any current system). On Windows always UTF-8: the ANSI code page cannot
// hold every name a settings file may give, a script that reads the output
// gets the same bytes as on Linux, and Init_Console switches a console
// window to UTF-8 so that it shows them.
QByteArray ConsoleBytes(const QString& a_Text);

// Once at start, before the first output: on Windows, a console window
// shows UTF-8. Elsewhere nothing.
void Init_Console();
