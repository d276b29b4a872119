// pjconfig-cli: the read and write dialogues, the settings library and the
// device's status for scripts and batches, without a window.

#include "cli_Options.h"
#include "cli_Output.h"
#include "cli_Session.h"

#include "AppendFile.h"
#include "Console.h"
#include "WindowSystem.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>
#include <memory>

int main(int argc, char* argv[]) {
    // Under `ulimit -f` a record or settings file that cannot grow is a
    // failed write like any other, after the device did its part.
    IgnoreFileSizeSignal();
    Init_Console();
    // Only the PDF report draws (fonts, QPdfWriter): only for it the
    // program becomes a GUI one, off the screen, so that every other command
    // runs without a display or a platform plugin.
    bool drawsPdf = false;
    for (int i = 1; i < argc; ++i) {
        drawsPdf = drawsPdf || std::strcmp(argv[i], "--pdf") == 0 ||
                   std::strncmp(argv[i], "--pdf=", 6) == 0;
    }
    std::unique_ptr<QCoreApplication> application;
    if (drawsPdf) {
        UseOffscreenGui();
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("pjconfig-cli"));

    TCliOptions options;
    QString error;
    const TCliParseResult result =
        ParseCliOptions(QCoreApplication::arguments().mid(1), options, error);
    switch (result) {
        case TCliParseResult::Help:
        case TCliParseResult::Version:
            CliPrintOut(result == TCliParseResult::Help ? CliUsage() : CliVersion());
            return CliOutputFailed() ? TCliSession::kExit_Refused : TCliSession::kExit_Done;
        case TCliParseResult::Error:
            // What is wrong, and where to look: the whole usage would bury it.
            CliPrintErr(QStringLiteral("pjconfig-cli: ") + error);
            CliPrintErr(kCliHelpHint);
            return TCliSession::kExit_Refused;
        case TCliParseResult::Ok:
            break;
    }

    int status = TCliSession::kExit_Refused;
    {
        TCliSession session(options);
        status = session.Run();
    }
    if (CliOutputFailed()) {
        CliPrintErr(
            QStringLiteral("pjconfig-cli: the result could not be written to standard output"));
        if (status == TCliSession::kExit_Done) {
            status = TCliSession::kExit_Refused;
        }
    }
    return status;
}
