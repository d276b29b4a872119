// pjconfig-bench: timing of the device link against the simulator on a pty.
// Prints figures only; nothing here passes or fails. --quick shortens every
// section for a smoke run.

#include "BenchClock.h"
#include "BenchFloor.h"
#include "CL_Funcs.h"
#include "CL_cls_HardwareStatus.h"
#include "CL_cls_PjSettings.h"
#include "DeviceSimulator.h"
#include "SimPtyEndpoint.h"
#include "dm_IF_ForHardware.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

const QString kModel = QStringLiteral("KTR-PV71A");

struct TStats {
    double Min = 0;
    double Median = 0;
    double Max = 0;
};

TStats Summarise(std::vector<double> a_Values) {
    if (a_Values.empty()) {
        return {};
    }
    std::sort(a_Values.begin(), a_Values.end());
    const size_t n = a_Values.size();
    const double median =
        n % 2 != 0 ? a_Values[n / 2] : (a_Values[n / 2 - 1] + a_Values[n / 2]) / 2.0;
    return {a_Values.front(), median, a_Values.back()};
}

double ElapsedMSec(const QElapsedTimer& a_Timer) {
    return static_cast<double>(a_Timer.nsecsElapsed()) / 1e6;
}

// Runs the event loop for a_MSec, as an idle program would.
void RunEventLoop(int a_MSec) {
    QEventLoop loop;
    QTimer::singleShot(a_MSec, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A failed run has no acknowledgement behind its time: flag it.
QByteArray FailNote(int a_Failed, int a_Runs) {
    return a_Failed == 0 ? QByteArray()
                         : QString::asprintf("  [%d of %d FAILED]", a_Failed, a_Runs).toLatin1();
}

// Times the thread went to sleep of its own accord: one per wake-up.
long VoluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

// CPU and wake-ups spent by a_Work, per second of wall time.
struct TCpuFigure {
    double WallSec = 0;
    double CpuPercent = 0;
    double WakeUpsPerSec = 0;
};

TCpuFigure MeasureCpu(const std::function<void()>& a_Work) {
    const double cpuBefore = CpuSeconds();
    const long switchesBefore = VoluntarySwitches();
    QElapsedTimer timer;
    timer.start();
    a_Work();
    TCpuFigure f;
    f.WallSec = ElapsedMSec(timer) / 1000.0;
    f.CpuPercent = (CpuSeconds() - cpuBefore) / f.WallSec * 100.0;
    f.WakeUpsPerSec = static_cast<double>(VoluntarySwitches() - switchesBefore) / f.WallSec;
    return f;
}

// Counts log lines instead of printing them, so formatting costs stay in the
// figures; can end an event loop once a number of lines came.
struct TLogCounter {
    qint64 Lines = 0;
    qint64 QuitAt = -1;
    QEventLoop* Loop = nullptr;

    Tmod_IF_ForHardware::TLogWriter Writer() {
        return [this](const QString&) {
            if (++Lines == QuitAt && Loop != nullptr) {
                Loop->quit();
            }
        };
    }
};

QByteArray BurstFrames(int a_Count) {
    static const char* const kFrames[] = {
        "@RUN =PWR 1",
        "@RUN =VLI 0100200300400501",
        "@RUN =HOP:1 31",
        "@RUN =AOP 2",
        "@RUN =VLM 0300",
        "@RUN =PJP:0 10",
        "@RUN =MOD RUN",
        "@RUN =HOP:2 20",
        "@PJC:1 =PON 04504F4E0D",
        "@RUN =GPO:0 101010",
    };
    QByteArray bytes;
    for (int i = 0; i < a_Count; ++i) {
        bytes += '\x1b';
        bytes += kFrames[i % std::size(kFrames)];
        bytes += '\r';
    }
    return bytes;
}

// A link that is never opened: the burst is fed straight into its buffer.
struct TBurstLink {
    THardwareStatus Status;
    TPjSettings_ReadTemp ReadTemp;
    TLogCounter Log;
    Tmod_IF_ForHardware Link;

    TBurstLink() {
        ReadTemp.SetRsPortNum(1);
        Link.SetEnvSetting(kModel);
        Link.SetHardwareStatus(&Status);
        Link.SetPjSettings_ReadTemp(&ReadTemp);
        Link.SetLogWriter(Log.Writer());
    }
};

void BenchRoundTrip(Tmod_IF_ForHardware& a_Link, int a_Runs) {
    std::vector<double> times;
    int failed = 0;
    for (int i = 0; i < a_Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        failed += a_Link.SendCmd_ForPjConfig_RequestComSettings(1, true) ? 0 : 1;
        times.push_back(ElapsedMSec(timer));
    }
    const TStats s = Summarise(times);
    std::printf(
        "[1] round trip, one acknowledged transaction (@PJC:1 ?COM), %d runs:\n"
        "    min %.1f ms / median %.1f ms / max %.1f ms   (expected ~100 ms: the 100 ms pause "
        "after the send)%s\n",
        a_Runs, s.Min, s.Median, s.Max, FailNote(failed, a_Runs).constData());
}

void BenchDialogue(Tmod_IF_ForHardware& a_Link, int a_Runs) {
    std::vector<double> times;
    int failed = 0;
    for (int i = 0; i < a_Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        bool ok = a_Link.SendCmd_ForRun_SetPjConfigExecType(pjcExecType_Start, true);
        ok = ok && a_Link.SendCmd_ForPjConfig_RequestComSettings(1, true);
        ok = ok && a_Link.SendCmd_ForPjConfig_RequestPowerOnCmd(1, true);
        ok = ok && a_Link.SendCmd_ForPjConfig_RequestPowerOffCmd(1, true);
        ok = ok && a_Link.SendCmd_ForPjConfig_RequestPowerStatRequestCmd(1, true);
        ok = ok && a_Link.SendCmd_ForPjConfig_RequestPowerStatNotifyCmd(1, pjpsStandby, true);
        ok = ok && a_Link.SendCmd_ForPjConfig_RequestPowerStatNotifyCmd(1, pjpsRunning, true);
        ok = ok && a_Link.SendCmd_ForRun_SetPjConfigExecType(pjcExecType_Quit_WithoutUpdate, false);
        times.push_back(ElapsedMSec(timer));
        failed += ok ? 0 : 1;
        // The unwaited mode-end answer would otherwise sit in the buffer and
        // cost the next run a flush step.
        RunEventLoop(50);
    }
    const double median = Summarise(times).Median;
    constexpr double kFloorMSec = 7 * 100.0;
    std::printf(
        "[2] read dialogue (mode start, serial settings, 5 command requests: waited; mode end: "
        "not waited), %d runs:\n"
        "    median %.1f ms   floor 7 x 100 ms = %.0f ms   ratio %.3f   overhead %+.1f %%%s\n",
        a_Runs, median, kFloorMSec, median / kFloorMSec, (median / kFloorMSec - 1.0) * 100.0,
        FailNote(failed, a_Runs).constData());
}

// One run of pjconfig-cli, the simulator answering from this process
// meanwhile: its wall time in ms, or -1 when it failed.
double RunCli(const QString& a_Ini, const QStringList& a_Args) {
    QProcess cli;
    cli.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/pjconfig-cli"));
    cli.setArguments(QStringList{QStringLiteral("--ini"), a_Ini} + a_Args);
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.setStandardErrorFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&cli, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&cli, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    cli.start();
    loop.exec();
    const double msec = ElapsedMSec(timer);
    return cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0 ? msec : -1;
}

// `pjconfig-cli read` of RS port 1 (mode start, serial settings, five
// commands: 7 acknowledged steps of at least the 100 ms pause each), less
// `pjconfig-cli list` (the process's start and end and the settings file).
void BenchCliRead(const QString& a_PortPath, int a_Runs) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("pjconfig.ini"));
    std::vector<double> reads;
    std::vector<double> lists;
    int failed = 0;
    RunCli(ini, {QStringLiteral("list")});  // creates the file: not timed
    for (int i = 0; i < a_Runs; ++i) {
        const double read = RunCli(ini, {QStringLiteral("read"), QStringLiteral("--port"),
                                         a_PortPath, QStringLiteral("1")});
        const double list = RunCli(ini, {QStringLiteral("list")});
        failed += read < 0 || list < 0 ? 1 : 0;
        reads.push_back(read);
        lists.push_back(list);
        // The mode end's answer has been awaited by the program that sent it.
        RunEventLoop(20);
    }
    const double read = Summarise(reads).Median;
    const double list = Summarise(lists).Median;
    std::printf(
        "[2b] pjconfig-cli read of RS port 1, %d runs: median %.1f ms, less pjconfig-cli list "
        "(start, settings file, end) %.1f ms: %.1f ms%s\n",
        a_Runs, read, list, read - list, FailNote(failed, a_Runs).constData());
    std::printf("floor: read %.1f ms against 700 ms = %.3f x\n", read - list,
                (read - list) / 700.0);
}

