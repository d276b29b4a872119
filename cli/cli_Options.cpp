/*
 * Turns the program's arguments into a checked TCliOptions and supplies the usage and version
 * texts. ParseCliOptions lets Qt's parser split the arguments, with the options of all commands
 * known to it at once, then finds the command word in the CommandDefs table and holds options and
 * positional arguments against that row. Only after that are the values themselves checked,
 * command by command. The first failure ends the parse with a one-line message, and the caller's
 * options are written only when everything has passed.
 */
#include "cli_Options.h"

#include "AppVersion.h"
#include "CL_TextEscape.h"
#include "cli_Output.h"

#include <QCommandLineParser>

#include <algorithm>

namespace {

// Option names without their dashes. The same constants register an option, list it in the command
// table and look up its value, so a name is spelled in one place; the usage text and some messages
// repeat it by hand.
const QString kIni = QStringLiteral("ini");
const QString kVerbose = QStringLiteral("verbose");
const QString kJson = QStringLiteral("json");
const QString kPort = QStringLiteral("port");
const QString kAdd = QStringLiteral("add");
const QString kSetting = QStringLiteral("setting");
const QString kVerify = QStringLiteral("verify");
const QString kCompare = QStringLiteral("compare");
const QString kWait = QStringLiteral("wait");
const QString kAssign = QStringLiteral("assign");
const QString kAnswerTimeout = QStringLiteral("answer-timeout");
const QString kPlace = QStringLiteral("place");
const QString kSince = QStringLiteral("since");
const QString kCsv = QStringLiteral("csv");
const QString kPdf = QStringLiteral("pdf");
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

// A room's name, not a text: longer is a mistake.
constexpr int kMaxPlaceLength = 100;

// Longest wait the command line accepts: ten minutes.
constexpr int kMaxMSec = 600000;

constexpr const char* kRsPortArg = "the RS port number (1 or 2)";

// One row of the command table: what a command accepts and needs, so that the general checks in
// ParseCliOptions work without naming commands.
struct TCommandDef {
    const char* Name;
    TCliOptions::TCommand Command;
    int Positionals;      // after the command word
    const char* Missing;  // what the positional argument is, when it is missing
    QStringList Allowed;  // options besides the global ones
    bool NeedsPort;
    bool TakesJson;
};

// A new command needs a row here, a value in TCommand, a place in the "no command given" message
// and its lines in CliUsage; the texts are not derived from the table.
const QList<TCommandDef>& CommandDefs() {
    // Built on the first call and kept until the program ends, so ParseCliOptions can hold a
    // pointer to a row.
    static const QList<TCommandDef> defs{
        {"list", TCliOptions::TCommand::List, 0, "", {}, false, true},
        {"read",
         TCliOptions::TCommand::Read,
         1,
         kRsPortArg,
         {kPort, kAdd, kCompare, kPlace},
         true,
         true},
        {"write",
         TCliOptions::TCommand::Write,
         1,
         kRsPortArg,
         {kPort, kSetting, kVerify, kPlace},
         true,
         false},
        {"status", TCliOptions::TCommand::Status, 0, "", {kPort}, true, true},
        {"send", TCliOptions::TCommand::Send, 1, "the TEXT to send", {kPort, kWait}, true, false},
        {"probe",
         TCliOptions::TCommand::Probe,
         0,
         "",
         {kPort, kSetting, kAssign, kPlace},
         true,
         true},
        {"record", TCliOptions::TCommand::Record, 0, "", {kPlace, kSince, kCsv, kPdf}, false, true},
    };
    return defs;
}

// Accepts a whole number within both bounds, the bounds included. On failure a_Value stays as it
// was, so a default in the options survives; empty text, letters and numbers too large for an int
// fail through ok.
bool ToInt(const QString& a_Text, int a_Min, int a_Max, int& a_Value) {
    bool ok = false;
    const int value = a_Text.toInt(&ok);
    if (!ok || value < a_Min || value > a_Max) {
        return false;
    }
    a_Value = value;
    return true;
}

}  // namespace

