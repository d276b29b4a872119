// pjconfig-devsim: the simulated device, or with --projector a projector, on a
// pseudo-terminal, for running and testing pjconfig without hardware. Prints
// the port path to open, then serves until SIGINT/SIGTERM (or a simulated
// hang-up).

#include "CL_CmdStr.h"
#include "DeviceSimulator.h"
#include "ProjectorSimulator.h"
#include "SimPtyEndpoint.h"
#include "devsim_projector.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <climits>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The models the device comes as, exactly as it names itself; the first is
// the default.
const QStringList c_Models = {QStringLiteral("KTR-PV71A"), QStringLiteral("KTR-PV72B"),
                              QStringLiteral("KTR-PV72C"), QStringLiteral("VORX-7QQ")};

// The battery answer carries the level in four digits.
constexpr int c_MaxBatteryLevel = 9999;

// The handler writes to the first socket, and the notifier in Serve watches the second. They are
// global because a signal handler is given nothing but the signal number.
int g_SignalFds[2] = {-1, -1};

// Turns a signal into one byte on the socket pair, which wakes the event loop. The byte holds the
// signal number, but its reader treats SIGINT and SIGTERM alike.
void OnSignal(int a_Signal) {
    // Only async-signal-safe work here; the event loop does the rest.
    const char l_Byte = static_cast<char>(a_Signal);
    [[maybe_unused]] const ssize_t l_N = ::write(g_SignalFds[0], &l_Byte, 1);
}

bool InstallSignalHandlers() {
    // The sockets must exist before the first handler is installed, or an early signal would be
    // written to descriptor -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_SignalFds) != 0) {
        return false;
    }
    struct sigaction l_Action {};
    l_Action.sa_handler = OnSignal;
    sigemptyset(&l_Action.sa_mask);
    // A slow system call interrupted by the signal is resumed where the system allows it, instead
    // of failing with EINTR. The event loop is woken by the byte on the socket, not by the
    // interruption.
    l_Action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &l_Action, nullptr) == 0 &&
           ::sigaction(SIGTERM, &l_Action, nullptr) == 0;
}

// Writes the line in the local 8-bit encoding and flushes at once. Without the flush, a script
// reading stdout through a pipe would wait for the port path, since output to a pipe is held back
// until the buffer fills.
void Print(FILE* a_Stream, const QString& a_Line) {
    std::fputs(qPrintable(a_Line + QLatin1Char('\n')), a_Stream);
    std::fflush(a_Stream);
}

// Reads an integer option from a_Min to a_Max; false (with a message) when
// it is not one. a_Note, when given, closes the message in brackets.
bool IntOption(const QCommandLineParser& a_Parser, const QString& a_Name, int a_Min, int a_Max,
               int& a_Value, const QString& a_Note = {}) {
    // An option left out is no error: a_Value keeps what the caller put there, which is how the
    // defaults are set.
    if (!a_Parser.isSet(a_Name)) {
        return true;
    }
    bool l_Ok = false;
    const QString l_Text = a_Parser.value(a_Name);
    const int l_Value = l_Text.toInt(&l_Ok);
    // toInt also clears l_Ok for empty text, trailing letters and numbers too large for an int, so
    // these end in the same message as a value out of range.
    if (l_Ok && l_Value >= a_Min && l_Value <= a_Max) {
        a_Value = l_Value;
        return true;
    }
    // INT_MAX as the upper limit stands for "no limit" and is not shown. "--hangup-after 0" is
    // told it needs a number >= 1, "--battery 10000" a number from 0 to 9999, each followed by its
    // note in brackets.
    const QString l_Range = a_Max == INT_MAX
                                ? QStringLiteral("a number >= %1").arg(a_Min)
                                : QStringLiteral("a number from %1 to %2").arg(a_Min).arg(a_Max);
    Print(stderr, QStringLiteral("pjconfig-devsim: --%1 \"%2\": needs %3%4")
                      .arg(a_Name, l_Text, l_Range,
                           a_Note.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(a_Note)));
    return false;
}

