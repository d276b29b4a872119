// pjconfig-cli probe run as a process against the projector stand-in on a
// pseudo-terminal that this test serves, with a settings file of its own.
#include "CL_CmdStr.h"
#include "CL_cls_PjSettings.h"
#include "DefaultSettingsFile.h"
#include "IniFile.h"
#include "ProjectorSimulator.h"
#include "SimPtyEndpoint.h"
#include "TestFiles.h"
#include "WorkRecord.h"
#include "cls_RsPortSettings.h"
#include "wf_Messages.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <QtTest>

#include <memory>

#include <signal.h>

namespace {

// The defaults double as the result of a run that never started: Exit -1 is no status a process
// can return, so a comparison with an expected exit fails.
struct TRun {
    int Exit = -1;
    QString Out;
    QString Err;
};

// The user copy of EPSON in the test's library: id 6, time-out 1 s.
const QString kCopy = QStringLiteral("EPSON 会議室");

}  // namespace

class TestCliProbe : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void namesThePreset_data();
    void namesThePreset();
    void jsonAndSkippedSettings();
    void noMatch();
    void portThatDoesNotOpen();
    void assign_data();
    void assign();
    void probeIsRecorded();
    void stopSignalEndsTheProbe_data();
    void stopSignalEndsTheProbe();

  private:
    // The five presets and kCopy, every time-out 1 s so that the silent
    // ones cost little; the stand-in plays a_Name with a_Faults.
    void Prepare(const QString& a_Name, const TSimProjectorFaults& a_Faults = {});
    TRun Run(const QStringList& a_Args);

    // f_Pty holds a plain pointer to the object in f_Sim, and its port path lies in f_Dir. The
    // declaration order therefore also destroys them from the user down to what it uses.
    std::unique_ptr<QTemporaryDir> f_Dir;
    std::unique_ptr<TProjectorSimulator> f_Sim;
    std::unique_ptr<TSimPtyEndpoint> f_Pty;
    QString f_Ini;
};

// Qt Test calls this before each test function and again before each data row, so no row sees the
// settings or the work record that another one left.
void TestCliProbe::init() {
    f_Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(f_Dir->isValid());
    f_Ini = f_Dir->filePath("pjconfig.ini");
}

// The endpoint goes first because it points at the simulator, and the directory last because the
// endpoint was started on a path inside it.
void TestCliProbe::cleanup() {
    f_Pty.reset();
    f_Sim.reset();
    f_Dir.reset();
}

// Builds the whole setting of a test in order: the settings file, the projector derived from one
// of its entries, then the pseudo-terminal that serves it. f_Pty->PortPath() is usable only after
// this.
void TestCliProbe::Prepare(const QString& a_Name, const TSimProjectorFaults& a_Faults) {
    QVERIFY(DoProcess_CreateDefaultSettingsFile(f_Ini));
    TPjSettingsList list;
    list.Load(f_Ini);
    std::unique_ptr<TPjSettings> copy;
    // The copy keeps EPSON's commands and changes only name, id and type. One projector answer
    // therefore matches two settings, which the tests of shared sends and of ambiguous matches
    // depend on.
    list.GetItem(QStringLiteral("EPSON"))->Clone(copy);
    copy->SetPjSettingName(kCopy);
    copy->SetPjSettingId(6);
    copy->SetPjSettingType(pjtUser);
    list.Add(std::move(copy));
    for (int i = 0; i < list.Count(); ++i) {
        list.Items(i)->CmdSettings().SetCmdReceiveTimeout(1);
    }
    list.Save(f_Ini);

    TSimProjector projector;
    QString error;
    QVERIFY2(SimProjectorFromSetting(*list.GetItem(a_Name), projector, error), qPrintable(error));
    f_Sim = std::make_unique<TProjectorSimulator>(projector);
    f_Sim->SetFaults(a_Faults);
    f_Pty = std::make_unique<TSimPtyEndpoint>(f_Sim.get());
    QVERIFY2(f_Pty->Start(f_Dir->filePath("projector")), qPrintable(f_Pty->ErrorString()));
    // Has to follow the last save above, because tests later ask WasWritten about this same file
    // and must see only what the command did to it.
    AgeFile(f_Ini);
}