void BenchBurstDirect(int a_Frames) {
    TBurstLink b;
    b.Link.DoProcess_AppendRxBytes(BurstFrames(a_Frames));
    QElapsedTimer timer;
    timer.start();
    while (!b.Link.RxBuff().isEmpty()) {
        b.Link.tmrRxBuffCheckTimer();
    }
    const double msec = ElapsedMSec(timer);
    std::printf(
        "[3a] burst handling, %d frames, ticks called directly: %.2f ms total, %.2f us/frame, "
        "%.0f frames/s (%lld handled)\n",
        a_Frames, msec, msec * 1000.0 / a_Frames, a_Frames / (msec / 1000.0),
        static_cast<long long>(b.Log.Lines));
}

void BenchBurstTimer(int a_Frames) {
    TBurstLink b;
    QEventLoop loop;
    b.Log.QuitAt = a_Frames;
    b.Log.Loop = &loop;
    // A guard, should the timer stall.
    QTimer::singleShot(a_Frames * 20 + 1000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    b.Link.DoProcess_AppendRxBytes(BurstFrames(a_Frames));
    loop.exec();
    const double msec = ElapsedMSec(timer);
    std::printf(
        "[3b] burst left to the 1 ms timer, %d frames: %.1f ms wall, %.3f ms/frame, %.0f frames/s "
        "(%lld handled; bound: one frame per 1 ms tick)\n",
        a_Frames, msec, msec / a_Frames, b.Log.Lines / (msec / 1000.0),
        static_cast<long long>(b.Log.Lines));
}

void BenchIdleCpu(int a_MSec) {
    const double cpuBefore = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    RunEventLoop(a_MSec);
    const double wallSec = ElapsedMSec(timer) / 1000.0;
    const double cpuSec = CpuSeconds() - cpuBefore;
    std::printf(
        "[4] idle CPU, port open on the pty for %.1f s: %.1f ms user+sys = %.3f %% of one core "
        "(target < 0.5 %%; includes the simulator, which runs in this process)\n",
        wallSec, cpuSec * 1000.0, cpuSec / wallSec * 100.0);
}

// A transaction whose answer never comes waits out the whole answer
// time-out; the simulator (in this process) stays silent meanwhile.
void BenchWaitCpu(Tmod_IF_ForHardware& a_Link, TDeviceSimulator& a_Sim, int a_BareMSec) {
    const TCpuFigure bare = MeasureCpu([a_BareMSec] { WaitMSec(a_BareMSec); });
    std::printf(
        "[5a] CPU during WaitMSec(%d): %.3f %% of one core, %.0f wake-ups/s (target < 0.5 %%)\n",
        a_BareMSec, bare.CpuPercent, bare.WakeUpsPerSec);

    TSimFaults faults;
    faults.SilentOps = {QStringLiteral("?COM")};
    a_Sim.SetFaults(faults);
    bool ok = true;
    const TCpuFigure wait =
        MeasureCpu([&] { ok = a_Link.SendCmd_ForPjConfig_RequestComSettings(1, true); });
    a_Sim.SetFaults(TSimFaults());
    std::printf(
        "[5b] CPU while a transaction waits out its answer time-out (%.1f s, %s): %.3f %% of one "
        "core, %.0f wake-ups/s (target < 0.5 %%)\n",
        wait.WallSec, ok ? "answered?!" : "timed out as expected", wait.CpuPercent,
        wait.WakeUpsPerSec);
}

// Cost of one received 32-byte chunk (append + one extraction tick) while the
// start of a frame whose CR has not come yet sits in the buffer.
void BenchChunkCost(qsizetype a_Pending, int a_Chunks) {
    TBurstLink b;
    b.Link.DoProcess_AppendRxBytes('\x1b' + QByteArray(a_Pending - 1, 'A'));
    b.Link.tmrRxBuffCheckTimer();
    const QByteArray chunk(32, 'B');
    std::vector<double> times;
    times.reserve(std::size_t(a_Chunks));
    for (int i = 0; i < a_Chunks; ++i) {
        QElapsedTimer timer;
        timer.start();
        b.Link.DoProcess_AppendRxBytes(chunk);
        b.Link.tmrRxBuffCheckTimer();
        times.push_back(ElapsedMSec(timer) * 1000.0);
    }
    const TStats s = Summarise(times);
    std::printf(
        "    %8lld bytes pending: median %8.2f us / max %8.2f us per chunk  (buffer after: %lld "
        "chars, %lld log lines)\n",
        static_cast<long long>(a_Pending), s.Median, s.Max,
        static_cast<long long>(b.Link.RxBuff().size()), static_cast<long long>(b.Log.Lines));
}

// The same unfinished frame arriving as it would: 32 bytes at a time.
void BenchUnfinishedStream(qsizetype a_Total) {
    TBurstLink b;
    const QByteArray chunk(32, 'C');
    qsizetype peak = 0;
    double maxUs = 0;
    QElapsedTimer total;
    total.start();
    b.Link.DoProcess_AppendRxBytes("\x1b");
    for (qsizetype sent = 1; sent < a_Total; sent += chunk.size()) {
        QElapsedTimer timer;
        timer.start();
        b.Link.DoProcess_AppendRxBytes(chunk);
        b.Link.tmrRxBuffCheckTimer();
        maxUs = std::max(maxUs, ElapsedMSec(timer) * 1000.0);
        peak = std::max(peak, b.Link.RxBuff().size());
    }
    std::printf(
        "[6b] %lld bytes of one unfinished frame in 32-byte chunks: %.1f ms total, max %.2f us "
        "per chunk, buffer peak %lld chars, %lld log lines\n",
        static_cast<long long>(a_Total), ElapsedMSec(total), maxUs, static_cast<long long>(peak),
        static_cast<long long>(b.Log.Lines));
}

// Frames queued faster than the 1 ms timer takes them, then a transaction's
// flush: what happens to the ones still queued at its limit.
void BenchFlushBacklog(int a_Frames) {
    TBurstLink b;
    const QByteArray last = "\x1b@RUN =AOP 1\r";  // the burst only ever says 2
    QElapsedTimer timer;
    timer.start();
    b.Link.DoProcess_AppendRxBytes(BurstFrames(a_Frames - 1) + last + "\x1b@RUN =PW");
    b.Link.DoProcess_FlushRxBuff();
    std::printf(
        "[7] flush with %d frames queued and an unfinished one behind them: %.0f ms, %lld frames "
        "handled, last frame applied: %s, buffer after: %lld chars\n",
        a_Frames, ElapsedMSec(timer), static_cast<long long>(b.Log.Lines),
        b.Status.AudioOutputSelStat() == aoutOutput_1 ? "yes" : "no",
        static_cast<long long>(b.Link.RxBuff().size()));
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const bool quick = QCoreApplication::arguments().contains(QStringLiteral("--quick"));

    TDeviceSimulator sim;
    sim.SetModel(kModel);
    // Realistic stored settings, so the answers have their usual length.
    sim.SetStoredComField(1, QStringLiteral("013000505"));
    sim.SetStoredCmdField(1, QStringLiteral("PON"), QStringLiteral("04504F4E0D"));
    sim.SetStoredCmdField(1, QStringLiteral("POF"), QStringLiteral("04504F460D"));
    sim.SetStoredCmdField(1, QStringLiteral("PRQ"), QStringLiteral("0351563F"));
    sim.SetStoredCmdField(1, QStringLiteral("PNT:0"), QStringLiteral("0330300D"));
    sim.SetStoredCmdField(1, QStringLiteral("PNT:1"), QStringLiteral("0330310D"));
    TSimPtyEndpoint pty(&sim);
    if (!pty.Start()) {
        std::fprintf(stderr, "pjconfig-bench: no pty: %s\n", qPrintable(pty.ErrorString()));
        return 1;
    }

    THardwareStatus status;
    TPjSettings_ReadTemp readTemp;
    readTemp.SetRsPortNum(1);
    TLogCounter log;
    Tmod_IF_ForHardware link;
    link.SetEnvSetting(kModel);
    link.SetHardwareStatus(&status);
    link.SetPjSettings_ReadTemp(&readTemp);
    link.SetLogWriter(log.Writer());

    TMyComPortSettings portSettings;
    portSettings.SetBaudrate(br38400);
    portSettings.SetParity(prNone);
    portSettings.SetFlowControl(fcHardware);
    if (!link.OpenComPort(pty.PortPath(), portSettings)) {
        std::fprintf(stderr, "pjconfig-bench: cannot open %s\n", qPrintable(pty.PortPath()));
        return 1;
    }

    std::printf(
        "pjconfig-bench (%s run; simulator %s in this process on %s, 38400 bit/s, RTS/CTS)\n",
        quick ? "quick" : "full", qPrintable(kModel), qPrintable(pty.PortPath()));
    PrintBenchLoad();
    std::fflush(stdout);
    BenchRoundTrip(link, quick ? 5 : 20);
    std::fflush(stdout);
    BenchDialogue(link, quick ? 2 : 5);
    std::fflush(stdout);
    // The program's own port is closed while another program reads.
    link.CloseComPort();
    BenchCliRead(pty.PortPath(), quick ? 3 : 10);
    if (!link.OpenComPort(pty.PortPath(), portSettings)) {
        std::fprintf(stderr, "pjconfig-bench: cannot open %s again\n", qPrintable(pty.PortPath()));
        return 1;
    }
    std::fflush(stdout);
    BenchBurstDirect(10000);
    BenchBurstTimer(quick ? 100 : 500);
    std::fflush(stdout);
    BenchIdleCpu(quick ? 2000 : 10000);
    std::fflush(stdout);
    BenchWaitCpu(link, sim, quick ? 1000 : 5000);
    std::fflush(stdout);
    std::printf("[6a] cost per received 32-byte chunk, unfinished frame pending:\n");
    for (const qsizetype pending :
         {qsizetype(64), qsizetype(1024), qsizetype(48 * 1024), qsizetype(1024 * 1024)}) {
        BenchChunkCost(pending, quick ? 64 : 256);
    }
    BenchUnfinishedStream(quick ? 256 * 1024 : 1024 * 1024);
    std::fflush(stdout);
    BenchFlushBacklog(3001);

    link.CloseComPort();
    return 0;
}
