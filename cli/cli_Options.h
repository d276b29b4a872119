#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// What the command line asks for, checked as far as it can be without the
// settings file.
struct TCliOptions {
    enum class TCommand { List, Read, Write, Status, Send, Probe, Record };

    QString IniFile;  // empty: pjconfig.ini beside the program
    bool Verbose = false;
    bool Json = false;
    TCommand Command = TCommand::List;
    QString ComPort;
    int RsPortNum = 0;  // read, write: 1 or 2
    bool Add = false;
    QString AddName;
    bool HasSetting = false;
    QString SettingName;
    bool Verify = false;
    bool Compare = false;  // read: print only what differs from CompareName
    QString CompareName;
    QString Text;        // send
    int WaitMSec = 500;  // send
    // probe: the --setting names, each once (none: all), and the RS port of
    // --assign, 1 or 2 (0: none).
    QStringList ProbeSettings;
    int AssignRsPortNum = 0;
    // read, write, probe: the place of the work record for this run (without
    // it, the one the window keeps); record: only the entries of this place.
    bool HasPlace = false;
    QString Place;
    // record: entries from this day on (null: all); where to export.
    QDate Since;
    QString CsvFile;
    QString PdfFile;
    // Not in the usage: tests shorten the device's 5 s answer time so that a
    // silent step does not cost 5 s each. 0 leaves the link's own.
    int AnswerTimeoutMSec = 0;
};

enum class TCliParseResult { Ok, Help, Version, Error };

// a_Arguments without the program name. On Error, a_Error says what is wrong
// in one line, the user's text in it escaped.
TCliParseResult ParseCliOptions(const QStringList& a_Arguments, TCliOptions& a_Options,
                                QString& a_Error);

QString CliUsage();
// "pjconfig-cli" and the program's four-part version, one line.
QString CliVersion();
// The line after a usage error.
inline const QString kCliHelpHint = QStringLiteral("Try 'pjconfig-cli --help' for the usage.");
