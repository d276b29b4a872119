// pjconfig-bench-chatty: a chatty line against the link and an offscreen log
// pane, then against the program's own windows and the direct projector
// test, fed from a pseudo-terminal. Prints figures only; nothing here passes
// or fails. --quick shortens every section for a smoke run; --long feeds for
// the full minute; --only=1,3 runs only the sections named (for a profiler).

#include "BenchClock.h"
#include "BenchFloor.h"
#include "CL_cls_PjSettings.h"
#include "DialogSeam.h"
#include "LogPane.h"
#include "dm_IF_ForHardware.h"
#include "dm_IF_Pj.h"
#include "form_CmdTest_ForHardware.h"
#include "form_Main.h"
#include "form_PjSettings.h"
#include "wf_MainView.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace {

QByteArray Frame(int a_Bytes, int a_Index) {
    // ESC + content + CR; 5 bytes: a three-character content, 13: an answer.
    if (a_Bytes <= 5) {
        return QByteArray("\x1b") + QByteArray::number(100 + a_Index % 900) + '\r';
    }
    return QByteArray("\x1b@RUN =PWR ") + QByteArray::number(a_Index % 2) + '\r';
}

// The far end of the line: the master side of a pty, written without
// blocking so that the event loop of this process goes on.
class TFeeder {
  public:
    bool Open() {
        int slave = -1;
        if (openpty(&f_Master, &slave, nullptr, nullptr, nullptr) != 0) {
            return false;
        }
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        f_Path = QString::fromLocal8Bit(ttyname(slave));
        f_Slave = slave;  // kept open: a pty whose slave closes hangs up
        fcntl(f_Master, F_SETFL, fcntl(f_Master, F_GETFL) | O_NONBLOCK);
        return true;
    }
    ~TFeeder() {
        if (f_Master >= 0) {
            ::close(f_Master);
        }
        if (f_Slave >= 0) {
            ::close(f_Slave);
        }
    }
    QString Path() const { return f_Path; }
    // Writes what the pty takes now from a_Pending; returns the bytes taken.
    qsizetype Push(QByteArray& a_Pending) {
        qsizetype total = 0;
        while (!a_Pending.isEmpty()) {
            const ssize_t n =
                ::write(f_Master, a_Pending.constData(),
                        static_cast<size_t>(std::min<qsizetype>(a_Pending.size(), 4096)));
            if (n <= 0) {
                break;
            }
            a_Pending.remove(0, n);
            total += n;
        }
        return total;
    }

  private:
    int f_Master = -1;
    int f_Slave = -1;
    QString f_Path;
};

struct TRig {
    TFeeder Feeder;
    TLogPane Pane;
    Tmod_IF_ForHardware Link;
    qint64 Frames = 0;  // received-frame log lines
    qint64 Lines = 0;
    QStringList Notes;  // lines that are not frames (overflow)
    QElapsedTimer Clock;
    qint64 LastFrameMSec = 0;  // on Clock, when the last frame was handled
};

// Runs the event loop for a_MSec while a_Tick (if any) runs every ms; returns the
// worst lateness (ms) of a 20 ms timer, i.e. how long the window could not
// react.
double RunWithProbe(int a_MSec, const std::function<void()>& a_Tick) {
    QEventLoop loop;
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    feed.setInterval(1);
    if (a_Tick) {
        QObject::connect(&feed, &QTimer::timeout, a_Tick);
    }
    QElapsedTimer probeClock;
    probeClock.start();
    double worst = 0;
    qint64 last = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = probeClock.nsecsElapsed();
        worst = std::max(worst, static_cast<double>(now - last) / 1e6 - 20.0);
        last = now;
    });
    QTimer::singleShot(a_MSec, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    if (a_Tick) {
        feed.start();
    }
    probe.start();
    loop.exec();
    return worst;
}

// How a bench feeds lines to a pane and has them shown.
struct TPaneUnderTest {
    QPlainTextEdit& Widget;
    std::function<void(const QString&)> Append;
    std::function<void()> Show;  // everything appended so far on screen
};

QString LogLine() {
    return FormatLogLine(QDateTime::currentDateTime(), QStringLiteral("->受 @RUN =PWR 1"));
}