// Options that only the device understands; MakeProjector refuses them. A new device option has to
// be added here as well as in main, or a projector would take it without a word. "delay", "link"
// and "verbose" serve both kinds and so stand in neither list.
const QStringList c_DeviceOptions = {QStringLiteral("model"),        QStringLiteral("silent"),
                                     QStringLiteral("garbage"),      QStringLiteral("split"),
                                     QStringLiteral("split-gap"),    QStringLiteral("trailing"),
                                     QStringLiteral("wrong-mode"),   QStringLiteral("unterminated"),
                                     QStringLiteral("hangup-after"), QStringLiteral("battery")};
// The counterpart for the projector, refused by MakeDevice. "projector" itself is missing because
// its presence is what selects MakeProjector.
const QStringList c_ProjectorOptions = {QStringLiteral("ini"), QStringLiteral("running"),
                                        QStringLiteral("no-answer"), QStringLiteral("wrong-byte")};

// What is served, and the line that tells the user where, given the port.
struct TFarEnd {
    // Null when the options were refused or the projector could not be loaded. The reason is
    // already on stderr by then, so main just returns 2.
    std::unique_ptr<TSimFarEnd> Sim;
    // A function rather than a text, because the port path is known only after the endpoint has
    // started. It holds copies of the details it prints.
    std::function<QString(const QString&)> Banner;
};

// An option of the other kind of far end is a mistake, not something to
// ignore: the user expects it to act.
bool RefuseOptions(const QCommandLineParser& a_Parser, const QStringList& a_Options,
                   const QString& a_Why) {
    // Stops at the first match in the order of a_Options, so the user sees one message even if
    // several options do not fit.
    for (const QString& l_Name : a_Options) {
        if (a_Parser.isSet(l_Name)) {
            Print(stderr, QStringLiteral("pjconfig-devsim: --%1 %2").arg(l_Name, a_Why));
            return false;
        }
    }
    return true;
}