// Runs the command to its end and collects both streams. Exit stays -1 if it didn't start within
// 10 s, crashed, or was still running after 60 s; the last case also leaves a note in Err.
TRun TestCliProbe::Run(const QStringList& a_Args) {
    QProcess process;
    process.setProgram(QStringLiteral(PJ_CLI_PATH));
    process.setArguments(QStringList{"--ini", f_Ini} + a_Args);
    // The stand-in is served by this process's event loop while it runs.
    QEventLoop loop;
    // Connected before start(), so the end of a very short run can't be missed.
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    process.start();
    if (!process.waitForStarted(10000)) {
        return {};
    }
    // A short run may already be over when waitForStarted returns. Its finished signal has then
    // been emitted, and entering the loop would sit out the full 60 s.
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    TRun run;
    // Still running here means the timer, not the process, ended the loop. The process is killed
    // and waited for, since QProcess must not be destroyed around a live child.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        run.Err = QStringLiteral("(did not end)");
        return run;
    }
    // exitCode() means something only after a normal exit, so a crash is mapped to -1.
    run.Exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void TestCliProbe::namesThePreset_data() {
    QTest::addColumn<QString>("preset");
    for (const char* name : {"Sony", "EPSON", "RICOH", "NEC", "Panasonic"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

// Probes with the whole library against one preset's projector. The expected result is that preset
// alone, except for EPSON, where the copy matches too.
void TestCliProbe::namesThePreset() {
    QFETCH(QString, preset);
    TSimProjectorFaults faults;
    // A known delay gives the reported time a lower bound that can be checked.
    faults.AnswerDelayMSec = 40;
    Prepare(preset, faults);
    const TRun run = Run({"probe", "--port", f_Pty->PortPath()});
    QCOMPARE(run.Exit, 0);
    QCOMPARE(run.Err, QString());
    // One line per setting, in the library's order: name, result, time, hex.
    const QStringList lines = run.Out.split(u'\n', Qt::SkipEmptyParts);
    QStringList names;
    QStringList matched;
    for (const QString& line : lines) {
        // Empty parts are kept here, unlike in the split into lines: a silent setting leaves its
        // time and hex columns empty and must still count four.
        const QStringList columns = line.split(u'\t');
        QCOMPARE(columns.size(), 4);
        // Collected before the silent settings are skipped, so the order check below covers all
        // six settings.
        names << columns[0];
        if (columns[1] == QStringLiteral("応答なし")) {
            // Joining the two columns checks in one comparison that both are empty.
            QCOMPARE(columns[2] + columns[3], QString());
            continue;
        }
        QCOMPARE(columns[1], QStringLiteral("一致（待機中）"));
        matched << columns[0];
        const int msec = columns[2].toInt();
        // From the send, at least the delay; well within the 1 s wait.
        QVERIFY2(msec >= 39 && msec < 1000, qPrintable(line));
        // At least one byte, in upper-case pairs with single spaces between them and none at the
        // end.
        QVERIFY2(QRegularExpression(QStringLiteral("^([0-9A-F]{2} )*[0-9A-F]{2}$"))
                     .match(columns[3])
                     .hasMatch(),
                 qPrintable(line));
    }
    QCOMPARE(names, (QStringList{"Sony", "EPSON", "RICOH", "NEC", "Panasonic", kCopy}));
    const QStringList expected =
        preset == QLatin1String("EPSON") ? QStringList{preset, kCopy} : QStringList{preset};
    QCOMPARE(matched, expected);
    // Without --assign a probe only reads the settings file.
    QVERIFY(!WasWritten(f_Ini));
}

void TestCliProbe::jsonAndSkippedSettings() {
    Prepare(QStringLiteral("EPSON"));
    // A setting without a request is listed, not sent.
    TPjSettingsList list;
    list.Load(f_Ini);
    // Id 7 is free: the copy made by Prepare holds 6.
    list.Add(std::make_unique<TPjSettings>(QStringLiteral("empty"), 7, pjtUser));
    list.Save(f_Ini);
    // The names are given in reverse of the library's order. The checks below expect EPSON, the
    // copy, then "empty", so the output follows the library and not the arguments.
    const TRun run = Run({"--json", "probe", "--port", f_Pty->PortPath(), "--setting", "empty",
                          "--setting", kCopy, "--setting", "EPSON"});
    QCOMPARE(run.Exit, 0);
    const QJsonObject object = QJsonDocument::fromJson(run.Out.toUtf8()).object();
    QCOMPARE(object["port"].toString(), f_Pty->PortPath());
    QCOMPARE(object["matched"].toArray(), (QJsonArray{"EPSON", kCopy}));
    const QJsonArray settings = object["settings"].toArray();
    QCOMPARE(settings.size(), 3);
    const QJsonObject epson = settings[0].toObject();
    QCOMPARE(epson["result"].toString(), QStringLiteral("standby"));
    QCOMPARE(epson["text"].toString(), QStringLiteral("一致（待機中）"));
    QCOMPARE(epson["answer"].toString(), QStringLiteral("50 57 52 3D 30 30 0D 3A"));
    QCOMPARE(epson["timeout"].toInt(), 1);
    // The suggestion is twice the answer time plus 0.5 s, in whole seconds. With no delay set, an
    // answer after 10 ms gives 0.52 s, hence 1 s.
    QCOMPARE(epson["suggested_timeout"].toInt(), 1);
    QCOMPARE(epson["wait_ms"].toInt(), 1000);
    // The time varies from run to run, so only its being a number is checked.
    QVERIFY(epson["ms"].isDouble());
    // The copy has the same request as EPSON, so it is judged by EPSON's send and names it here.
    QCOMPARE(settings[1].toObject()["sent_with"].toString(), QStringLiteral("EPSON"));
    const QJsonObject empty = settings[2].toObject();
    QCOMPARE(empty["result"].toString(), QStringLiteral("skipped"));
    QCOMPARE(empty["text"].toString(), QStringLiteral("スキップ（状態要求なし）"));
    // Null, not 0: nothing was sent, so there is no time to report.
    QVERIFY(empty["ms"].isNull());
    // EPSON's request went out once, for both.
    QCOMPARE(f_Sim->ReceivedRaw(), QByteArray("PWR?\r"));
}

// The projector answers, but with a byte changed. That must be told apart from silence and still
// end with exit 1.
void TestCliProbe::noMatch() {
    TSimProjectorFaults faults;
    faults.WrongByte = true;
    Prepare(QStringLiteral("RICOH"), faults);
    const TRun run = Run({"probe", "--port", f_Pty->PortPath(), "--setting", "RICOH"});
    QCOMPARE(run.Exit, 1);
    // The time is the one column that can't be foreseen, so it is taken from the output itself.
    // Everything else, including that there is just one line, is compared exactly.
    QCOMPARE(run.Out, QStringLiteral("RICOH\t応答あり・不一致\t%1\t3D 53 50 53 3A 30 F2\n")
                          .arg(run.Out.section(u'\t', 2, 2)));
    // What to check next: the cable, the projector's port and menu, standby,
    // a setting the library lacks.
    QCOMPARE(run.Err, kMsg_ProbeNoMatch + u'\n');
    for (const char* word : {"ケーブル", "RS-232C", "スタンバイ", "ライブラリにない"}) {
        QVERIFY2(run.Err.contains(QString::fromUtf8(word)), word);
    }
}

void TestCliProbe::portThatDoesNotOpen() {
    // Which port, and why: in the message and in the JSON.
    Prepare(QStringLiteral("EPSON"));
    // A path inside the test's own directory, where nothing creates a file of this name.
    const QString missing = f_Dir->filePath("no-such-port");
    const TRun run = Run({"--json", "probe", "--port", missing, "--setting", "EPSON"});
    QCOMPARE(run.Exit, 1);
    const QString named = QStringLiteral("通信ポート %1 を開けませんでした: ").arg(missing);
    // Only the text up to the colon is compared, since the reason after it comes from the system.
    QVERIFY2(run.Err.contains(named), qPrintable(run.Err));
    // The JSON is still written to standard output when the port fails, so a caller that parses it
    // learns the reason too.
    const QJsonObject object = QJsonDocument::fromJson(run.Out.toUtf8()).object();
    QVERIFY2(object["error"].toString().contains(named), qPrintable(run.Out));
    QCOMPARE(object["matched"].toArray(), QJsonArray());
}

// Each row gives the --setting names, the projector's delay and what must follow in exit code,
// message and file. The exit codes separate success (0), no match (1) and a refusal to choose or
// assign (2).
void TestCliProbe::assign_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("delayMSec");
    QTest::addColumn<int>("exit");
    QTest::addColumn<int>("assignedId");  // -1: the file stays as it was
    QTest::addColumn<int>("timeoutAfter");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("copyId");  // the id kCopy has in the file
    // Answers after 700 ms: twice that and 0.5 s is 1.9 s, so 2 s is
    // suggested over the 1 s stored.
    QTest::newRow("a user setting gets the suggested time-out")
        << QStringList{kCopy} << 700 << 0 << 6 << 2
        << QStringLiteral(
               "「%1」を RS-232C-1 に割り当てました。コマンド受信タイムアウトを 1 秒から "
               "2 秒にしました。\n")
               .arg(kCopy)
        << 6;
    QTest::newRow("a preset keeps its own")
        << QStringList{"EPSON"} << 700 << 0 << 2 << 1
        << QStringLiteral(
               "「EPSON」を RS-232C-1 に割り当てました。プリセットのため、コマンド受信"
               "タイムアウトは 1 秒のままです（推奨 2 秒）。\n")
        << 6;
    // With no delay the suggestion stays at the stored 1 s, so the message carries no
    // recommendation, unlike the preset row above.
    QTest::newRow("a quick answer changes no time-out")
        << QStringList{"EPSON"} << 0 << 0 << 2 << 1
        << QStringLiteral(
               "「EPSON」を RS-232C-1 に割り当てました。コマンド受信タイムアウトは "
               "1 秒のままです。\n")
        << 6;
    // No --setting means the whole library is probed, and EPSON and its copy both match. The
    // command must refuse and not take the first.
    QTest::newRow("two matches are no choice")
        << QStringList{} << 0 << 2 << -1 << 1
        << QStringLiteral(
               "pjconfig-cli: probe: several settings match (EPSON, %1); name the one "
               "to assign with --setting\n")
               .arg(kCopy)
        << 6;
    QTest::newRow("no match, nothing assigned")
        << QStringList{"Sony"} << 0 << 1 << -1 << 1
        << kMsg_ProbeNoMatch + QStringLiteral("\n一致する設定がないため、割り当てていません。\n")
        << 6;
    // The assignment keeps only the id: one that names no setting alone is
    // never saved, and the old assignment stays.
    const QString mend = QStringLiteral(
        "この設定は書き込み・割り当てできません。［プロジェクター通信設定...］で新しい設定として"
        "追加し直すか、設定ファイルの ID を他と重複しない 1〜16 の値に直してください。\n");
    const QString noId = QStringLiteral("設定「%1」には ID がありません。").arg(kCopy);
    // The same sentence is expected twice: once as a warning about the file, once as the reason
    // for the refusal, followed by how to mend it.
    QTest::newRow("a setting without an id")
        << QStringList{kCopy} << 0 << 2 << -1 << 1
        << QStringLiteral("pjconfig-cli: warning: ") + noId + u'\n' + noId + u'\n' + mend << 0;
    const QString shared =
        QStringLiteral("設定「%1」の ID 2 は設定「EPSON」と同じです。").arg(kCopy);
    // The warnings name both settings that share id 2, each from its own side, but the refusal
    // names only the copy, which was the one asked for.
    QTest::newRow("a setting sharing EPSON's id")
        << QStringList{kCopy} << 0 << 2 << -1 << 1
        << QStringLiteral(
               "pjconfig-cli: warning: 設定「EPSON」の ID 2 は設定「%1」と同じです。\n"
               "pjconfig-cli: warning: ")
                   .arg(kCopy) +
               shared + u'\n' + shared + u'\n' + mend
        << 2;
}

void TestCliProbe::assign() {
    QFETCH(QStringList, settings);
    QFETCH(int, delayMSec);
    QFETCH(int, exit);
    QFETCH(int, assignedId);
    QFETCH(int, timeoutAfter);
    QFETCH(QString, err);
    QFETCH(int, copyId);
    TSimProjectorFaults faults;
    faults.AnswerDelayMSec = delayMSec;
    Prepare(QStringLiteral("EPSON"), faults);
    // Only the rows with a bad id rewrite the file. Port 1 gets setting 3 beforehand, so a refusal
    // that cleared or replaced the assignment would show in the comparison below.
    if (copyId != 6) {
        TPjSettingsList list;
        list.Load(f_Ini);
        list.GetItem(kCopy)->SetPjSettingId(copyId);
        list.Save(f_Ini);
        TRsPortSettingsList rsPorts;
        rsPorts.Load(f_Ini);
        rsPorts.Items(0)->SetPjSettingId(3);  // kept, not lost to the refusal
        rsPorts.Save(f_Ini);
    }
    // Read after all changes made by the test itself, so any later difference is the command's
    // doing.
    const QByteArray before = ReadAll(f_Ini);
    QStringList args{"probe", "--port", f_Pty->PortPath(), "--assign", "1"};
    for (const QString& name : settings) {
        args << "--setting" << name;
    }
    const TRun run = Run(args);
    QCOMPARE(run.Exit, exit);
    QCOMPARE(run.Err, err);
    // The run is recorded against the port only when its match went there.
    const TWorkRecordRead record = ReadWorkRecord(f_Dir->path());
    QCOMPARE(record.Entries.size(), 1);
    QCOMPARE(record.Entries[0].RsPort, assignedId < 0 ? 0 : 1);
    if (assignedId < 0) {
        // Compared byte by byte, so a refused assignment may not even rewrite the file with other
        // formatting.
        QCOMPARE(ReadAll(f_Ini), before);
        return;
    }
    TRsPortSettingsList rsPorts;
    rsPorts.Load(f_Ini);
    // Ports count from 1 on the command line and from 0 in the list: --assign 1 is Items(0), and
    // Items(1) must stay unassigned.
    QCOMPARE(rsPorts.Items(0)->PjSettingId(), assignedId);
    QCOMPARE(rsPorts.Items(1)->PjSettingId(), 0);
    TPjSettingsList list;
    list.Load(f_Ini);
    QCOMPARE(list.GetItem(assignedId)->CmdSettings().CmdReceiveTimeout(), timeoutAfter);
}

// Three runs leave two entries: a match that is assigned, a probe without a match, and a port that
// doesn't open, which adds nothing.
void TestCliProbe::probeIsRecorded() {
    Prepare(QStringLiteral("Sony"));
    const QString place = QStringLiteral("1F ホール");
    QCOMPARE(Run({"probe", "--port", f_Pty->PortPath(), "--place", place, "--assign", "2"}).Exit,
             0);
    QCOMPARE(Run({"probe", "--port", f_Pty->PortPath(), "--setting", "RICOH"}).Exit, 1);
    // A port that does not open reaches no projector: no entry.
    QCOMPARE(Run({"probe", "--port", f_Dir->filePath("none"), "--setting", "Sony"}).Exit, 1);

    const TWorkRecordRead record = ReadWorkRecord(f_Dir->path());
    QCOMPARE(record.Warnings, QStringList());
    QCOMPARE(record.Entries.size(), 2);
    // Entries come in the order of the runs, so the first is the assigned Sony probe.
    const TWorkRecordEntry& found = record.Entries[0];
    QCOMPARE(found.Operation, TWorkOperation::Probe);
    QCOMPARE(found.Place, place);
    QCOMPARE(found.ComPort, f_Pty->PortPath());
    QCOMPARE(found.RsPort, 2);
    QCOMPARE(found.Setting, QStringLiteral("Sony"));
    // value(0) yields an empty string on an empty list, so a missing entry fails the comparison
    // and doesn't read out of range.
    QCOMPARE(found.Params.value(0), QStringLiteral("38400 bps"));
    QCOMPARE(found.Commands.value(0), QStringLiteral("A9,17,2E,00,00,00,3F,9A"));
    QCOMPARE(found.Outcome, QStringLiteral("成功"));
    const TWorkRecordEntry& none = record.Entries[1];
    QCOMPARE(none.RsPort, 0);
    QCOMPARE(none.Setting, QString());
    QCOMPARE(none.Outcome, QStringLiteral("一致する設定はありません。"));
}

void TestCliProbe::stopSignalEndsTheProbe_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestCliProbe::stopSignalEndsTheProbe() {
    // Stopped once EPSON (and its copy, on the same send) matched, while the
    // next setting waits: the run ends, and what it found is told and kept.
    QFETCH(int, signal);
    Prepare(QStringLiteral("EPSON"));
    QProcess process;
    process.setProgram(QStringLiteral(PJ_CLI_PATH));
    process.setArguments({"--ini", f_Ini, "probe", "--port", f_Pty->PortPath()});
    QString out;
    connect(&process, &QProcess::readyReadStandardOutput, &process, [&] {
        // Output arrives in pieces, so the whole text is searched each time. Comparing before and
        // after sends the signal once only. The tab keeps the copy's name, which also begins with
        // EPSON, from matching.
        const bool before = out.contains(u"\nEPSON\t");
        out += QString::fromUtf8(process.readAllStandardOutput());
        if (!before && out.contains(u"\nEPSON\t")) {
            ::kill(pid_t(process.processId()), signal);
        }
    });
    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    process.start();
    QVERIFY(process.waitForStarted(10000));
    loop.exec();
    QCOMPARE(process.state(), QProcess::NotRunning);
    // The signal must be handled: a process killed by it would report a crash exit here.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The shell's convention for a signal: SIGINT is 2, so the run ends with 130.
    QCOMPARE(process.exitCode(), 128 + signal);
    const QString said = QStringLiteral("中断しました。\n中断までに一致した設定：EPSON、") + kCopy;
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), said + u'\n');
    // The settings not sent yet are told as not probed.
    out += QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("\nPanasonic\t中止")), qPrintable(out));

    const TWorkRecordRead record = ReadWorkRecord(f_Dir->path());
    QCOMPARE(record.Entries.size(), 1);
    const TWorkRecordEntry& entry = record.Entries[0];
    QCOMPARE(entry.Operation, TWorkOperation::Probe);
    // One send matched two settings, so the single entry names both.
    QCOMPARE(entry.Setting, QStringLiteral("EPSON、") + kCopy);
    // The record may hold the line break as CR LF, so it is reduced to LF before it is compared
    // with the message.
    QCOMPARE(QString(entry.Outcome).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), said);
    QVERIFY(!WasWritten(f_Ini));
}

QTEST_GUILESS_MAIN(TestCliProbe)
#include "tst_cliprobe.moc"
