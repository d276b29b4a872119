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
// shows UTF-8, and gets its own code page back when the program ends
// (normally, or by Ctrl+C or Ctrl+Break). Elsewhere nothing.
void Init_Console();

// How the window program answers --help and --version: on a console
// (Linux), or in a message box (Windows, where it has no console).
enum class TEarlyAnswerForm { Console, InfoBox };
TEarlyAnswerForm NativeEarlyAnswerForm();
// Shows a_Text in the form of this system: printed on standard output, or
// in an information box captioned a_Caption. False when it could not be
// written.
bool ShowEarlyAnswer(const QString& a_Caption, const QString& a_Text);
