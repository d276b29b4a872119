// pjconfig-bench-probe: timing of the probe against the projector stand-in on
// a pty. Prints figures only; nothing here passes or fails. --quick runs
// fewer rounds.
//
// 1. All five presets against a silent line, as the library has them: the
//    whole run beside the sum of the waits the rule sets (each setting's
//    receive time-out, at most 3 s), its floor: the quiet spell before each
//    send is the end of the wait before it.
// 2. The time the probe reports against the stand-in's answer delay.
// 3. How long a cancel takes to end the run.

#include "BenchFloor.h"
#include "CL_cls_PjSettings.h"
#include "DefaultSettingsFile.h"
#include "ProjectorSimulator.h"
#include "SimPtyEndpoint.h"
#include "dm_IF_Pj.h"
#include "wf_PjProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Both callbacks do nothing, so no display work enters the timings; the benchmarks read the rows
// from the probe after a run.
class TQuietHost : public TPjProbeHost {
  public:
    void DoProcess_ShowProbeProgress(int, int, int) override {}
    void DoProcess_ShowProbeRow(int, const TPjProbeRow&) override {}
};

struct TStats {
    double Min = 0;
    double Median = 0;
    double Max = 0;
};

// Sorts its own copy, so the caller's order is kept. With an even count the median is the upper of
// the two middle values: of 10 values it takes index 5, the sixth smallest. An empty list gives
// zeros, as when every round of a delay is missed.
TStats Summarise(std::vector<double> a_Values) {
    if (a_Values.empty()) {
        return {};
    }
    std::sort(a_Values.begin(), a_Values.end());
    return {a_Values.front(), a_Values[a_Values.size() / 2], a_Values.back()};
}

// Built on nanoseconds to keep fractions of a millisecond, which elapsed() would cut off.
double ElapsedMSec(const QElapsedTimer& a_Timer) {
    return static_cast<double>(a_Timer.nsecsElapsed()) / 1e6;
}

// The pointers are borrowed: a_List must outlive the probe run that uses them.
QList<const TPjSettings*> Pointers(const TPjSettingsList& a_List) {
    QList<const TPjSettings*> settings;
    for (int i = 0; i < a_List.Count(); ++i) {
        settings << a_List.Items(i);
    }
    return settings;
}

// A projector on a pty and the program's direct link to it.
struct TLine {
    // Members are destroyed in reverse order: the probe before the host and link it was built
    // from, the pty before the simulator attached to it, and the directory holding the port path
    // last.
    QTemporaryDir Dir;
    std::unique_ptr<TProjectorSimulator> Sim;
    TSimPtyEndpoint Pty;
    Tmod_IF_Pj Link;
    TQuietHost Host;
    TPjProbe Probe{Link, Host};

    explicit TLine(const TPjSettings& a_Setting) {
        TSimProjector projector;
        QString error;
        SimProjectorFromSetting(a_Setting, projector, error);
        Sim = std::make_unique<TProjectorSimulator>(projector);
        Pty.AttachSimulator(Sim.get());
        // With no pty there is nothing to time, so this ends the whole program with status 1.
        if (!Pty.Start(Dir.filePath(QStringLiteral("projector")))) {
            std::fprintf(stderr, "pty: %s\n", qPrintable(Pty.ErrorString()));
            std::exit(1);
        }
    }
};

void SilentLine(const TPjSettingsList& a_Presets, int a_Rounds) {
    std::printf("1. all five presets against a silent line (%d rounds)\n", a_Rounds);
    int waits = 0;
    for (int i = 0; i < a_Presets.Count(); ++i) {
        // The sum is the floor of a run: with no answers, the full wait of each preset has to
        // pass.
        waits += ProbeWaitMSec(a_Presets.Items(i)->CmdSettings().CmdReceiveTimeout());
    }
    TLine line(*a_Presets.Items(0));
    TSimProjectorFaults faults;
    faults.Silent = true;
    line.Sim->SetFaults(faults);
    std::vector<double> runs;
    for (int round = 0; round < a_Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        line.Probe.DoProcess_Probe(line.Pty.PortPath(), Pointers(a_Presets));
        runs.push_back(ElapsedMSec(timer));
    }
    const TStats stats = Summarise(runs);
    std::printf("   sum of the waits       %8d ms\n", waits);
    std::printf("   whole run (min/med/max) %7.1f / %.1f / %.1f ms\n", stats.Min, stats.Median,
                stats.Max);
    // For example, waits of 10000 ms and a median of 10050 ms print +0.50 % and "within"; the
    // limit would be 10100 ms.
    std::printf("   median over the waits   %+7.2f %%  (%s the 1 %% aimed at)\n",
                (stats.Median - waits) / waits * 100.0,
                stats.Median <= waits * 1.01 ? "within" : "OVER");
    // What the median has beyond the waits, spread evenly over the presets: 50 ms over five of
    // them is 10 ms per send.
    std::printf("   per send, open + write + close + classify: %.2f ms\n",
                (stats.Median - waits) / a_Presets.Count());
    PrintFloor("probe", stats.Median / 1000.0, waits / 1000.0, "s", "s of waits");
}

