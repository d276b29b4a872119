/*
 * Answers help and version requests straight from the raw argument array, before any application
 * object exists. A single scan returns the help text at the first help option it meets, while a
 * version option is only noted and answered after the scan. The form passed in selects which of
 * the two fixed help texts is used and whether "/?" counts as a help option.
 */
#include "AppCommandLine.h"

#include "AppVersion.h"

#include <cstring>

namespace {

const char kUsage[] =
    "Usage: pjconfig [/debug]\n"
    "Reads and writes the projector settings of an AV control box over a serial\n"
    "port, keeps a library of such settings and tests the box's commands. The\n"
    "windows are in Japanese and need a desktop session (X11 or Wayland).\n"
    "  /debug      show the console box tab and the battery row of the command\n"
    "              test console\n"
    "  --help      print this and exit\n"
    "  --version   print the version and exit\n"
    "Environment:\n"
    "  PJCONFIG_INI          the settings file to use\n"
    "  PJCONFIG_EXTRA_PORTS  port names to offer after the system's serial ports,\n"
    "                        separated by : or ;\n"
    "A port you may not open: the log names the group that may (usually dialout);\n"
    "join it with 'sudo usermod -aG dialout $USER' and log in again.\n"
    "pjconfig-cli does the same from the command line; see pjconfig(1).\n";

// Shown in a message box: Windows' words, no terminal, no manual page.
const char kUsageWindows[] =
    "Usage: pjconfig.exe [/debug]\n"
    "Reads and writes the projector settings of an AV control box over a COM\n"
    "port, keeps a library of such settings and tests the box's commands. The\n"
    "windows are in Japanese.\n"
    "  /debug      show the console box tab and the battery row of the command\n"
    "              test console\n"
    "  /?, --help  show this and exit\n"
    "  --version   show the version and exit\n"
    "Environment variables:\n"
    "  PJCONFIG_INI          the settings file to use\n"
    "  PJCONFIG_EXTRA_PORTS  COM port names to offer after the system's,\n"
    "                        separated by ;\n"
    "A COM port that will not open: close the program that uses it, or plug\n"
    "the USB adapter in again, then press Open.\n"
    "pjconfig-cli.exe does the same from the command prompt; pjconfig-cli.exe\n"
    "--help tells how.\n";

}  // namespace

std::optional<QString> AppEarlyAnswer(int a_Argc, char** a_Argv, TEarlyAnswerForm a_Form) {
    const bool windows = a_Form == TEarlyAnswerForm::InfoBox;
    bool version = false;
    // Index 0 is the program's name; with no further arguments the loop is skipped and the result
    // is nullopt.
    for (int i = 1; i < a_Argc; ++i) {
        // Whole, case-sensitive matches: "--HELP" falls through and the window starts.
        if (std::strcmp(a_Argv[i], "--help") == 0 || std::strcmp(a_Argv[i], "-h") == 0 ||
            (windows && std::strcmp(a_Argv[i], "/?") == 0)) {
            return QString::fromUtf8(windows ? kUsageWindows : kUsage);
        }
        // Kept in a flag rather than returned: for "--version --help" it turns true at i = 1, yet
        // the help text is still returned at i = 2.
        version = version || std::strcmp(a_Argv[i], "--version") == 0;
    }
    if (version) {
        // The pieces are joined at compile time, so both macros must expand to string literals.
        return QStringLiteral(PJCONFIG_PRODUCT_NAME " " PJCONFIG_FILE_VERSION "\n");
    }
    return std::nullopt;
}
