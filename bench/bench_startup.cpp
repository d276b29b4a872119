// pjconfig-bench-startup: pjconfig's start beside an empty Qt window's. Each
// program is started as a process (alternately, several times) and timed
// from its start to its first paint (both say so on standard error with
// PJCONFIG_FIRST_PAINT_MARK set); then its memory at rest is read. Prints
// figures only. --runs=N sets the number of runs of each (default 7).

#include "BenchFloor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cstdio>

namespace {

double Median(QList<double> a_Values) {
    std::sort(a_Values.begin(), a_Values.end());
    const qsizetype n = a_Values.size();
    if (n == 0) {
        return 0;
    }
    return n % 2 == 1 ? a_Values[n / 2] : (a_Values[n / 2 - 1] + a_Values[n / 2]) / 2;
}

struct TStart {
    double MSec = -1;  // to the first paint; -1: none came
    double RssMiB = 0;
};

// Starts a_Program, waits for its first paint, lets it settle for
// a_RestMSec and reads its memory, then ends it.
TStart TimeStart(const QString& a_Program, const QProcessEnvironment& a_Env, int a_RestMSec) {
    QProcess process;
    process.setProcessEnvironment(a_Env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    TStart start;
    QElapsedTimer clock;
    clock.start();
    process.start(a_Program, {});
    QByteArray said;
    while (process.waitForReadyRead(20000)) {
        said += process.readAllStandardError();
        if (said.contains("first paint\n")) {
            start.MSec = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (start.MSec >= 0) {
        QThread::msleep(static_cast<unsigned long>(a_RestMSec));
        start.RssMiB =
            static_cast<double>(BenchRssKiB(QString::number(process.processId()))) / 1024.0;
    } else {
        std::fprintf(stderr, "pjconfig-bench-startup: %s showed nothing: %s\n",
                     qPrintable(a_Program), said.constData());
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    return start;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    int runs = 7;
    for (const QString& arg : QCoreApplication::arguments()) {
        if (arg.startsWith(QStringLiteral("--runs="))) {
            runs = std::max(1, arg.mid(7).toInt());
        }
    }
    const QDir here(QCoreApplication::applicationDirPath());
    QTemporaryDir folder;
    QTemporaryDir runtime;
    // A copy of pjconfig in a folder of its own: its settings file and work
    // record go there, as for a portable copy on a USB stick.
    const QString pjconfig = folder.filePath(QStringLiteral("pjconfig"));
    if (!folder.isValid() || !runtime.isValid() ||
        !QFile::copy(here.filePath(QStringLiteral("pjconfig")), pjconfig)) {
        std::fprintf(stderr, "pjconfig-bench-startup: pjconfig not found beside the benchmark\n");
        return 1;
    }
    const QString empty = here.filePath(QStringLiteral("pjconfig-bench-emptywindow"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    env.insert(QStringLiteral("PJCONFIG_FIRST_PAINT_MARK"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("PJCONFIG_INSTANCE_KEY"),
               QStringLiteral("pjconfig-bench-") + QUuid::createUuid().toString(QUuid::Id128));
    std::printf(
        "pjconfig-bench-startup (%d runs of each, alternated; %s platform; load average %s)\n",
        runs, qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))),
        BenchLoadAverage().constData());
    std::fflush(stdout);
    constexpr int kRestMSec = 1000;
    // The first start of each fills the system's file cache and makes the
    // settings file: no part of an ordinary start.
    TimeStart(pjconfig, env, 0);
    TimeStart(empty, env, 0);
    QList<double> ours, emptys, oursRss, emptyRss;
    for (int run = 0; run < runs; ++run) {
        const TStart a = TimeStart(pjconfig, env, kRestMSec);
        const TStart b = TimeStart(empty, env, kRestMSec);
        if (a.MSec < 0 || b.MSec < 0) {
            return 1;
        }
        ours << a.MSec;
        emptys << b.MSec;
        oursRss << a.RssMiB;
        emptyRss << b.RssMiB;
    }
    const auto best = [](const QList<double>& a_Values) {
        return *std::min_element(a_Values.cbegin(), a_Values.cend());
    };
    std::printf(
        "pjconfig to its first paint: median %.0f ms, best %.0f ms; an empty window: "
        "median %.0f ms, best %.0f ms\n",
        Median(ours), best(ours), Median(emptys), best(emptys));
    std::printf("floor: start-up %.0f ms against %.0f ms of an empty window = %.2f x\n",
                Median(ours), Median(emptys), Median(ours) / Median(emptys));
    std::printf("floor: memory at rest %.1f MB against %.1f MB of an empty window = %.2f x\n",
                Median(oursRss), Median(emptyRss), Median(oursRss) / Median(emptyRss));
    return 0;
}
