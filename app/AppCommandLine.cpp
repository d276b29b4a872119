#include "AppCommandLine.h"

#include "AppVersion.h"
#include "Console.h"

#include <cstdio>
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

}  // namespace

std::optional<QString> AppEarlyAnswer(int a_Argc, char** a_Argv) {
    bool version = false;
    for (int i = 1; i < a_Argc; ++i) {
        if (std::strcmp(a_Argv[i], "--help") == 0 || std::strcmp(a_Argv[i], "-h") == 0) {
            return QString::fromUtf8(kUsage);
        }
        version = version || std::strcmp(a_Argv[i], "--version") == 0;
    }
    if (version) {
        return QStringLiteral(PJCONFIG_PRODUCT_NAME " " PJCONFIG_FILE_VERSION "\n");
    }
    return std::nullopt;
}

bool AppPrintOut(const QString& a_Text) {
    const QByteArray bytes = ConsoleBytes(a_Text);
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) ==
               static_cast<std::size_t>(bytes.size()) &&
           std::fflush(stdout) == 0;
}
