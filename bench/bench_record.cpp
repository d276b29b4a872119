// pjconfig-bench-record: the work record's costs. Prints figures only;
// nothing here passes or fails. --quick runs fewer rounds.
//
// 1. Appending one entry: written, flushed and synced, in the folder given
//    as the first argument (default: a temporary folder, often a RAM disk;
//    give a folder on the disk the record will live on).
// 2. Opening the record window with 100,000 entries, a busy year: reading
//    the file, filling the list, until the window has been drawn; then
//    indexing the file alone, and reading every entry whole, as the
//    command line's export does.

#include "BenchClock.h"
#include "DialogSeam.h"
#include "WorkRecord.h"
#include "form_WorkRecord.h"
#include "wf_WorkRecorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Builds a reproducible entry from its index alone, so two runs measure the same data. Entries lie
// five minutes apart: index 13 is 1 January 2026 at 09:05, floor 2, room D, RS port 2, a write.
TWorkRecordEntry SampleEntry(int a_Index) {
    TWorkRecordEntry entry;
    // 100,000 entries cover about 347 days, so index 99,999 still falls in mid-December 2026. A
    // larger count or a wider step could run into 2027, while the window part writes all entries
    // to the one file for 2026.
    entry.Time = QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(a_Index * 300);
    entry.Place =
        QStringLiteral("%1F 会議室%2").arg(a_Index % 12 + 1).arg(QChar(u'A' + a_Index % 5));
    entry.Model = QStringLiteral("KTR-PV71A");
    entry.ComPort = QStringLiteral("COM3");
    entry.RsPort = a_Index % 2 + 1;
    entry.Operation = a_Index % 3 == 0 ? TWorkOperation::Read : TWorkOperation::Write;
    entry.Setting = QStringLiteral("EPSON 会議室");
    entry.Params = {QStringLiteral("9600 bps"), QStringLiteral("なし"), QStringLiteral("なし"),
                    QStringLiteral("5 秒"), QStringLiteral("2 秒")};
    entry.Commands = {QStringLiteral("50,57,52,20,4F,4E,0D"),
                      QStringLiteral("50,57,52,20,4F,46,46,0D"), QStringLiteral("50,57,52,3F,0D"),
                      QStringLiteral("50,57,52,3D,30,30,0D,3A"),
                      QStringLiteral("50,57,52,3D,30,31,0D,3A")};
    entry.Outcome = kWorkOutcomeDone;
    return entry;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Must exist before the window part creates its form, since Qt widgets need a QApplication.
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const bool quick = args.contains(QStringLiteral("--quick"));
    QTemporaryDir temporary;
    QString folder = temporary.path();
    // An argument without leading dashes replaces the temporary folder; with several, the last one
    // counts. Only the append part uses it, as the window part makes a temporary folder of its
    // own.
    for (const QString& arg : args) {
        if (!arg.startsWith(QStringLiteral("--"))) {
            folder = arg;
        }
    }

    // 1. Appends.
    if (!args.contains(QStringLiteral("--window"))) {
        // Skipped with --window. The record goes into a new, uniquely named subfolder, which
        // QTemporaryDir removes at the end of this block, so a record already in the given folder
        // is not appended to.
        QTemporaryDir dir(folder + QStringLiteral("/bench-record-XXXXXX"));
        const int count = quick ? 200 : 2000;
        std::vector<double> micros;
        const double cpuStart = CpuSeconds();
        for (int i = 0; i < count; ++i) {
            // One clock per entry gives a distribution, not just a mean. Building the sample entry
            // happens inside the timed call and counts too.
            QElapsedTimer clock;
            clock.start();
            const QString failure = AppendWorkRecord(dir.path(), SampleEntry(i));
            micros.push_back(static_cast<double>(clock.nsecsElapsed()) / 1000.0);
            if (!failure.isEmpty()) {
                std::fprintf(stderr, "%s\n", failure.toLocal8Bit().constData());
                return 1;
            }
        }
        // CPU time is taken over the whole loop and divided by the count, so it is a mean in
        // microseconds, unlike the wall-clock percentiles printed beside it.
        const double cpu = (CpuSeconds() - cpuStart) / count * 1e6;
        std::sort(micros.begin(), micros.end());
        std::printf("append, %d entries in %s:\n", count, qPrintable(dir.path()));
        // The percentiles are positions in the sorted list: of 2000 values, those at index 1000
        // and 1800; of 200, those at 100 and 180.
        std::printf(
            "  per entry: median %.0f us, 90th percentile %.0f us, max %.0f us; CPU %.0f us\n",
            micros[micros.size() / 2], micros[micros.size() * 9 / 10], micros.back(), cpu);
    }

    // 2. The window with 100,000 entries.
    {
        QTemporaryDir dir;
        const int count = 100000;
        // The file is put together in memory and written in one go; going through AppendWorkRecord
        // would pay the cost of a single append 100,000 times.
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            bytes += WorkRecordLine(SampleEntry(i));
        }
        // The year has to match the one SampleEntry starts in.
        QFile file(WorkRecordFilePath(dir.path(), 2026));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.flush()) {
            std::fprintf(stderr, "cannot write the sample record\n");
            return 1;
        }
        file.close();
        std::printf("window, %d entries (%.1f MB):\n", count,
                    static_cast<double>(bytes.size()) / 1e6);
        const int rounds = quick ? 1 : 5;
        std::vector<double> millis;
        std::vector<double> cpuMillis;
        std::vector<double> loadMillis;
        for (int round = 0; round < rounds; ++round) {
            // Dialogs, recorder and form are new in each round, so no round starts from a list
            // that is already filled.
            TScriptedDialogs dialogs;
            TWorkRecorder recorder;
            recorder.SetFolder(dir.path());
            QElapsedTimer clock;
            clock.start();
            const double cpuStart = CpuSeconds();
            TFormWorkRecord form(dialogs, recorder, {});
            // Called directly and before show(), so that reading and listing can be timed apart
            // from drawing.
            form.DoProcess_Load();
            loadMillis.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            form.show();
            if (!QTest::qWaitForWindowExposed(&form)) {
                std::fprintf(stderr, "the window did not show\n");
                return 1;
            }
            // Lets events still waiting after the exposure, paints among them, run before the
            // clock is read.
            QCoreApplication::processEvents();
            millis.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            cpuMillis.push_back((CpuSeconds() - cpuStart) * 1e3);
            // Guards the figures: a window that listed only part of the record would look fast.
            if (form.lvRecord->model()->rowCount() != count) {
                std::fprintf(stderr, "the window lists %d entries\n",
                             form.lvRecord->model()->rowCount());
                return 1;
            }
        }
        std::sort(millis.begin(), millis.end());
        std::sort(cpuMillis.begin(), cpuMillis.end());
        std::sort(loadMillis.begin(), loadMillis.end());
        // The middle element serves as median: index 2 of five rounds, index 0 of the single quick
        // one.
        std::printf("  read and listed (before the first paint): median %.0f ms\n",
                    loadMillis[loadMillis.size() / 2]);
        std::printf(
            "  open to drawn: median %.0f ms, max %.0f ms over %d rounds; CPU median %.0f ms\n",
            millis[millis.size() / 2], millis.back(), rounds, cpuMillis[cpuMillis.size() / 2]);
        QElapsedTimer clock;
        clock.start();
        double cpuStart = CpuSeconds();
        // Runs without a window, to show how much of the opening time above goes into the file.
        const TWorkRecordIndex index = IndexWorkRecord(dir.path());
        std::printf("  of which indexing the file: %.0f ms, CPU %.0f ms (%lld entries)\n",
                    static_cast<double>(clock.nsecsElapsed()) / 1e6,
                    (CpuSeconds() - cpuStart) * 1e3, static_cast<long long>(index.size()));
        clock.restart();
        cpuStart = CpuSeconds();
        const TWorkRecordRead read = ReadWorkRecord(dir.path());
        std::printf("  every entry read whole (the export): %.0f ms, CPU %.0f ms\n",
                    static_cast<double>(clock.nsecsElapsed()) / 1e6,
                    (CpuSeconds() - cpuStart) * 1e3);
        // Both ways of reading must find the same number of entries, or their times would not be
        // comparable.
        if (read.Entries.size() != index.size()) {
            std::fprintf(stderr, "the whole read holds %lld entries\n",
                         static_cast<long long>(read.Entries.size()));
            return 1;
        }
    }
    return 0;
}
