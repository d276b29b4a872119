#pragma once

#include "Console.h"

#include <QString>

#include <optional>

// "pjconfig --help" and "pjconfig --version" answer before anything else,
// without a window: they must work where there is no display (a terminal
// over ssh, a package check), where creating the application object ends
// the process.
//
// The text to show for these arguments (argv without the program's name),
// or nothing when the window is to start. "--help" or "-h" anywhere (on
// Windows also "/?") wins over "--version"; every other argument is the
// window's ("/debug"). a_Form: whose words, the build's own by default.
std::optional<QString> AppEarlyAnswer(int a_Argc, char** a_Argv,
                                      TEarlyAnswerForm a_Form = NativeEarlyAnswerForm());