// Builds the device from the command line: refuses projector options, checks the model, reads the
// numbers, then hands all faults over in one SetFaults call. Each failure prints its message and
// returns an empty TFarEnd, which also frees a simulator already made.
TFarEnd MakeDevice(const QCommandLineParser& a_Parser) {
    if (!RefuseOptions(a_Parser, c_ProjectorOptions, QStringLiteral("needs --projector"))) {
        return {};
    }
    auto l_Sim = std::make_unique<TDeviceSimulator>();
    if (a_Parser.isSet(QStringLiteral("model"))) {
        const QString l_Model = a_Parser.value(QStringLiteral("model"));
        // The comparison is exact, including case: "ktr-pv71a" is refused, and the message lists
        // the names that work.
        if (!c_Models.contains(l_Model)) {
            Print(stderr, QStringLiteral("pjconfig-devsim: unknown model \"%1\"; the models are %2")
                              .arg(l_Model, c_Models.join(QStringLiteral(", "))));
            return {};
        }
        l_Sim->SetModel(l_Model);
    }
    TSimFaults l_Faults;
    // The default promised by the help text of --split-gap. It must be set before IntOption runs,
    // which overwrites it only when the option is given.
    l_Faults.SplitGapMSec = 10;
    // Starts from the simulator's own level, so setting it back below changes nothing when
    // --battery is left out.
    int l_Battery = l_Sim->BatteryLevel();
    // The || chain ends at the first bad value, so one message is printed and the options after it
    // are not read.
    if (!IntOption(a_Parser, QStringLiteral("delay"), 0, INT_MAX, l_Faults.AnswerDelayMSec) ||
        !IntOption(a_Parser, QStringLiteral("split"), 0, INT_MAX, l_Faults.SplitChunkBytes) ||
        !IntOption(a_Parser, QStringLiteral("split-gap"), 0, INT_MAX, l_Faults.SplitGapMSec) ||
        !IntOption(a_Parser, QStringLiteral("hangup-after"), 1, INT_MAX, l_Faults.HangUpAfterFrames,
                   QStringLiteral("leave it out for a line that never hangs up")) ||
        !IntOption(a_Parser, QStringLiteral("battery"), 0, c_MaxBatteryLevel, l_Battery,
                   QStringLiteral("the answer holds four digits"))) {
        return {};
    }
    l_Sim->SetBatteryLevel(l_Battery);
    // Without --silent the value is empty and the loop does not run. "?COM, >PON," gives the two
    // operations ?COM and >PON: the blank is trimmed and the empty last part skipped.
    for (const QString& l_Op :
         a_Parser.value(QStringLiteral("silent")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        l_Faults.SilentOps.insert(l_Op.trimmed());
    }
    if (a_Parser.isSet(QStringLiteral("garbage"))) {
        // The literal macro takes the length from the array, so the leading zero byte counts.
        // Built from a plain char pointer, the text would end right there and be empty.
        l_Faults.Garbage = QByteArrayLiteral("\x00#noise\xff");
    }
    l_Faults.TrailingFrame = a_Parser.value(QStringLiteral("trailing"));
    l_Faults.WrongModeAnswer = a_Parser.isSet(QStringLiteral("wrong-mode"));
    l_Faults.Unterminated = a_Parser.isSet(QStringLiteral("unterminated"));
    l_Sim->SetFaults(l_Faults);

    if (a_Parser.isSet(QStringLiteral("verbose"))) {
        // The frames go to stderr, which leaves stdout to the port line alone.
        QObject::connect(
            l_Sim.get(), &TDeviceSimulator::FrameReceived,
            [](const QString& a_Content) { Print(stderr, QStringLiteral("<- ") + a_Content); });
        QObject::connect(l_Sim.get(), &TDeviceSimulator::FrameQueued, [](const QString& a_Content) {
            Print(stderr, QStringLiteral("-> ") + a_Content);
        });
    }
    // Read before l_Sim is moved into the result; afterwards the pointer here is null. The banner
    // then carries its own copy of the name.
    const QString l_Model = l_Sim->Model();
    return {
        std::move(l_Sim), [l_Model](const QString& a_Port) {
            return QStringLiteral("pjconfig-devsim: device on %1 (model %2)").arg(a_Port, l_Model);
        }};
}

// The projector's counterpart of MakeDevice: loads the setting, applies the faults and the power
// state, and returns an empty TFarEnd after printing the reason for a failure.
TFarEnd MakeProjector(const QCommandLineParser& a_Parser) {
    if (!RefuseOptions(a_Parser, c_DeviceOptions,
                       QStringLiteral("is for the device; a projector takes --delay, "
                                      "--no-answer, --wrong-byte and --running"))) {
        return {};
    }
    TSimProjector l_Projector;
    QString l_From;
    QString l_Error;
    // Fills l_Projector on success, l_From with the source shown in the banner, and l_Error with
    // the text printed on failure. If --ini is left out, an empty path is passed.
    if (!LoadSimProjector(a_Parser.value(QStringLiteral("projector")),
                          a_Parser.value(QStringLiteral("ini")), l_Projector, l_From, l_Error)) {
        Print(stderr, QStringLiteral("pjconfig-devsim: --projector: ") + l_Error);
        return {};
    }
    TSimProjectorFaults l_Faults;
    if (!IntOption(a_Parser, QStringLiteral("delay"), 0, INT_MAX, l_Faults.AnswerDelayMSec)) {
        return {};
    }
    l_Faults.Silent = a_Parser.isSet(QStringLiteral("no-answer"));
    l_Faults.WrongByte = a_Parser.isSet(QStringLiteral("wrong-byte"));
    auto l_Sim = std::make_unique<TProjectorSimulator>(l_Projector);
    l_Sim->SetFaults(l_Faults);
    l_Sim->SetRunning(a_Parser.isSet(QStringLiteral("running")));

    if (a_Parser.isSet(QStringLiteral("verbose"))) {
        // Moving the unique_ptr into the result does not move the simulator itself, so this
        // pointer stays good. The lambdas that hold it are connected to that same object's signals
        // and go when it is destroyed.
        TProjectorSimulator* l_Raw = l_Sim.get();
        QObject::connect(l_Raw, &TProjectorSimulator::CommandHeard, [l_Raw](const QString& a_What) {
            Print(stderr, QStringLiteral("<- %1 (the PC at %2 bit/s)")
                              .arg(a_What)
                              .arg(l_Raw->PcBitsPerSec()));
        });
        QObject::connect(
            l_Raw, &TProjectorSimulator::AnswerSent,
            [l_Raw](const QByteArray& a_Bytes, int a_PcBitsPerSec) {
                QString l_Line = HexLogLine(QStringLiteral("-> "), a_Bytes).trimmed();
                // A rate of 0 means that the PC's rate is unknown and is not reported as garbled.
                // For a projector at 9600, a PC at 19200 gets the remark, a PC at 9600 or 0 does
                // not.
                if (a_PcBitsPerSec > 0 && a_PcBitsPerSec != l_Raw->Projector().BitsPerSec) {
                    l_Line +=
                        QStringLiteral(" (the PC reads at %1 bit/s: garbled)").arg(a_PcBitsPerSec);
                }
                Print(stderr, l_Line);
            });
    }
    const QString l_Parity = l_Projector.Parity == TSimParity::Even  ? QStringLiteral("even")
                             : l_Projector.Parity == TSimParity::Odd ? QStringLiteral("odd")
                                                                     : QStringLiteral("no");
    // The name last: it may hold blanks and brackets.
    const QString l_Details = QStringLiteral("(%1 bit/s, %2 parity, from %3): ")
                                  .arg(l_Projector.BitsPerSec)
                                  .arg(l_Parity, l_From) +
                              l_Projector.Name;
    // l_Details is joined on with +, not put in with arg, so a "%1" in the projector's name stays
    // as it is.
    return {std::move(l_Sim), [l_Details](const QString& a_Port) {
                return QStringLiteral("pjconfig-devsim: projector on ") + a_Port + u' ' + l_Details;
            }};
}

// Runs the far end until a signal or a hang-up and returns the exit code: 1 if the handlers or the
// line cannot be set up, otherwise that of the event loop, which is 0 after quit. a_FarEnd must
// outlive the call, since the endpoint works on its simulator without owning it.
int Serve(QCoreApplication& a_App, const TFarEnd& a_FarEnd, const QString& a_Link) {
    // Comes before the link is created, so a signal during start-up does not kill the process and
    // leave the link behind. Its byte waits in the socket until exec runs the notifier.
    if (!InstallSignalHandlers()) {
        Print(stderr, QStringLiteral("pjconfig-devsim: cannot install signal handlers"));
        return 1;
    }
    QSocketNotifier l_SignalNotifier(g_SignalFds[1], QSocketNotifier::Read);
    QObject::connect(&l_SignalNotifier, &QSocketNotifier::activated, &a_App, [] {
        char l_Byte = 0;
        // Takes the byte out, or the socket would stay readable and the notifier fire again.
        [[maybe_unused]] const ssize_t l_N = ::read(g_SignalFds[1], &l_Byte, 1);
        QCoreApplication::quit();
    });

    // Lives on the stack, so every return from here on runs its destructor, which closes the line
    // and removes the link while the simulator still exists.
    TSimPtyEndpoint l_Endpoint(a_FarEnd.Sim.get());
    if (!l_Endpoint.Start(a_Link)) {
        Print(stderr, QStringLiteral("pjconfig-devsim: %1").arg(l_Endpoint.ErrorString()));
        return 1;
    }
    // A simulated hang-up ends the program, although the endpoint itself could be started again.
    QObject::connect(&l_Endpoint, &TSimPtyEndpoint::HungUp, &a_App, [] {
        Print(stderr, QStringLiteral("pjconfig-devsim: line hung up"));
        QCoreApplication::quit();
    });

    // Printed after Start has succeeded, so whoever reads the path can open it at once. Bytes sent
    // before exec runs wait in the pty.
    Print(stdout, a_FarEnd.Banner(l_Endpoint.PortPath()));
    return a_App.exec();
}

}  // namespace

