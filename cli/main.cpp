// pjconfig-cli: the read and write dialogues, the settings library and the
// device's status for scripts and batches, without a window.

#include "cli_Options.h"
#include "cli_Output.h"
#include "cli_Session.h"

#include "Console.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    Init_Console();
    QCoreApplication app(argc, argv);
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