void AnswerDelay(const TPjSettingsList& a_Presets, int a_Rounds) {
    std::printf(
        "2. the reported time against the stand-in's answer delay (EPSON, %d rounds);\n"
        "   \"stand-in\" is how late its answer really went out, \"error\" the probe's\n"
        "   worst distance from that\n",
        a_Rounds);
    std::printf("   %8s  %22s  %22s  %s\n", "delay", "reported min/med/max", "stand-in min/med/max",
                "error");
    TPjSettingsList one;
    std::unique_ptr<TPjSettings> epson;
    // The list takes ownership of the clone and leaves epson empty, so the setting is reached
    // through one.Items(0) from here on.
    a_Presets.GetItem(QStringLiteral("EPSON"))->Clone(epson);
    one.Add(std::move(epson));
    TLine line(*one.Items(0));
    QElapsedTimer heard;
    double sentAfter = 0;
    QObject::connect(line.Sim.get(), &TProjectorSimulator::CommandHeard, [&] { heard.start(); });
    QObject::connect(line.Sim.get(), &TProjectorSimulator::AnswerSent,
                     [&] { sentAfter = ElapsedMSec(heard); });
    for (const int delay : {0, 5, 20, 100, 500, 1500}) {
        TSimProjectorFaults faults;
        faults.AnswerDelayMSec = delay;
        line.Sim->SetFaults(faults);
        std::vector<double> reported;
        std::vector<double> real;
        double error = 0;
        int missed = 0;
        for (int round = 0; round < a_Rounds; ++round) {
            line.Probe.DoProcess_Probe(line.Pty.PortPath(), Pointers(one));
            const TPjProbeRow& row = line.Probe.Rows().first();
            // A round without a match is left out of the figures: sentAfter may still hold the
            // time of an earlier answer.
            if (!row.IsMatch()) {
                ++missed;
                continue;
            }
            reported.push_back(row.AnswerMSec);
            real.push_back(sentAfter);
            // Keeps the largest distance in either direction: 103 ms reported against 100.4 ms
            // real gives 2.6 ms.
            error = std::max(error, std::abs(row.AnswerMSec - sentAfter));
        }
        const TStats stats = Summarise(reported);
        const TStats realStats = Summarise(real);
        std::printf(
            "   %5d ms  %6.0f / %5.0f / %5.0f ms  %6.1f / %5.1f / %5.1f ms  %4.1f ms%s\n", delay,
            stats.Min, stats.Median, stats.Max, realStats.Min, realStats.Median, realStats.Max,
            error,
            missed > 0
                ? QString::asprintf("  [%d not matched: past the wait]", missed).toLatin1().data()
                : "");
    }
}

void Cancel(const TPjSettingsList& a_Presets, int a_Rounds) {
    std::printf("3. from Cancel() to the end of the run, a silent line (%d rounds)\n", a_Rounds);
    TLine line(*a_Presets.Items(0));
    TSimProjectorFaults faults;
    faults.Silent = true;
    line.Sim->SetFaults(faults);
    std::vector<double> latencies;
    for (int round = 0; round < a_Rounds; ++round) {
        QElapsedTimer sinceCancel;
        // Moves the cancel to another point of the run each round: % binds before +, so round 0
        // gives 50 ms, round 1 gives 87 ms and round 11 gives 50 + 7 = 57 ms. The shot fires from
        // the events handled inside DoProcess_Probe below.
        QTimer::singleShot(50 + 37 * round % 400, [&] {
            sinceCancel.start();
            line.Probe.Cancel();
        });
        line.Probe.DoProcess_Probe(line.Pty.PortPath(), Pointers(a_Presets));
        // The timer was started in the callback, so the time before the cancel is not counted.
        latencies.push_back(ElapsedMSec(sinceCancel));
    }
    const TStats stats = Summarise(latencies);
    std::printf("   min/med/max %.3f / %.3f / %.3f ms; the port closed each time: %s\n", stats.Min,
                stats.Median, stats.Max, line.Link.IsPortOpen() ? "NO" : "yes");
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    TPjSettingsList presets;
    BuildPresetList(presets);
    std::printf("pjconfig-bench-probe%s: the probe against the projector stand-in on a pty\n",
                quick ? " --quick" : "");
    PrintBenchLoad();
    // Each silent round costs the full sum of the waits, hence the fewest rounds here; with one
    // round, minimum, median and maximum are the same figure.
    SilentLine(presets, quick ? 1 : 5);
    AnswerDelay(presets, quick ? 3 : 10);
    Cancel(presets, quick ? 5 : 20);
    return 0;
}