// Returns 2 for a command line that cannot be served and otherwise what Serve returns.
int main(int argc, char* argv[]) {
    QCoreApplication l_App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pjconfig-devsim"));

    QCommandLineParser l_Parser;
    // Qt wraps the options' texts, not this one: lines of our own, within
    // 80 columns.
    l_Parser.setApplicationDescription(
        QStringLiteral("Simulated pjconfig device (or, with --projector, a projector) on a\n"
                       "pseudo-terminal. Prints the port path to open, then serves until\n"
                       "interrupted."));
    l_Parser.addHelpOption();
    // An entry with a third text, such as "MS", takes a value; one without is a flag, asked for
    // with isSet. The names are repeated as plain strings in the option lists and in MakeDevice
    // and MakeProjector, so a renamed option has to be changed there too.
    l_Parser.addOptions({
        {QStringLiteral("model"),
         QStringLiteral("Device model, as written here: %1 (default), %2.")
             .arg(c_Models.constFirst(), c_Models.mid(1).join(QStringLiteral(", "))),
         QStringLiteral("NAME")},
        {QStringLiteral("link"),
         QStringLiteral(
             "Port path to create (a symlink to the pty). Default: pjconfig-devsim-<pid> "
             "in the temp folder."),
         QStringLiteral("PATH")},
        {QStringLiteral("delay"),
         QStringLiteral("Answer each frame (a projector: each status request) after MS "
                        "milliseconds."),
         QStringLiteral("MS")},
        {QStringLiteral("silent"),
         QStringLiteral("Drop frames with these operations, e.g. ?COM,>PON,>PJC (no channel)."),
         QStringLiteral("OP[,OP...]")},
        {QStringLiteral("garbage"), QStringLiteral("Write garbage bytes before each answer.")},
        {QStringLiteral("split"), QStringLiteral("Write every answer in chunks of N bytes."),
         QStringLiteral("N")},
        {QStringLiteral("split-gap"),
         QStringLiteral("Milliseconds between two chunks of --split (default 10)."),
         QStringLiteral("MS")},
        {QStringLiteral("trailing"),
         QStringLiteral("Write a frame with this content right after each answer."),
         QStringLiteral("TEXT")},
        {QStringLiteral("wrong-mode"), QStringLiteral("Answer \">PJC 0\" with \"=MOD RUN\".")},
        {QStringLiteral("unterminated"), QStringLiteral("Write answers without their CR.")},
        {QStringLiteral("hangup-after"),
         QStringLiteral("Hang up the line on the Nth frame received (N >= 1), then exit. "
                        "Without it the line never hangs up."),
         QStringLiteral("N")},
        {QStringLiteral("battery"),
         QStringLiteral("Console box battery level, 0 to %1 (default 75).").arg(c_MaxBatteryLevel),
         QStringLiteral("N")},
        {QStringLiteral("verbose"),
         QStringLiteral("Log every frame (a projector: every command and answer) to stderr.")},
        {QStringLiteral("projector"),
         QStringLiteral("Play a projector instead of the device: the setting NAME of the settings "
                        "library (or a built-in preset), or a file holding one setting."),
         QStringLiteral("NAME")},
        {QStringLiteral("ini"),
         QStringLiteral("With --projector: the settings file to look NAME up in."),
         QStringLiteral("FILE")},
        {QStringLiteral("running"),
         QStringLiteral("With --projector: start powered on (default: standby).")},
        {QStringLiteral("no-answer"),
         QStringLiteral("With --projector: hear the commands, never answer.")},
        {QStringLiteral("wrong-byte"),
         QStringLiteral("With --projector: one byte of each answer is wrong.")},
    });
    // Ends the program by itself on --help or on an option not declared above, so the code below
    // sees known options only.
    l_Parser.process(l_App);
    if (!l_Parser.positionalArguments().isEmpty()) {
        Print(stderr, QStringLiteral("pjconfig-devsim: unexpected argument %1")
                          .arg(l_Parser.positionalArguments().constFirst()));
        return 2;
    }

    // The presence of --projector decides, not its value. The far end belongs to main and is
    // destroyed after Serve, and with it the endpoint, is done.
    TFarEnd l_FarEnd = l_Parser.isSet(QStringLiteral("projector")) ? MakeProjector(l_Parser)
                                                                   : MakeDevice(l_Parser);
    if (!l_FarEnd.Sim) {
        return 2;
    }
    return Serve(l_App, l_FarEnd, l_Parser.value(QStringLiteral("link")));
}