// Written by hand, not produced by Qt's parser. The 500 and 600000 given for --wait repeat the
// default of WaitMSec and kMaxMSec and must be changed along with them.
QString CliUsage() {
    // Every line within 80 columns; a Japanese character takes two.
    return QStringLiteral(
        "Usage: pjconfig-cli [--ini FILE] [--verbose] [--json] COMMAND ...\n"
        "       pjconfig-cli --help | --version\n"
        "Reads and writes the projector settings of an AV control box on serial port\n"
        "PORT, as the pjconfig window does, for scripts and batches.\n"
        "Options for every command:\n"
        "  --ini FILE     use FILE as the settings file instead of the window's own\n"
        "                 (PJCONFIG_INI names one too; --ini wins)\n"
        "  --verbose      also copy every frame sent and received (送->, ->受) to\n"
        "                 standard error, each as a time-stamped log line\n"
        "  --json         print the result as one JSON object (list, read, status,\n"
        "                 probe)\n"
        "  --help         print this and exit\n"
        "  --version      print the version and exit\n"
        "Commands:\n"
        "  list\n"
        "      print the settings library: id, type, name\n"
        "  read --port PORT RSPORT [--add NAME | --compare NAME]\n"
        "      read the setting of RS port 1 or 2 and print its keys under [RS-232C-1]\n"
        "      or [RS-232C-2]; --add NAME also stores it as a user setting named NAME,\n"
        "      printed under its section; --compare NAME prints instead one line per\n"
        "      key whose value differs from the setting NAME: key, the device's value,\n"
        "      NAME's value, by tabs (exit 1 when any differs, 0 when none)\n"
        "  write --port PORT RSPORT [--setting NAME] [--verify]\n"
        "      write the setting assigned to the port (a port without one is refused);\n"
        "      --setting NAME assigns NAME first (\"未設定\": none, which deletes the\n"
        "      device's setting); --verify reads it back and compares\n"
        "  status --port PORT\n"
        "      print the device's status table (not on VORX-7QQ)\n"
        "  send --port PORT TEXT [--wait MS]\n"
        "      send ESC TEXT CR and print every frame received within --wait MS\n"
        "      milliseconds (default 500, at most 600000); none is a failure\n"
        "  probe --port PORT [--setting NAME]... [--assign RSPORT]\n"
        "      find the settings a projector on PORT answers to: each setting's status\n"
        "      request with its serial parameters, the answer against its\n"
        "      notifications; one line per setting: name, result, time in ms, answer\n"
        "      in hex, by tabs. Each wait is the setting's receive time-out, at most\n"
        "      3 s. Exit 0 when a setting matched, 1 when none did (standard error then\n"
        "      says what to check). --assign RSPORT assigns the one match to RS port 1\n"
        "      or 2 and raises its time-out to twice the answer time + 0.5 s, rounded\n"
        "      up to seconds (never lowered; presets keep theirs)\n"
        "  record [--place P] [--since YYYY-MM-DD] (--csv FILE | --pdf FILE | --json)\n"
        "      export the work record (of place P, from that day on): CSV for Excel,\n"
        "      a handover report as PDF, or one JSON object. When no entry matches,\n"
        "      standard error says so and names the places there are, no file is\n"
        "      written and the exit status is 1\n"
        "--place TEXT on read, write and probe: the place the work record notes for\n"
        "this run (without it, the place set in the window).\n"
        "PORT is a serial port name as the system gives it (/dev/ttyUSB0, COM3).\n"
        "Exit status: 0 done; 1 the device did not do what was asked, or no record\n"
        "entry matched; 2 bad usage, unknown setting, rejected name, no setting\n"
        "assigned to the port, status on VORX-7QQ, settings file not readable or\n"
        "writable.\n");
}

// The version macro is joined to its neighbours as adjacent string literals, so it must itself
// expand to a string literal.
QString CliVersion() {
    return QStringLiteral("pjconfig-cli " PJCONFIG_FILE_VERSION "\n");
}