// CPU time a_Tick costs when a 1 ms timer runs it for a_MSec, per tick, in
// microseconds; the timer's own cost is taken off.
double CpuPerPacedTick(int a_MSec, const std::function<void()>& a_Tick) {
    const auto run = [a_MSec](const std::function<void()>& a_Body) {
        qint64 ticks = 0;
        const double cpu0 = CpuSeconds();
        RunWithProbe(a_MSec, [&] {
            a_Body();
            ++ticks;
        });
        return (CpuSeconds() - cpu0) / static_cast<double>(std::max<qint64>(ticks, 1));
    };
    const double bare = run([] {});
    const double loaded = run(a_Tick);
    return std::max(loaded - bare, 0.0) * 1e6;
}

void BenchLogLine(const TPaneUnderTest& a_Pane, const char* a_Label, int a_PacedMSec) {
    std::printf("[1] one log line (time stamp, append, shown on screen), %s:\n", a_Label);
    a_Pane.Widget.clear();
    for (const int fill : {0, TLogPane::kMaxLines}) {
        if (fill > 0) {
            QStringList lines;
            for (int i = 0; i < fill; ++i) {
                lines << FormatLogLine(QDateTime::currentDateTime(), QStringLiteral("fill"));
            }
            a_Pane.Widget.appendPlainText(lines.join(u'\n'));
            QCoreApplication::processEvents();
        }
        // A line every millisecond, each in its own event-loop turn: what a
        // device answering all the time costs.
        const double paced = CpuPerPacedTick(a_PacedMSec, [&] { a_Pane.Append(LogLine()); });
        a_Pane.Show();
        QCoreApplication::processEvents();
        // A burst: many lines in one turn, then shown.
        constexpr int kLines = 2000;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kLines; ++i) {
            a_Pane.Append(LogLine());
        }
        a_Pane.Show();
        QCoreApplication::processEvents();
        const double burst = static_cast<double>(timer.nsecsElapsed()) / 1e3 / kLines;
        std::printf(
            "    %5d lines before: %7.1f us CPU/line at 1000 lines/s, %7.1f us/line in a burst\n",
            fill, paced, burst);
        a_Pane.Widget.clear();
    }
}

