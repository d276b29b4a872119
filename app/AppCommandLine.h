#pragma once

#include <QString>

#include <optional>

// "pjconfig --help" and "pjconfig --version" answer before anything else,
// without a window: they must work where there is no display (a terminal
// over ssh, a package check), where creating the application object ends
// the process.
//
// The text to print on standard output for these arguments (argv without
// the program's name), or nothing when the window is to start. "--help"
// or "-h" anywhere wins over "--version"; every other argument is the
// window's ("/debug").
std::optional<QString> AppEarlyAnswer(int a_Argc, char** a_Argv);

// Prints a_Text on standard output; false when it could not be written.
bool AppPrintOut(const QString& a_Text);