namespace {

// Qt's parser writes "Unknown option 'x'."; ours are lower case, without
// the full stop, and name options as they are typed.
QString ParserErrorText(const QCommandLineParser& a_Parser) {
    // Only the first unknown option is named. Qt reads a single dash as a row of one-letter
    // options, so "-port" is reported as "unknown option -p", while "--prot" comes back whole.
    const QStringList unknown = a_Parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        return QStringLiteral("unknown option %1%2")
            .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
    }
    // Other errors keep Qt's wording: "Missing value after '--port'." becomes "missing value after
    // '--port'".
    QString text = a_Parser.errorText();
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    // Indexing the first character needs a text that is not empty.
    if (!text.isEmpty()) {
        text[0] = text[0].toLower();
    }
    return text;
}

}  // namespace

// On Ok a_Options is replaced as a whole; on any other result it is untouched. a_Error is set only
// on Error. The order of the checks matters, as later steps index the positional arguments and
// rely on the table checks before them.
TCliParseResult ParseCliOptions(const QStringList& a_Arguments, TCliOptions& a_Options,
                                QString& a_Error) {
    QCommandLineParser parser;
    // Built apart from the list below because the hidden flag has to be set on the object. It is
    // parsed like any other option.
    QCommandLineOption answerTimeout(kAnswerTimeout, {}, QStringLiteral("MS"));
    answerTimeout.setFlags(QCommandLineOption::HiddenFromHelp);
    // A third element is a value name and makes the option take a value; those without one are
    // plain switches. The descriptions stay empty, since the help comes from CliUsage.
    parser.addOptions({
        {kIni, {}, QStringLiteral("FILE")},
        {kVerbose, {}},
        {kJson, {}},
        {kPort, {}, QStringLiteral("PORT")},
        {kAdd, {}, QStringLiteral("NAME")},
        {kSetting, {}, QStringLiteral("NAME")},
        {kVerify, {}},
        {kCompare, {}, QStringLiteral("NAME")},
        {kWait, {}, QStringLiteral("MS")},
        {kAssign, {}, QStringLiteral("RSPORT")},
        {kPlace, {}, QStringLiteral("TEXT")},
        {kSince, {}, QStringLiteral("YYYY-MM-DD")},
        {kCsv, {}, QStringLiteral("FILE")},
        {kPdf, {}, QStringLiteral("FILE")},
        {kHelp, {}},
        {kVersion, {}},
        answerTimeout,
    });
    // parse() reports failure to the caller, where process() would print and exit by itself. It
    // skips the first list element as the program name, so one is put in front; otherwise the
    // user's first argument would be lost. The error can quote what the user typed and is escaped.
    if (!parser.parse(QStringList{QStringLiteral("pjconfig-cli")} + a_Arguments)) {
        a_Error = EscapeControls(ParserErrorText(parser));
        return TCliParseResult::Error;
    }
    // Answered before the command is looked at, so --help works with no command or a wrong one. An
    // unknown option beside it still fails above, and --help wins over --version.
    if (parser.isSet(kHelp)) {
        return TCliParseResult::Help;
    }
    if (parser.isSet(kVersion)) {
        return TCliParseResult::Version;
    }
    const QStringList positionals = parser.positionalArguments();
    // value(0) gives an empty string when there are no positional arguments, so this may come
    // before the check for a missing command.
    const bool probe = positionals.value(0) == QLatin1String("probe");
    // optionNames() lists an option once per occurrence, which is how a repeat shows. Without this
    // check value() would quietly take the last one given.
    for (const QString& name : parser.optionNames()) {
        // probe takes several settings; everything else once.
        if (parser.optionNames().count(name) > 1 && !(probe && name == kSetting)) {
            a_Error = QStringLiteral("--%1 given more than once").arg(name);
            return TCliParseResult::Error;
        }
    }

    if (positionals.isEmpty()) {
        a_Error =
            QStringLiteral("no command given (list, read, write, status, send, probe or record)");
        return TCliParseResult::Error;
    }
    const QString word = positionals.first();
    const TCommandDef* def = nullptr;
    for (const TCommandDef& candidate : CommandDefs()) {
        if (word == QLatin1String(candidate.Name)) {
            def = &candidate;
        }
    }
    if (def == nullptr) {
        a_Error = QStringLiteral("unknown command \"%1\"").arg(EscapeControls(word));
        return TCliParseResult::Error;
    }
    for (const QString& name : parser.optionNames()) {
        // These pass with any command here. --json is among them, but only some commands can print
        // it, so TakesJson decides right after this loop.
        const bool global =
            name == kIni || name == kVerbose || name == kJson || name == kAnswerTimeout;
        if (!global && !def->Allowed.contains(name)) {
            a_Error = QStringLiteral("%1: --%2 does not belong here").arg(word, name);
            return TCliParseResult::Error;
        }
    }
    if (parser.isSet(kJson) && !def->TakesJson) {
        a_Error = QStringLiteral("%1: --json does not belong here").arg(word);
        return TCliParseResult::Error;
    }
    // The command word is itself a positional argument, hence the minus one. "read" alone gives 0
    // against 1 and is told what is missing; "read 1 2" gives 2 against 1, and the element at
    // index 2, the first surplus one, is named.
    if (positionals.size() - 1 != def->Positionals) {
        a_Error = positionals.size() - 1 < def->Positionals
                      ? QStringLiteral("%1: %2 is missing").arg(word, QLatin1String(def->Missing))
                      : QStringLiteral("%1: unexpected argument \"%2\"")
                            .arg(word, EscapeControls(positionals.value(1 + def->Positionals)));
        return TCliParseResult::Error;
    }
    // "--port=" counts as set but has an empty value, so both are checked.
    if (def->NeedsPort && (!parser.isSet(kPort) || parser.value(kPort).isEmpty())) {
        a_Error = QStringLiteral("%1: --port PORT is needed").arg(word);
        return TCliParseResult::Error;
    }

    // Filled apart from a_Options, so that an error further down leaves the caller's options
    // unchanged.
    TCliOptions options;
    options.Command = def->Command;
    options.Verbose = parser.isSet(kVerbose);
    options.Json = parser.isSet(kJson);
    options.ComPort = parser.value(kPort);
    if (parser.isSet(kIni)) {
        options.IniFile = parser.value(kIni);
        // An empty IniFile stands for the default settings file, so "--ini=" must be refused here
        // or it would silently work on that file.
        if (options.IniFile.isEmpty()) {
            a_Error = QStringLiteral("--ini needs a file name");
            return TCliParseResult::Error;
        }
    }
    // Starts at 1 because 0 in AnswerTimeoutMSec means that the option was not given.
    if (parser.isSet(kAnswerTimeout) &&
        !ToInt(parser.value(kAnswerTimeout), 1, kMaxMSec, options.AnswerTimeoutMSec)) {
        a_Error = QStringLiteral("--answer-timeout needs a number of milliseconds from 1 to %1")
                      .arg(kMaxMSec);
        return TCliParseResult::Error;
    }
    if (def->Command == TCliOptions::TCommand::Read ||
        def->Command == TCliOptions::TCommand::Write) {
        // Index 1 exists: both commands have one positional argument in the table, and the count
        // was checked above.
        const QString rsPort = positionals[1];
        // Compared as text, so that forms a number conversion would let through, such as "01" or
        // "+1", are refused.
        if (rsPort != QLatin1String("1") && rsPort != QLatin1String("2")) {
            a_Error = QStringLiteral("%1: the RS port number is 1 or 2, not \"%2\"")
                          .arg(word, EscapeControls(rsPort));
            return TCliParseResult::Error;
        }
        options.RsPortNum = rsPort.toInt();
    }
    // The name itself is checked as the settings dialog checks it, later.
    options.Add = parser.isSet(kAdd);
    // value() is empty both for an absent option and for an empty one, so the flags beside the
    // names keep "--add=" apart from no --add at all.
    options.AddName = parser.value(kAdd);
    options.HasSetting = parser.isSet(kSetting);
    options.SettingName = parser.value(kSetting);
    options.Verify = parser.isSet(kVerify);
    options.Compare = parser.isSet(kCompare);
    options.CompareName = parser.value(kCompare);
    // The table allows these two for read alone, so the message can name that command.
    if (options.Compare && options.Add) {
        a_Error = QStringLiteral("read: --compare and --add do not go together");
        return TCliParseResult::Error;
    }
    if (def->Command == TCliOptions::TCommand::Send) {
        options.Text = positionals[1];
        // The frame is ESC + text + CR, one byte per character.
        const bool printable = std::all_of(options.Text.cbegin(), options.Text.cend(), [](QChar c) {
            // Space to tilde. This keeps ESC and CR, which frame the text, out of it, as well as
            // DEL and any character that does not fit one ASCII byte.
            return c.unicode() >= 0x20 && c.unicode() < 0x7F;
        });
        // The test for empty text is needed on its own, since all_of is true for an empty range.
        if (options.Text.isEmpty() || !printable) {
            a_Error = QStringLiteral("send: TEXT must be printable ASCII and not empty");
            return TCliParseResult::Error;
        }
        // Zero is allowed here. Without --wait the default in WaitMSec stays.
        if (parser.isSet(kWait) && !ToInt(parser.value(kWait), 0, kMaxMSec, options.WaitMSec)) {
            a_Error = QStringLiteral("send: --wait needs a number of milliseconds from 0 to %1")
                          .arg(kMaxMSec);
            return TCliParseResult::Error;
        }
    }
    if (def->Command == TCliOptions::TCommand::Probe) {
        // For probe the names go into ProbeSettings instead; the single-setting fields filled
        // above would hold just the last --setting.
        options.HasSetting = false;
        options.SettingName.clear();
        for (const QString& name : parser.values(kSetting)) {
            // Keeps the order of first mention: A, B, A becomes A, B. The comparison is exact, so
            // names differing in case both stay.
            if (!options.ProbeSettings.contains(name)) {
                options.ProbeSettings << name;
            }
        }
        if (parser.isSet(kAssign)) {
            const QString rsPort = parser.value(kAssign);
            if (rsPort != QLatin1String("1") && rsPort != QLatin1String("2")) {
                a_Error = QStringLiteral(
                              "probe: --assign takes the RS port number, 1 or 2, not "
                              "\"%1\"")
                              .arg(EscapeControls(rsPort));
                return TCliParseResult::Error;
            }
            // Stays 0 when --assign is not given.
            options.AssignRsPortNum = rsPort.toInt();
        }
    }
    options.HasPlace = parser.isSet(kPlace);
    // Trimmed before the length is measured, so surrounding spaces do not count: 100 characters
    // pass, 101 do not. A place of spaces alone becomes empty with HasPlace still true.
    options.Place = parser.value(kPlace).trimmed();
    if (options.Place.size() > kMaxPlaceLength) {
        a_Error = QStringLiteral("--place takes at most %1 characters").arg(kMaxPlaceLength);
        return TCliParseResult::Error;
    }
    if (def->Command == TCliOptions::TCommand::Record) {
        if (parser.isSet(kSince)) {
            options.Since = QDate::fromString(parser.value(kSince), Qt::ISODate);
            // Also catches days that do not exist, such as 2026-02-30. Without --since the date
            // stays null, which means all entries.
            if (!options.Since.isValid()) {
                a_Error = QStringLiteral("record: --since takes a day as YYYY-MM-DD, not \"%1\"")
                              .arg(EscapeControls(parser.value(kSince)));
                return TCliParseResult::Error;
            }
        }
        options.CsvFile = parser.value(kCsv);
        options.PdfFile = parser.value(kPdf);
        // Counts the options given, not the values, so "--csv=" passes as one output and gets the
        // more exact message about the file name below. "--csv a --json" counts 2 and is refused,
        // as is none.
        const int outputs =
            (parser.isSet(kCsv) ? 1 : 0) + (parser.isSet(kPdf) ? 1 : 0) + (options.Json ? 1 : 0);
        if (outputs != 1) {
            a_Error = QStringLiteral("record: one of --csv FILE, --pdf FILE or --json is needed");
            return TCliParseResult::Error;
        }
        if ((parser.isSet(kCsv) && options.CsvFile.isEmpty()) ||
            (parser.isSet(kPdf) && options.PdfFile.isEmpty())) {
            a_Error = QStringLiteral("record: --csv and --pdf need a file name");
            return TCliParseResult::Error;
        }
    }
    a_Options = options;
    return TCliParseResult::Ok;
}