// The far end, writing units (frames, bytes) at a_PerSec from a thread of
// its own, so that the figures can leave its CPU time out.
class TPacedWriter {
  public:
    TPacedWriter(TFeeder& a_Feeder, double a_PerSec, int a_UnitBytes,
                 std::function<QByteArray(qint64)> a_Unit)
        : f_Thread([this, &a_Feeder, a_PerSec, a_UnitBytes, a_Unit = std::move(a_Unit)] {
              QElapsedTimer clock;
              clock.start();
              QByteArray pending;
              qint64 queued = 0;
              while (!f_Stop) {
                  const auto due =
                      static_cast<qint64>(static_cast<double>(clock.elapsed()) / 1000.0 * a_PerSec);
                  while (queued < due) {
                      pending += a_Unit(queued++);
                  }
                  a_Feeder.Push(pending);
                  // Units whole in the pty (all units of a run are as long).
                  f_Fed = queued - (pending.size() + a_UnitBytes - 1) / a_UnitBytes;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              f_Cpu = ThreadCpuSeconds();
          }) {}
    ~TPacedWriter() { Stop(); }
    void Stop() {
        f_Stop = true;
        if (f_Thread.joinable()) {
            f_Thread.join();
        }
    }
    qint64 Fed() const { return f_Fed; }
    double Cpu() const { return f_Cpu; }  // after Stop()

  private:
    std::atomic<bool> f_Stop{false};
    std::atomic<qint64> f_Fed{0};
    double f_Cpu = 0;
    std::thread f_Thread;  // last: starts once the rest is set up
};

// What a paced run cost the reading side: CPU time per frame handled and
// the share of a core, the far end's thread left out.
struct TPacedCost {
    double CpuPerFrameUs = 0;
    double CoreShare = 0;
};

// a_Print false: a warm-up, or a run whose figures the caller prints.
TPacedCost BenchPaced(TFeeder& a_Feeder, qint64& a_Frames, int a_FrameBytes, int a_MSec,
                      bool a_Print = true) {
    a_Frames = 0;
    QElapsedTimer clock;
    clock.start();
    const double cpu0 = CpuSeconds();
    // 38400 bit/s, 10 bits a byte
    TPacedWriter writer(
        a_Feeder, 3840.0 / a_FrameBytes, a_FrameBytes,
        [a_FrameBytes](qint64 a_Index) { return Frame(a_FrameBytes, static_cast<int>(a_Index)); });
    const double worst = RunWithProbe(a_MSec, {});
    const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const qint64 handledInTime = a_Frames;
    writer.Stop();
    const double cpu = CpuSeconds() - cpu0 - writer.Cpu();
    const qint64 sent = writer.Fed();
    // What is still queued when the feed stops.
    QElapsedTimer catchUp;
    catchUp.start();
    while (a_Frames < sent && catchUp.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    const TPacedCost cost{handledInTime > 0 ? cpu * 1e6 / static_cast<double>(handledInTime) : 0.0,
                          cpu / wall};
    if (!a_Print) {
        return cost;
    }
    std::printf(
        "    %2d-byte frames: %6.0f sent/s, %6.0f handled/s, %5.1f %% of a core, "
        "%lld of %lld handled at the end (+%lld ms to catch up), window late by at most %.1f ms\n",
        a_FrameBytes, static_cast<double>(sent) / wall, static_cast<double>(handledInTime) / wall,
        100.0 * cpu / wall, static_cast<long long>(handledInTime), static_cast<long long>(sent),
        static_cast<long long>(catchUp.elapsed()), worst);
    return cost;
}

// The least a reader of the line can cost: a serial port on the same pty
// whose readyRead only reads and throws the bytes away, in the same event
// loop with the same probe timer. a_Frames counts whole frames read.
class TBareReader {
  public:
    TBareReader(const QString& a_Path, int a_FrameBytes, qint64& a_Frames)
        : f_FrameBytes(a_FrameBytes), f_Frames(a_Frames) {
        f_Port.setPortName(a_Path);
        QObject::connect(&f_Port, &QSerialPort::readyRead, [this] {
            f_Bytes += f_Port.readAll().size();
            f_Frames = f_Bytes / f_FrameBytes;
        });
    }
    bool Open() { return f_Port.open(QIODevice::ReadOnly); }

  private:
    QSerialPort f_Port;
    int f_FrameBytes;
    qint64& f_Frames;
    qint64 f_Bytes = 0;
};

double Median(QList<double> a_Values) {
    std::sort(a_Values.begin(), a_Values.end());
    const qsizetype n = a_Values.size();
    return n == 0 ? 0.0
                  : (n % 2 == 1 ? a_Values[n / 2] : (a_Values[n / 2 - 1] + a_Values[n / 2]) / 2);
}

void BenchBurst(TRig& a_Rig, int a_Frames) {
    a_Rig.Frames = 0;
    a_Rig.Notes.clear();
    QByteArray pending;
    for (int i = 0; i < a_Frames; ++i) {
        pending += Frame(13, i);
    }
    QElapsedTimer clock;
    clock.start();
    double worst = 0;
    while (a_Rig.Frames < a_Frames && clock.elapsed() < 120000) {
        worst = std::max(worst, RunWithProbe(100, [&] { a_Rig.Feeder.Push(pending); }));
        if (pending.isEmpty() && a_Rig.Link.RxBuffSize() == 0) {
            break;  // all fed and handled (or dropped)
        }
    }
    std::printf(
        "[3] burst of %d 13-byte frames fed at once: %lld handled in %lld ms, %s, "
        "window late by at most %.1f ms\n",
        a_Frames, static_cast<long long>(a_Rig.Frames), static_cast<long long>(clock.elapsed()),
        a_Rig.Notes.isEmpty() ? "nothing dropped" : qPrintable(a_Rig.Notes.join(u' ')), worst);
}

void BenchFlood(TRig& a_Rig, int a_MSec) {
    a_Rig.Frames = 0;
    a_Rig.Notes.clear();
    QByteArray chunk;
    for (int i = 0; i < 2000; ++i) {
        chunk += Frame(13, i);
    }
    QByteArray pending;
    qint64 fed = 0;
    const long rss0 = BenchRssKiB(QStringLiteral("self"));
    long peak = rss0;
    QElapsedTimer clock;
    clock.start();
    const double cpu0 = CpuSeconds();
    double worst = 0;
    while (clock.elapsed() < a_MSec) {
        worst = std::max(worst, RunWithProbe(500, [&] {
                             if (pending.size() < chunk.size()) {
                                 pending += chunk;
                             }
                             fed += a_Rig.Feeder.Push(pending);
                         }));
        peak = std::max(peak, BenchRssKiB(QStringLiteral("self")));
    }
    const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const qint64 stoppedAt = a_Rig.Clock.elapsed();
    // Settled once no frame came for 200 ms (a frame cut by the feed's end
    // stays unfinished in the buffer); the backlog was gone when the last
    // frame was handled. The CPU counts up to then, for the bytes fed.
    QElapsedTimer settle;
    settle.start();
    for (qint64 seen = -1; seen != a_Rig.Frames && settle.elapsed() < 120000;) {
        seen = a_Rig.Frames;
        RunWithProbe(200, [] {});
    }
    const double cpu = CpuSeconds() - cpu0;
    const qint64 backlogMSec = std::max<qint64>(a_Rig.LastFrameMSec - stoppedAt, 0);
    std::printf(
        "[4] flood for %.0f s as fast as the pty takes: %.1f MB fed, %lld frames handled "
        "(%.0f/s), %.0f %% of a core, %.2f us CPU per byte fed; RSS %ld -> %ld KiB (peak %ld); "
        "backlog gone %lld ms after the feed stopped; window late by at most %.1f ms; %s\n",
        wall, static_cast<double>(fed) / 1e6, static_cast<long long>(a_Rig.Frames),
        static_cast<double>(a_Rig.Frames) / wall, 100.0 * cpu / wall,
        fed > 0 ? cpu * 1e6 / static_cast<double>(fed) : 0.0, rss0,
        BenchRssKiB(QStringLiteral("self")), peak, static_cast<long long>(backlogMSec), worst,
        a_Rig.Notes.isEmpty() ? "nothing dropped" : qPrintable(a_Rig.Notes.join(u' ')));
}

// The program's own windows, created in the program's order with a settings
// file of their own, the console showing (its pane gets the lines and its
// status list is refreshed by every "@RUN" answer), on the far end's pty.
void BenchWindow(TFeeder& a_Feeder, int a_MSec, int a_FloorRuns, int a_FloorMSec) {
    QTemporaryDir dir;
    TScriptedDialogs dialogs;
    TFormMain form(dialogs);
    if (!dir.isValid() ||
        !form.FormCreate({QStringLiteral("pjconfig")}, dir.filePath(QStringLiteral("pjconfig")),
                         {a_Feeder.Path()})) {
        std::printf("[5] the program's windows: could not start them\n");
        return;
    }
    Tmod_IF_ForHardware link;
    TFormPjSettings settings(dialogs, &form);
    TFormCmdTest_ForHardware console(form.DebugMode(), &form);
    Tmod_IF_Pj pj;
    form.SetModules(&link, &settings, &console, &pj);
    // Counted on the way to the window's own log writer.
    qint64 frames = 0;
    link.SetLogWriter([&form, &frames](const QString& a_Text) {
        if (a_Text.startsWith(QStringLiteral("->受 "))) {
            ++frames;
        }
        form.DoProcess_WriteDebugMemo(a_Text);
    });
    form.show();
    form.cmbComPortList->setCurrentIndex(form.cmbComPortList->findText(a_Feeder.Path()));
    form.btnComPort_OpenClick();
    if (!link.IsPortOpen()) {
        std::printf("[5] the program's windows: the port did not open\n");
        return;
    }
    QCoreApplication::processEvents();
    // The first lines fill the glyph caches and lay out the window once:
    // no part of what a frame costs.
    BenchPaced(a_Feeder, frames, 5, 1000, false);
    // Against the floor: the window and a bare reader of the same feed, in
    // turns, so that a change of the machine's load falls on both alike.
    {
        QList<double> window;
        QList<double> bare;
        QList<double> share;
        for (int run = 0; run < a_FloorRuns; ++run) {
            const TPacedCost cost = BenchPaced(a_Feeder, frames, 5, a_FloorMSec, false);
            window << cost.CpuPerFrameUs;
            share << cost.CoreShare;
            form.btnComPort_CloseClick();
            {
                qint64 read = 0;
                TBareReader reader(a_Feeder.Path(), 5, read);
                if (!reader.Open()) {
                    std::printf("[5] the bare reader could not open the pty\n");
                    return;
                }
                bare << BenchPaced(a_Feeder, read, 5, a_FloorMSec, false).CpuPerFrameUs;
            }
            form.btnComPort_OpenClick();
            QCoreApplication::processEvents();
        }
        const double windowUs = Median(window);
        const double bareUs = Median(bare);
        std::printf(
            "[5] the main window showing its log, 5-byte frames at 38400 bit/s (768/s), median of "
            "%d runs of %d s each beside a bare reader: %.1f %% of a core\n",
            a_FloorRuns, a_FloorMSec / 1000, 100.0 * Median(share));
        std::printf(
            "floor: CPU per paced frame %.1f µs against %.1f µs of a bare reader = %.2f x\n",
            windowUs, bareUs, bareUs > 0 ? windowUs / bareUs : 0.0);
        std::fflush(stdout);
    }
    std::printf("[5] the main window showing its log, frames at 38400 bit/s for %d s:\n",
                a_MSec / 1000);
    std::fflush(stdout);
    BenchPaced(a_Feeder, frames, 5, a_MSec);
    std::fflush(stdout);
    BenchPaced(a_Feeder, frames, 13, a_MSec);
    console.show();
    QCoreApplication::processEvents();
    BenchPaced(a_Feeder, frames, 5, 1000, false);
    std::printf("    the console showing over it:\n");
    std::fflush(stdout);
    BenchPaced(a_Feeder, frames, 5, a_MSec);
    std::fflush(stdout);
    BenchPaced(a_Feeder, frames, 13, a_MSec);
    console.hide();
    form.close();
}

// The settings dialog's direct test of a projector: its module logs every
// read as a line of hex bytes into the dialog's pane; here random bytes at
// 38400 bit/s.
void BenchDirectTest(TFeeder& a_Feeder, int a_MSec) {
    TLogPane pane;
    pane.resize(800, 600);
    pane.show();
    Tmod_IF_Pj pj;
    qint64 lines = 0;
    TLogLineClock logClock;
    pj.SetLogWriter([&pane, &lines, &logClock](const QString& a_Text) {
        ++lines;
        pane.AppendLine(logClock.FormatNow(a_Text));
    });
    TMyComPortSettings portSettings;
    portSettings.SetBaudrate(br38400);
    portSettings.SetParity(prNone);
    portSettings.SetFlowControl(fcNone);
    if (!pj.OpenComPort(a_Feeder.Path(), portSettings)) {
        std::printf("[6] direct projector test: the port did not open\n");
        return;
    }
    const long rss0 = BenchRssKiB(QStringLiteral("self"));
    QElapsedTimer clock;
    clock.start();
    const double cpu0 = CpuSeconds();
    TPacedWriter writer(a_Feeder, 3840.0, 1, [](qint64 a_Index) {
        return QByteArray(1, static_cast<char>((a_Index * 2654435761LL) >> 13));
    });
    const double worst = RunWithProbe(a_MSec, {});
    const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    writer.Stop();
    const double cpu = CpuSeconds() - cpu0 - writer.Cpu();
    std::printf(
        "[6] direct projector test, random bytes at 38400 bit/s for %d s: %lld bytes, %lld log "
        "lines, %.1f %% of a core, RSS %ld -> %ld KiB, window late by at most %.1f ms\n",
        a_MSec / 1000, static_cast<long long>(writer.Fed()), static_cast<long long>(lines),
        100.0 * cpu / wall, rss0, BenchRssKiB(QStringLiteral("self")), worst);
    pj.CloseComPort();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool quick = args.contains(QStringLiteral("--quick"));
    const bool longRun = args.contains(QStringLiteral("--long"));
    QStringList only;
    for (const QString& arg : args) {
        if (arg.startsWith(QStringLiteral("--only="))) {
            only = arg.mid(7).split(u',');
        }
    }
    const auto runs = [&only](int a_Section) {
        return only.isEmpty() || only.contains(QString::number(a_Section));
    };

    TRig rig;
    if (!rig.Feeder.Open()) {
        std::fprintf(stderr, "pjconfig-bench-chatty: no pty: %s\n", strerror(errno));
        return 1;
    }
    rig.Pane.resize(800, 600);
    // As the main window's pane: long lines wrap.
    rig.Pane.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    rig.Pane.show();
    // As the main window logs: time stamp, then the pane.
    rig.Clock.start();
    TLogLineClock logClock;
    rig.Link.SetLogWriter([&rig, &logClock](const QString& a_Text) {
        if (a_Text.startsWith(QStringLiteral("->受 "))) {
            ++rig.Frames;
            rig.LastFrameMSec = rig.Clock.elapsed();
        } else {
            rig.Notes << a_Text;
        }
        rig.Pane.AppendLine(logClock.FormatNow(a_Text));
    });
    TMyComPortSettings portSettings;
    portSettings.SetBaudrate(br38400);
    portSettings.SetParity(prNone);
    portSettings.SetFlowControl(fcNone);
    if (!rig.Link.OpenComPort(rig.Feeder.Path(), portSettings)) {
        std::fprintf(stderr, "pjconfig-bench-chatty: cannot open %s\n",
                     qPrintable(rig.Feeder.Path()));
        return 1;
    }
    std::printf(
        "pjconfig-bench-chatty (%s run; windows on the %s platform, pty %s; log pane keeps %d "
        "lines, shows new ones every %d ms; receive buffer %lld bytes; load average %s)\n",
        quick ? "quick" : (longRun ? "long" : "full"), qPrintable(QGuiApplication::platformName()),
        qPrintable(rig.Feeder.Path()), TLogPane::kMaxLines, TLogPane::kFlushMSec,
        static_cast<long long>(Tmod_IF_ForHardware::kMaxRxBuffChars),
        BenchLoadAverage().constData());
    std::fflush(stdout);
    if (runs(1)) {
        BenchLogLine({rig.Pane, [&rig](const QString& a_Line) { rig.Pane.AppendLine(a_Line); },
                      [&rig] { rig.Pane.Flush(); }},
                     "log pane", quick ? 1000 : 5000);
        rig.Pane.Clear();
        {
            // For comparison: a plain edit without a line limit, with its undo
            // history, each line appended and painted on its own.
            QPlainTextEdit plain;
            plain.setReadOnly(true);
            plain.setLineWrapMode(QPlainTextEdit::NoWrap);
            plain.resize(800, 600);
            plain.show();
            BenchLogLine(
                {plain, [&plain](const QString& a_Line) { plain.appendPlainText(a_Line); }, [] {}},
                "plain edit, no limit", quick ? 1000 : 2000);
        }
    }
    std::fflush(stdout);
    const int pacedMSec = quick ? 2000 : (longRun ? 60000 : 10000);
    if (runs(2)) {
        std::printf("[2] frames at 38400 bit/s for %d s:\n", pacedMSec / 1000);
        BenchPaced(rig.Feeder, rig.Frames, 5, pacedMSec);
        std::fflush(stdout);
        BenchPaced(rig.Feeder, rig.Frames, 13, pacedMSec);
        std::fflush(stdout);
    }
    if (runs(3)) {
        BenchBurst(rig, quick ? 10000 : 100000);
        std::fflush(stdout);
    }
    if (runs(4)) {
        BenchFlood(rig, quick ? 3000 : (longRun ? 60000 : 20000));
    }
    rig.Link.CloseComPort();
    if (runs(5)) {
        BenchWindow(rig.Feeder, pacedMSec, quick ? 3 : 5, quick ? 1000 : 4000);
        std::fflush(stdout);
    }
    if (runs(6)) {
        BenchDirectTest(rig.Feeder, pacedMSec);
    }
    return 0;
}
