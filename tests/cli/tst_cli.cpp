// pjconfig-cli run as a process, against the simulated device on a
// pseudo-terminal that this test serves, with a settings file of its own.
#include "CL_cls_PjSettings.h"
#include "DefaultSettingsFile.h"
#include "DeviceSimulator.h"
#include "IniFile.h"
#include "SampleSettings.h"
#include "SimPtyEndpoint.h"
#include "TestFiles.h"
#include "TextColumns.h"
#include "WorkRecord.h"
#include "WorkRecordCsv.h"
#include "cls_EnvSettings.h"
#include "cls_RsPortSettings.h"
#include "dm_IF_ForHardware.h"
#include "wf_MainView.h"
#include "wf_Messages.h"
#include "wf_WorkRecorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>

#include <signal.h>
#include <sys/resource.h>

namespace {

// What one run of the program left behind. Exit is the exit code only after a normal end; it stays
// -1 when the program did not start, was killed by a signal or outlived the time-out. In the
// time-out case Err holds "(did not end)", which tells it from the other two.
struct TRun {
    int Exit = -1;
    QString Out;
    QString Err;
};

// The window's texts as the program prints them: one line per line.
const QString kReadDone = QStringLiteral("読み込みが完了しました。\n");
// A port that holds nothing is still a completed read: the first line equals kReadDone, the second
// adds that there is no setting. The plain read exits 0 with it, the read that was asked to add
// exits 1 with the same text.
const QString kReadDoneNoSetting =
    QStringLiteral("読み込みが完了しました。\nプロジェクター通信設定がありません。\n");
// The window's hint names its read button; the command line names its own ways.
const QString kWriteDone =
    QStringLiteral("書き込みが完了しました。\n結果は --verify または read で確認できます。\n");
// The first line of kWriteDone alone. It is expected with --verify, where pointing the user to
// --verify or read would make no sense.
const QString kWriteDoneVerifying = QStringLiteral("書き込みが完了しました。\n");
// Follows the reason only when the arguments themselves are wrong. Refusals that depend on the
// settings file, in refusedByTheSettings, end without it, and that test compares the whole text.
const QString kHelpHint = QStringLiteral("Try 'pjconfig-cli --help' for the usage.\n");
// The name SampleUserSetting gives the one user setting. PrepareIni adds it behind the presets, so
// it is the last entry of a prepared library.
const QString kUserName = kSampleUserSettingName;

// What "read" prints for a port holding the setting StoreOnDevice puts there:
// under the port's name, which is no section the settings file has.
QString ReadSection(int a_Port) {
    // The port number goes in at three places, because arg() replaces each %1: the header, the
    // name and CmdReceiveTimeout. The sample put on port 2 therefore reads back with a time-out of
    // 2 where port 1 has 1, so output taken from the wrong port cannot match.
    return QStringLiteral(
               "[RS-232C-%1]\nID=12\nName=<ポート%1から読み込んだ設定>\nType=2\nBaudrate=19200\n"
               "Parity=0\nFlowControl=1\nCmdResponseCheckInterval=5\nCmdReceiveTimeout=%1\n"
               "Cmd_PowerOn=A9,17\nCmd_PowerOff=A9,17,2F\nCmd_PowerStatusRequest=\n"
               "Cmd_PowerStatusNotify_Standby=**,**\nCmd_PowerStatusNotify_Running=30\n")
        .arg(a_Port);
}

// A setting as printed -> the setting it describes, read as the file's first
// entry.
std::unique_ptr<TPjSettingsList> ParseSection(const QString& a_Text) {
    auto list = std::make_unique<TPjSettingsList>();
    // Drops the printed header, which names an RS port, and keeps the key lines. ReadFromIni is
    // then given them under a [PJ_01] header, since a list takes its entries from the PJ_nn
    // sections. For "[RS-232C-2]\nID=7\n..." the list is given "[PJ_01]\nID=7\n...".
    const QString keys = a_Text.section(u'\n', 1);
    list->ReadFromIni(TIniFileImage::FromBytes(("[PJ_01]\n" + keys).toUtf8()));
    return list;
}

// The setting names in list order, so that one comparison shows both that nothing was lost or
// reordered and where a new entry went.
QStringList Names(const TPjSettingsList& a_List) {
    QStringList names;
    for (int i = 0; i < a_List.Count(); ++i) {
        names << a_List.Items(i)->PjSettingName();
    }
    return names;
}

// Caps the size of every file the child writes, as `ulimit -f` does; root
// is not stopped by permissions. SIGXFSZ keeps its default action, as in
// the user's shell: the program must not die of it.
void CapChildFileSize(QProcess& a_Process) {
    // The modifier runs in the child after the fork and before the program is loaded, so the limit
    // never touches the test process. Only calls allowed between fork and exec may stand here: no
    // allocation, no Qt.
    a_Process.setChildProcessModifier([] {
        // Needed explicitly because an ignored signal stays ignored across exec. If whoever
        // started the tests ignores SIGXFSZ, the program would inherit that and the test would no
        // longer show that it copes with the signal by itself.
        std::signal(SIGXFSZ, SIG_DFL);
        // Soft and hard limit are both 512 bytes, so the child cannot raise it again. A prepared
        // settings file is larger than that and can no longer be saved. Pipes are not files in
        // this sense, so standard output and standard error still arrive whole.
        rlimit cap{512, 512};
        setrlimit(RLIMIT_FSIZE, &cap);
    });
}

}  // namespace

// Runs the real program as a child process and plays the device from the same thread. Each test
// row gets its own folder, simulator and pseudo-terminal from init() and loses them in cleanup(),
// so no row sees another's settings file, work record or received frames.
class TestCli : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls init() before and cleanup() after each row of each test, but a _data function
    // runs once before the first init(). A _data function can therefore use neither Port() nor
    // f_Ini.
    void init();
    void cleanup();
    void listPrintsTheLibrary();
    void settingsFileBesideTheProgram();
    void settingsFileRefused_data();
    void settingsFileRefused();
    void settingsFileUnusable_data();
    void settingsFileUnusable();
    void readOnlyCommandsNeverWrite_data();
    void readOnlyCommandsNeverWrite();
    void readPrintsEachPort_data();
    void readPrintsEachPort();
    void readFindsNoSetting();
    void addStoresExactlyOneEntry();
    void addChecksTheName_data();
    void addChecksTheName();
    void addRefusedWhenTheLibraryIsFull();
    void readRefusesDeviceBytesThatAreNoText_data();
    void readRefusesDeviceBytesThatAreNoText();
    void writeSettingThenReadBack();
    void compareWithTheLibrary_data();
    void compareWithTheLibrary();
    void verifyComparesWhatTheDeviceStores_data();
    void verifyComparesWhatTheDeviceStores();
    void verifyThatConfirmsNothing_data();
    void verifyThatConfirmsNothing();
    void failingStep_data();
    void failingStep();
    void portThatDoesNotOpen_data();
    void portThatDoesNotOpen();
    void statusPrintsTheModelsRows_data();
    void statusPrintsTheModelsRows();
    void statusWithoutAnAnswer_data();
    void statusWithoutAnAnswer();
    void sendPrintsEveryFrame();
    void sendWithoutAnAnswer_data();
    void sendWithoutAnAnswer();
    void deviceTextEscaped();
    void settingNamesEscaped();
    void settingsWarnings_data();
    void settingsWarnings();
    void correctionThatCannotBeSaved();
    void badUsage_data();
    void badUsage();
    void helpPrintsTheUsage_data();
    void helpPrintsTheUsage();
    void versionPrintsOneLine();
    void refusedByTheSettings_data();
    void refusedByTheSettings();
    void writeRefusesCommandThatIsNoHex_data();
    void writeRefusesCommandThatIsNoHex();
    void resultThatCannotBeWritten();
    void ambiguousSettingNeverWritten_data();
    void ambiguousSettingNeverWritten();
    void stopSignalEndsTheMode_data();
    void stopSignalEndsTheMode();
    void secondStopSignalEndsAtOnce();
    void stopWhileTheModeStarts_data();
    void stopWhileTheModeStarts();
    void recordKeepsEachOperation();
    void recordKeepsFailuresNotRefusals();
    void recordThatCannotBeAppended_data();
    void recordThatCannotBeAppended();
    void recordExports();
    void recordSkipsWhatIsNoRecordFile_data();
    void recordSkipsWhatIsNoRecordFile();
    void recordKeepsTheTimeUnderAnyZone_data();
    void recordKeepsTheTimeUnderAnyZone();
    void recordPlaceHoweverTyped();
    void recordSaysWhenNothingMatched_data();
    void recordSaysWhenNothingMatched();

  private:
    // Runs the program with the test's settings file and a short answer time,
    // keeping the simulator served while it runs.
    TRun Run(const QStringList& a_Args, const std::function<void(QProcess&)>& a_Setup = {});
    // The core of the other two run helpers. Tests call it directly when they need a program path,
    // arguments or a time-out that Run fixes. The caller keeps the process object and can still
    // ask it how it ended.
    TRun RunProcess(QProcess& a_Process, int a_TimeOutMs = 60000);
    // pjconfig-cli with the test's settings file and a_Args, sent a_Signal
    // (as a user's Ctrl+C or kill would) when the device hears a frame that
    // a_At accepts.
    TRun RunStoppedAt(const QStringList& a_Args, const std::function<bool(const QString&)>& a_At,
                      int a_Signal = SIGINT);
    // Default settings file with the model, the user setting "EPSON 改" (id 7)
    // and that id assigned to RS port 1 when a_AssignPort1.
    void PrepareIni(const QString& a_Model, bool a_AssignPort1 = false);
    // What a test passes as --port. Usable only between init() and cleanup(), while f_Pty exists;
    // the _data functions write the word PORT instead and their test puts the path in.
    QString Port() const { return f_Pty->PortPath(); }

    // The folder everything of a row lives in: the settings file, the work record beside it and
    // exported files. Resetting the pointer removes the folder with its contents.
    std::unique_ptr<QTemporaryDir> f_Dir;
    // Simulator and endpoint are made by init() and deleted by cleanup(). The test object is their
    // parent as well, so they would still be freed if cleanup() were not reached.
    TDeviceSimulator* f_Sim = nullptr;
    TSimPtyEndpoint* f_Pty = nullptr;
    // A path, not a promise that the file exists: init() does not create it. Tests of early
    // refusals rely on that and check that the file is still missing afterwards.
    // settingsFileRefused points it into a folder that does not exist.
    QString f_Ini;
};

void TestCli::init() {
    f_Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(f_Dir->isValid());
    f_Ini = f_Dir->filePath("pjconfig.ini");
    f_Sim = new TDeviceSimulator(this);
    f_Pty = new TSimPtyEndpoint(f_Sim, this);
    // When this check fails, Qt Test does not run the test function for the row, so no test works
    // with an endpoint that is not served.
    QVERIFY2(f_Pty->Start(f_Dir->filePath("device")), qPrintable(f_Pty->ErrorString()));
}

void TestCli::cleanup() {
    // The endpoint was built on the simulator, so it goes first, and the folder goes last because
    // the device path lies in it. Deleting a child object takes it off its parent's list, so the
    // test object does not free it again.
    delete f_Pty;
    delete f_Sim;
    f_Dir.reset();
}

// The usual way to run the program: builds the command line, lets the caller change the process
// before the start, then hands it to RunProcess. The answer time of 300 ms keeps the rows with a
// silent device short.
TRun TestCli::Run(const QStringList& a_Args, const std::function<void(QProcess&)>& a_Setup) {
    QProcess process;
    process.setProgram(QStringLiteral(PJ_CLI_PATH));
    // The global options stand before the command and its arguments. A test that needs another
    // answer time has to use RunStoppedAt or its own QProcess, since a repeated option counts as
    // bad usage.
    process.setArguments(QStringList{"--ini", f_Ini, "--answer-timeout", "300"} + a_Args);
    // Left out, the argument is an empty function, and calling an empty std::function throws.
    if (a_Setup) {
        a_Setup(process);
    }
    return RunProcess(process);
}

// Starts the process and runs an event loop until it ends or the time is up. The simulator lives
// in this thread and answers only while events are processed, so a blocking waitForFinished()
// would leave the program waiting for a device that never speaks.
TRun TestCli::RunProcess(QProcess& a_Process, int a_TimeOutMs) {
    QEventLoop loop;
    connect(&a_Process, &QProcess::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object: when the process ends first and this function
    // returns, the pending shot dies with the loop and cannot strike a later run.
    QTimer::singleShot(a_TimeOutMs, &loop, &QEventLoop::quit);
    a_Process.start();
    // A program that did not start yields the default TRun, with exit -1 and both texts empty, so
    // the caller's comparison of the exit code fails.
    if (!a_Process.waitForStarted(10000)) {
        return {};
    }
    // A short run can already be over once waitForStarted() returns. Its finished signal then
    // reached a loop that was not running yet, and quit() has no effect on such a loop; entering
    // it now would wait out the whole time-out.
    if (a_Process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    TRun run;
    // The loop ended while the process still runs, so the timer ended it. The process is killed
    // and reaped here, because a QProcess destroyed while running would do the same with less to
    // tell the caller.
    if (a_Process.state() != QProcess::NotRunning) {
        a_Process.kill();
        a_Process.waitForFinished(5000);
        run.Err = QStringLiteral("(did not end)");
        return run;
    }
    // A process ended by a signal has no exit code of its own, so -1 stands in. A program that
    // catches SIGINT and leaves normally with 130 is thereby told from one the signal killed,
    // which secondStopSignalEndsAtOnce depends on.
    run.Exit = a_Process.exitStatus() == QProcess::NormalExit ? a_Process.exitCode() : -1;
    run.Out = QString::fromUtf8(a_Process.readAllStandardOutput());
    run.Err = QString::fromUtf8(a_Process.readAllStandardError());
    return run;
}

// Like Run, but without the fixed --answer-timeout: callers pass one that is longer than the
// simulator's answer delay, so that the signal and not the time-out ends the run. The signal is
// sent on every frame a_At accepts; a condition that never holds gives a plain run.
TRun TestCli::RunStoppedAt(const QStringList& a_Args,
                           const std::function<bool(const QString&)>& a_At, int a_Signal) {
    QProcess process;
    process.setProgram(QStringLiteral(PJ_CLI_PATH));
    process.setArguments(QStringList{"--ini", f_Ini} + a_Args);
    // The slot runs inside RunProcess's event loop, while the process is alive and has a valid id.
    // With the process as context object the connection ends together with it, before the captured
    // references go out of scope for the caller.
    connect(f_Sim, &TDeviceSimulator::FrameReceived, &process, [&](const QString& a_Frame) {
        if (a_At(a_Frame)) {
            ::kill(pid_t(process.processId()), a_Signal);
        }
    });
    return RunProcess(process);
}

// Call it once per row: each call adds the sample setting again, and two entries with id 7 would
// be a library with an ambiguous id. A failed QVERIFY in here leaves only this helper, so the
// calling test goes on with whatever file there is.
void TestCli::PrepareIni(const QString& a_Model, bool a_AssignPort1) {
    // A file the program itself made, as in listPrintsTheLibrary, is kept and extended; only a
    // missing one is created with the defaults.
    if (!QFile::exists(f_Ini)) {
        QVERIFY(DoProcess_CreateDefaultSettingsFile(f_Ini));
    }
    // Three classes load and save the same file in turn, each for its own part. The order matters
    // for the last one: port 1 is given id 7 only once the library with that id is on the disk.
    TEnvSettings env;
    env.SetModel(a_Model);
    env.Save(f_Ini);
    TPjSettingsList list;
    list.Load(f_Ini);
    list.Add(SampleUserSetting());
    list.Save(f_Ini);
    TRsPortSettingsList rsPorts;
    rsPorts.Load(f_Ini);
    // Index 0 is RS port 1. Id 0 means that no setting is assigned; 7 is the id of the sample
    // setting added above.
    rsPorts.Items(0)->SetPjSettingId(a_AssignPort1 ? 7 : 0);
    rsPorts.Save(f_Ini);
}

// ---------------------------------------------------------------- library

void TestCli::listPrintsTheLibrary() {
    // A missing file is made with the defaults first.
    const TRun fresh = Run({"list"});
    QCOMPARE(fresh.Exit, 0);
    QVERIFY(QFile::exists(f_Ini));
    // The expected text is built from the same preset list the program starts from, so a changed
    // preset needs no change here. Each line is id, type and name, separated by tabs.
    TPjSettingsList presets;
    BuildPresetList(presets);
    QString expected;
    for (int i = 0; i < presets.Count(); ++i) {
        expected += QStringLiteral("%1\tpreset\t%2\n")
                        .arg(presets.Items(i)->PjSettingId())
                        .arg(presets.Items(i)->PjSettingName());
    }
    QCOMPARE(fresh.Out, expected);
    QCOMPARE(fresh.Err, QString());

    PrepareIni(kModel_KTR_PV71A);
    const TRun json = Run({"--json", "list"});
    QCOMPARE(json.Exit, 0);
    // Indexing a document that failed to parse gives an undefined value and then an empty array,
    // so broken JSON shows up as a wrong size in the next check and not as a crash.
    const QJsonArray settings = QJsonDocument::fromJson(json.Out.toUtf8())["settings"].toArray();
    // The presets plus the one user setting PrepareIni added to the file the first run had
    // created.
    QCOMPARE(settings.size(), presets.Count() + 1);
    QCOMPARE(
        settings[1].toObject(),
        (QJsonObject{{"id", 2}, {"type", "preset"}, {"name", presets.Items(1)->PjSettingName()}}));
    QCOMPARE(settings.last().toObject(),
             (QJsonObject{{"id", 7}, {"type", "user"}, {"name", kUserName}}));
}

void TestCli::settingsFileBesideTheProgram() {
    // Without --ini the file is pjconfig.ini in the program's folder, where
    // the window's program keeps it when both share the folder.
    const QString bin = f_Dir->filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    const QString program = bin + QStringLiteral("/pjconfig-cli");
    // The copy keeps the permissions and so stays executable. Running the built program in place
    // would put a pjconfig.ini into the build folder and find it again in the next run.
    QVERIFY(QFile::copy(QStringLiteral(PJ_CLI_PATH), program));
    QProcess process;
    process.setProgram(program);
    // No --ini here, which is the point of the test and the reason it does not go through Run.
    process.setArguments({"list"});
    const TRun run = RunProcess(process);
    QCOMPARE(run.Exit, 0);
    // One line for each of the five presets, which shows that the file was created with the
    // defaults and not left empty.
    QCOMPARE(run.Out.count(u'\n'), 5);
    QVERIFY(QFile::exists(bin + QStringLiteral("/pjconfig.ini")));
    QVERIFY(!QFile::exists(f_Ini));
}

// The word PORT in the arguments is a placeholder: this function runs before init() makes the
// endpoint, so the real path is put in by the test. The expected texts separate three failures:
// the file cannot be read, cannot be created, or cannot be saved.
void TestCli::settingsFileRefused_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("text");
    const QString cannotLoad =
        QStringLiteral("設定ファイルが生成できませんでした。\n権限等を確認してください。\n");
    const QString cannotRead = QStringLiteral("設定ファイルを読み込めませんでした。\n");
    const QString cannotSave =
        QStringLiteral("設定ファイルを保存できませんでした。\n権限等を確認してください。\n");
    QTest::newRow("a folder in its place") << "folder" << QStringList{"list"} << cannotRead;
    QTest::newRow("its folder missing") << "no folder" << QStringList{"list"} << cannotLoad;
    QTest::newRow("assignment not saved")
        << "full disk" << QStringList{"write", "--port", "PORT", "1", "--setting", kUserName}
        << cannotSave;
    QTest::newRow("added setting not saved")
        << "full disk" << QStringList{"read", "--port", "PORT", "1", "--add", "新規"} << cannotSave;
}

void TestCli::settingsFileRefused() {
    QFETCH(QString, situation);
    QFETCH(QStringList, args);
    QFETCH(QString, text);
    args.replaceInStrings(QStringLiteral("PORT"), Port());
    // The row with --add needs a setting on the device; with an empty port it would end for want
    // of a setting and never reach the save that is to fail.
    StoreSampleSetting(*f_Sim, 1);
    QByteArray before;
    if (situation == u"folder") {
        QVERIFY(QDir().mkpath(f_Ini));
    } else if (situation == u"no folder") {
        // Neither the file nor its folder exists, so the program cannot create the defaults. The
        // saved bytes stay empty, and the comparison further down is skipped for this row and for
        // the folder row.
        f_Ini = f_Dir->filePath("missing/pjconfig.ini");
    } else {
        PrepareIni(kModel_KTR_PV71A);
        before = ReadAll(f_Ini);
    }

    // The size cap is set only for the rows that have a valid file. The other two must fail
    // because of what stands at the path, not because of the limit.
    const TRun run = Run(args, [&](QProcess& a_Process) {
        if (situation == u"full disk") {
            CapChildFileSize(a_Process);
        }
    });
    QCOMPARE(run.Exit, 2);
    QVERIFY2(run.Err.contains(text), qPrintable(run.Err));
    QCOMPARE(run.Out, QString());
    // A save that fails halfway must leave the earlier file whole, byte for byte, not a shortened
    // one.
    if (!before.isEmpty()) {
        QCOMPARE(ReadAll(f_Ini), before);
    }
    if (args.first() == u"write") {
        QCOMPARE(f_Sim->ReceivedFrames(), QStringList());  // refused before the device
    }
}

// The reason is what stands in brackets behind the path in the message. A row gives the kind of
// thing to place at the path, the command to run on it and that reason.
void TestCli::settingsFileUnusable_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << "folder" << QStringList{"list"} << QStringLiteral("フォルダーです");
    QTest::newRow("FIFO") << "fifo" << QStringList{"list"}
                          << QStringLiteral("名前付きパイプ（FIFO）です");
    QTest::newRow("over 16 MiB") << "large" << QStringList{"list"}
                                 << QStringLiteral("16 MiB を超える大きさです");
    QTest::newRow("NUL bytes") << "binary" << QStringList{"list"}
                               << QStringLiteral(
                                      "テキストファイルではありません（NUL バイトを含んでいます）");
    // A typo or a planted link: no command writes into someone's file, and
    // none works with it as if it were an empty library.
    const QString foreign = QStringLiteral(
        "このプログラムの設定ファイルではありません（System、PJ_nn、RsPortSettings のどのセクション"
        "もありません）");
    QTest::newRow("text without settings: list") << "foreign" << QStringList{"list"} << foreign;
    QTest::newRow("text without settings: status")
        << "foreign" << QStringList{"status", "--port", "PORT"} << foreign;
    QTest::newRow("text without settings: send")
        << "foreign" << QStringList{"send", "--port", "PORT", "@RUN ?MOD"} << foreign;
    QTest::newRow("text without settings: read")
        << "foreign" << QStringList{"read", "--port", "PORT", "1"} << foreign;
    QTest::newRow("text without settings: read --add")
        << "foreign" << QStringList{"read", "--port", "PORT", "1", "--add", "新規"} << foreign;
    QTest::newRow("text without settings: write")
        << "foreign" << QStringList{"write", "--port", "PORT", "1", "--setting", "EPSON"}
        << foreign;
}

// What stands at the path is no settings file: every command stops before
// the device, says it could not read the file (not that it could not create
// it), names the file and why, and leaves it as it was.
void TestCli::settingsFileUnusable() {
    QFETCH(QString, kind);
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    args.replaceInStrings(QStringLiteral("PORT"), Port());
    StoreSampleSetting(*f_Sim, 1);
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(f_Ini));
    } else if (kind == u"fifo") {
        // Opening a FIFO for reading blocks until a writer comes, and none does here. A program
        // that simply opened the path would hang and be reported as "(did not end)".
        QCOMPARE(::mkfifo(QFile::encodeName(f_Ini).constData(), 0600), 0);
    } else if (kind == u"large") {
        QFile large(f_Ini);
        QVERIFY(large.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused.
        QVERIFY(large.resize(TIniFileImage::kMaxFileSize + 1));  // sparse: no disk used
    } else if (kind == u"binary") {
        // The length is given because the text holds a NUL and would otherwise be cut there. It
        // counts 10 bytes for the section line, 17 for the model line and 3 for the tail: 30.
        // Change the text and the number has to follow.
        WriteAll(f_Ini, QByteArray("[System]\r\nModel=KTR-PV71A\r\n\0\x01\x02", 30));
    } else {
        // Readable text with a model key in a comment line and a section header, but none of the
        // sections the program knows. Something that merely looks like an ini file must not pass
        // as an empty library.
        WriteAll(f_Ini, "127.0.0.1\tlocalhost\n# Model=KTR-PV72B\n[printers]\nlp=1\n");
    }
    // The state of the path is compared instead of its bytes, since a folder has none to read and
    // reading the FIFO would block.
    const QString state = PathState(f_Ini);

    const TRun run = Run(args);
    QCOMPARE(run.Exit, 2);
    QCOMPARE(run.Err, QStringLiteral("設定ファイルを読み込めませんでした。\n"
                                     "設定ファイルを読み込めません: %1 (%2)\n")
                          .arg(f_Ini, reason));
    QCOMPARE(run.Out, QString());
    QCOMPARE(PathState(f_Ini), state);
    QCOMPARE(f_Sim->ReceivedFrames(), QStringList());
}

void TestCli::readOnlyCommandsNeverWrite_data() {
    QTest::addColumn<QString>("file");  // "stale": port 1 names a setting that is gone
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exit");
    QTest::addColumn<bool>("corrected");  // the file then holds RsPort_1=0
    // Port 2 is used because it has a valid assignment in the stale file. Port 1 names the missing
    // setting, so a write to it would have nothing to send.
    const QStringList readPort2{"read", "--port", "PORT", "2"};
    QTest::newRow("list") << "stale" << QStringList{"list"} << 0 << false;
    QTest::newRow("list --json") << "stale" << QStringList{"--json", "list"} << 0 << false;
    QTest::newRow("status") << "stale" << QStringList{"status", "--port", "PORT"} << 0 << false;
    QTest::newRow("send") << "stale" << QStringList{"send", "--port", "PORT", "@RUN ?MOD"} << 0
                          << false;
    QTest::newRow("read") << "stale" << readPort2 << 0 << false;
    // Exit 1 is the answer "different", not a failure: the device holds the sample while the
    // library entry of that name is a preset. The file must stay untouched in this case as well.
    QTest::newRow("read --compare")
        << "stale" << readPort2 + QStringList{"--compare", "EPSON"} << 1 << false;
    QTest::newRow("list, an empty file") << "empty" << QStringList{"list"} << 0 << false;
    // A command that writes saves the correction, as the window's start does.
    QTest::newRow("write") << "stale" << QStringList{"write", "--port", "PORT", "2"} << 0 << true;
}

// A command that only reads corrects the port assignments in memory; the
// file keeps its bytes and is not even rewritten.
void TestCli::readOnlyCommandsNeverWrite() {
    QFETCH(QString, file);
    QFETCH(QStringList, args);
    QFETCH(int, exit);
    QFETCH(bool, corrected);
    args.replaceInStrings(QStringLiteral("PORT"), Port());
    StoreSampleSetting(*f_Sim, 2);
    if (file == u"empty") {
        // The file exists but has no bytes. It must not be taken for a missing one, which would be
        // filled with the defaults.
        WriteAll(f_Ini, QByteArray());
    } else {
        PrepareIni(kModel_KTR_PV71A);
        TRsPortSettingsList rsPorts;
        rsPorts.Load(f_Ini);
        // The presets and the user setting leave id 15 free, so the assignment points nowhere and
        // loading has something to correct. Port 2 keeps a valid id, which shows that only the bad
        // assignment is changed.
        rsPorts.Items(0)->SetPjSettingId(15);  // no such setting
        rsPorts.Items(1)->SetPjSettingId(7);
        rsPorts.Save(f_Ini);
    }
    const QByteArray before = ReadAll(f_Ini);
    // Has to come after the last change made here, since WasWritten later tells whether the
    // program wrote. Comparing bytes alone would not notice a file rewritten with the same
    // content.
    AgeFile(f_Ini);

    const TRun run = Run(args);
    QCOMPARE(run.Exit, exit);
    if (corrected) {
        const TIniFileImage ini = TIniFileImage::FromFile(f_Ini);
        // The dangling assignment of port 1 has become 0, and the valid one of port 2 is still 7.
        // The default of -1 would show if a key had been dropped instead.
        QCOMPARE(ini.ReadInteger("RsPortSettings", "RsPort_1", -1), 0);
        QCOMPARE(ini.ReadInteger("RsPortSettings", "RsPort_2", -1), 7);
    } else {
        QCOMPARE(ReadAll(f_Ini), before);
        QVERIFY(!WasWritten(f_Ini));
    }
}

// ---------------------------------------------------------------- read

void TestCli::readPrintsEachPort_data() {
    QTest::addColumn<int>("port");
    QTest::newRow("RS-232C-1") << 1;
    QTest::newRow("RS-232C-2") << 2;
}

void TestCli::readPrintsEachPort() {
    QFETCH(int, port);
    PrepareIni(kModel_KTR_PV71A);
    StoreSampleSetting(*f_Sim, port);
    // 3 - port is the other port: 2 for port 1 and 1 for port 2. With both ports empty or equal, a
    // read of the wrong one could go unnoticed.
    f_Sim->SetStoredComField(3 - port, QStringLiteral("0500005050"));  // the other port differs
    const QByteArray before = ReadAll(f_Ini);

    const TRun run = Run({"read", "--port", Port(), QString::number(port)});
    QCOMPARE(run.Exit, 0);
    QCOMPARE(run.Out, ReadSection(port));
    QCOMPARE(run.Err, kReadDone);
    QCOMPARE(ReadAll(f_Ini), before);  // a read alone stores nothing

    const TRun json = Run({"--json", "read", "--port", Port(), QString::number(port)});
    QCOMPARE(json.Exit, 0);
    const QJsonObject object = QJsonDocument::fromJson(json.Out.toUtf8()).object();
    QCOMPARE(object["port"].toInt(), port);
    QVERIFY(!object.contains("section"));  // it is in no section of the file
    QJsonObject expected;
    // The expected JSON comes from the same text as the plain output. mid(1) skips the header, and
    // each line is split at its first equals sign only, so the rest of the line belongs to the
    // value. Values are strings, as in "ID": "12".
    for (const QString& line : ReadSection(port).split(u'\n', Qt::SkipEmptyParts).mid(1)) {
        expected.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    QCOMPARE(object["setting"].toObject(), expected);
}

// No setting is put on the simulator, so the port is empty. That is a normal result: exit 0,
// nothing on standard output and, with --json, a setting that is null and not left out.
void TestCli::readFindsNoSetting() {
    PrepareIni(kModel_KTR_PV71A);
    const QByteArray before = ReadAll(f_Ini);
    const TRun run = Run({"read", "--port", Port(), "1"});
    QCOMPARE(run.Exit, 0);
    QCOMPARE(run.Out, QString());
    QCOMPARE(run.Err, kReadDoneNoSetting);

    const TRun json = Run({"--json", "read", "--port", Port(), "1"});
    QCOMPARE(json.Exit, 0);
    QCOMPARE(QJsonDocument::fromJson(json.Out.toUtf8()).object(),
             (QJsonObject{{"port", 1}, {"setting", QJsonValue::Null}}));

    // Nothing to store: asked to add, the run has failed.
    const TRun add = Run({"read", "--port", Port(), "1", "--add", "新規"});
    QCOMPARE(add.Exit, 1);
    QCOMPARE(add.Err, kReadDoneNoSetting);
    QCOMPARE(ReadAll(f_Ini), before);
}

void TestCli::addStoresExactlyOneEntry() {
    // Port 1 is assigned to id 7 beforehand, so the check further down can show that adding a
    // setting does not move the port to the new one.
    PrepareIni(kModel_KTR_PV71A, true);
    StoreSampleSetting(*f_Sim, 1);
    TPjSettingsList before;
    before.Load(f_Ini);

    // A full-width space at the end is part of a valid name.
    const QString name = QStringLiteral("新規　");
    const TRun run = Run({"read", "--port", Port(), "1", "--add", name});
    QCOMPARE(run.Exit, 0);
    QCOMPARE(run.Err, kReadDone);
    QString section = ReadSection(1);
    // Only the head of the printed section changes once the setting is stored. It is the seventh
    // entry, after five presets and the user setting, hence PJ_07; the device's id 12 gives way to
    // the free id 6, and type 2 becomes type 1. The remaining keys must match the plain read.
    section.replace("[RS-232C-1]\nID=12\nName=<ポート1から読み込んだ設定>\nType=2\n",
                    "[PJ_07]\nID=6\nName=" + name + "\nType=1\n");
    QCOMPARE(run.Out, section);

    TPjSettingsList after;
    after.Load(f_Ini);
    QCOMPARE(Names(after), Names(before) << name);
    const TPjSettings& added = *after.Items(after.Count() - 1);
    QCOMPARE(added.PjSettingId(), 6);  // the smallest free id
    QCOMPARE(added.PjSettingType(), pjtUser);
    // The values are taken from the reloaded file and not from the printed text, so they show that
    // the setting survives saving and loading. The empty status request and the wildcard
    // notification are part of the sample.
    QCOMPARE(added.ComPortSettings().Baudrate(), br19200);
    QCOMPARE(added.ComPortSettings().FlowControl(), fcHardware);
    QCOMPARE(added.CmdSettings().CmdReceiveTimeout(), 1);
    QCOMPARE(added.CmdList().PowerOff, QStringLiteral("A9,17,2F"));
    QCOMPARE(added.CmdList().PowerStatusNotify_Standby, QStringLiteral("**,**"));
    TRsPortSettingsList rsPorts;
    rsPorts.Load(f_Ini);
    QCOMPARE(rsPorts.Items(0)->PjSettingId(), 7);  // the assignment stays

    // The same name a second time is taken now.
    const TRun again = Run({"read", "--port", Port(), "1", "--add", name});
    // Refused as wrong input with exit 2. This relies on the first run having saved the name,
    // full-width space included.
    QCOMPARE(again.Exit, 2);
    QCOMPARE(again.Err, QStringLiteral("指定した設定名は登録済です。\n"));
    after.Load(f_Ini);
    QCOMPARE(after.Count(), before.Count() + 1);

    // Once stored, the section it got in the file is named.
    const TRun json = Run({"--json", "read", "--port", Port(), "1", "--add", "二つ目"});
    QCOMPARE(json.Exit, 0);
    const QJsonObject object = QJsonDocument::fromJson(json.Out.toUtf8()).object();
    QCOMPARE(object["section"].toString(), QStringLiteral("PJ_08"));
    QCOMPARE(object["setting"]["Name"].toString(), QStringLiteral("二つ目"));
    after.Load(f_Ini);
    // Index 7 is the eighth entry, the one JSON calls PJ_08. Loading into the same list object
    // again replaces its entries, as the count check above shows.
    QCOMPARE(after.Items(7)->PjSettingName(), QStringLiteral("二つ目"));
}

// The rows also fix the order of the checks: blank names first, then half-width space or tab at
// the ends, then control characters, then names already taken. A name that breaks two rules gets
// the message of the earlier one.
void TestCli::addChecksTheName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");  // empty: accepted
    const QString empty = QStringLiteral("未入力、またはスペースのみの場合は登録できません。");
    const QString outer = QStringLiteral("設定名の前後に半角スペースは使用できません。");
    const QString control = QStringLiteral("設定名に制御文字は使用できません。");
    const QString taken = QStringLiteral("指定した設定名は登録済です。");
    QTest::newRow("empty") << "" << empty;
    QTest::newRow("full-width spaces only") << "　　" << empty;
    QTest::newRow("spaces and a tab only") << " \t　 " << empty;
    QTest::newRow("leading space") << " EPSON 2" << outer;
    QTest::newRow("trailing space") << "EPSON 2 " << outer;
    QTest::newRow("trailing tab") << "EPSON 2\t" << outer;
    // Breaks two rules, a space in front and a tab inside. Only the message about the ends is
    // expected, so that check has to stay ahead of the one for control characters.
    QTest::newRow("ends before control chars") << " EP\tSON" << outer;
    QTest::newRow("tab inside") << "EP\tSON" << control;
    QTest::newRow("line break inside") << "EP\nSON" << control;
    // Full-width spaces at the ends are allowed, so this name passes the check of its ends and is
    // stopped by the escape inside.
    QTest::newRow("escape inside, full-width ends") << "　EP\x1bSON　" << control;
    QTest::newRow("taken by a preset") << "EPSON" << taken;
    QTest::newRow("taken by a user setting") << kUserName << taken;
    // Names are compared letter by letter: the preset in capitals does not take the lower-case
    // spelling.
    QTest::newRow("other letter case") << "epson"
                                       << "";
    QTest::newRow("full-width spaces at the ends") << "　EPSON　"
                                                   << "";
}

void TestCli::addChecksTheName() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    PrepareIni(kModel_KTR_PV71A);
    StoreSampleSetting(*f_Sim, 1);
    const QByteArray before = ReadAll(f_Ini);
    TPjSettingsList list;
    list.Load(f_Ini);
    const int count = list.Count();

    const TRun run = Run({"read", "--port", Port(), "1", "--add", name});
    list.Load(f_Ini);
    if (message.isEmpty()) {
        QCOMPARE(run.Exit, 0);
        QCOMPARE(list.Count(), count + 1);
        // The old count is the index of the new last entry. Its name must be exactly the one
        // typed, with nothing trimmed.
        QCOMPARE(list.Items(count)->PjSettingName(), name);
        return;
    }
    QCOMPARE(run.Exit, 2);
    QCOMPARE(run.Err, message + u'\n');
    QCOMPARE(run.Out, QString());
    QCOMPARE(ReadAll(f_Ini), before);
    QCOMPARE(f_Sim->ReceivedFrames(), QStringList());  // the device is not asked
}

void TestCli::addRefusedWhenTheLibraryIsFull() {
    PrepareIni(kModel_KTR_PV71A);
    TPjSettingsList list;
    list.Load(f_Ini);
    // Fills the library up to its limit with user settings. The free id has to be asked for again
    // in each round, because the entry just added has used up the last one.
    while (list.Count() < list.MaxCount()) {
        const int id = list.GetAvailablePjSettingId();
        list.Add(std::make_unique<TPjSettings>(QStringLiteral("P%1").arg(id), id, pjtUser));
    }
    list.Save(f_Ini);
    StoreSampleSetting(*f_Sim, 1);
    const QByteArray before = ReadAll(f_Ini);

    const TRun run = Run({"read", "--port", Port(), "1", "--add", "新規"});
    QCOMPARE(run.Exit, 2);
    QCOMPARE(run.Err, QStringLiteral("登録数の上限に達しています。\n"));
    QCOMPARE(ReadAll(f_Ini), before);
    // The limit is checked before the port is used, so a user does not sit through a read whose
    // result could not be stored.
    QCOMPARE(f_Sim->ReceivedFrames(), QStringList());
}

void TestCli::readRefusesDeviceBytesThatAreNoText_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("step");
    // C1 controls, and bytes that are no text at all: the device's answer is
    // refused as a whole, as one with a C0 control is.
    QTest::newRow("power on with C1") << "PON" << QStringLiteral("0441\u0085\u008542") << "（2-1）";
    QTest::newRow("power off that is no text")
        << "POF" << QStringLiteral("03\u00C3(\u00FF") << "（2-2）";
    QTest::newRow("running notify with CSI") << "PNT:1" << QStringLiteral("01\u009B") << "（2-5）";
    QTest::newRow("serial settings with C1") << "COM" << QStringLiteral("12\u00850510") << "（1）";
}

void TestCli::readRefusesDeviceBytesThatAreNoText() {
    QFETCH(QString, op);
    QFETCH(QString, field);
    QFETCH(QString, step);
    PrepareIni(kModel_KTR_PV71A);
    StoreSampleSetting(*f_Sim, 1);
    // The serial settings have a setter of their own in the simulator. The commands share the
    // other one and are told apart by the operation name.
    if (op == u"COM") {
        f_Sim->SetStoredComField(1, field);
    } else {
        f_Sim->SetStoredCmdField(1, op, field);
    }
    const QByteArray before = ReadAll(f_Ini);

    const TRun run = Run({"read", "--port", Port(), "1", "--add", "新規"});
    QCOMPARE(run.Exit, 1);
    // The log line of the refused answer, then the failed step.
    const QStringList lines = run.Err.split(u'\n', Qt::SkipEmptyParts);
    // Three lines: the log line about the answer, the failed operation and the failed step. Only
    // the end of the log line is compared, because log lines begin with a time stamp.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].endsWith(Tmod_IF_ForHardware::MalformedAnswerLogText()),
             qPrintable(lines[0]));
    QCOMPARE(lines.mid(1), (QStringList{QStringLiteral("読み込みに失敗しました。"),
                                        QStringLiteral("設定値の送信に失敗しました。") + step}));
    QCOMPARE(run.Out, QString());
    QCOMPARE(ReadAll(f_Ini), before);  // nothing stored
}

// ---------------------------------------------------------------- write

void TestCli::writeSettingThenReadBack() {
    PrepareIni(kModel_KTR_PV71A);
    // Starts from a prepared file in which neither port is assigned and from an empty device, so
    // the assignment and the stored values checked below can come only from this run.
    const TRun write = Run({"write", "--port", Port(), "2", "--setting", kUserName});
    QCOMPARE(write.Exit, 0);
    QCOMPARE(write.Err, kWriteDone);
    QCOMPARE(write.Out, QString());
    TRsPortSettingsList rsPorts;
    rsPorts.Load(f_Ini);
    QCOMPARE(rsPorts.Items(1)->PjSettingId(), 7);  // saved as "変更" saves it
    QCOMPARE(rsPorts.Items(0)->PjSettingId(), 0);
    // Port 1 still has the value of an empty port, so the write went to port 2 alone.
    QCOMPARE(f_Sim->StoredComField(1), QStringLiteral("00"));

    const TRun read = Run({"read", "--port", Port(), "2"});
    QCOMPARE(read.Exit, 0);
    const auto parsed = ParseSection(read.Out);
    QCOMPARE(parsed->Count(), 1);
    // Refers into the list held by parsed, which must therefore outlive the comparisons. They go
    // field by field so that a failure names the value that did not survive the way to the device
    // and back.
    const TPjSettings& got = *parsed->Items(0);
    const auto want = SampleUserSetting();
    QCOMPARE(got.PjSettingId(), want->PjSettingId());
    QCOMPARE(got.ComPortSettings().Baudrate(), want->ComPortSettings().Baudrate());
    QCOMPARE(got.ComPortSettings().Parity(), want->ComPortSettings().Parity());
    QCOMPARE(got.ComPortSettings().FlowControl(), want->ComPortSettings().FlowControl());
    QCOMPARE(got.CmdSettings().CmdResponseCheckInterval(),
             want->CmdSettings().CmdResponseCheckInterval());
    QCOMPARE(got.CmdSettings().CmdReceiveTimeout(), want->CmdSettings().CmdReceiveTimeout());
    QCOMPARE(got.CmdList().PowerOn, want->CmdList().PowerOn);
    QCOMPARE(got.CmdList().PowerOff, want->CmdList().PowerOff);
    QCOMPARE(got.CmdList().PowerStatusRequest, want->CmdList().PowerStatusRequest);
    QCOMPARE(got.CmdList().PowerStatusNotify_Standby, want->CmdList().PowerStatusNotify_Standby);
    QCOMPARE(got.CmdList().PowerStatusNotify_Running, want->CmdList().PowerStatusNotify_Running);

    // "未設定" takes the setting off the port, in the file and in the device.
    const TRun none = Run({"write", "--port", Port(), "2", "--setting", "未設定"});
    QCOMPARE(none.Exit, 0);
    QCOMPARE(none.Err,
             QStringLiteral("削除が完了しました。\n対象機器の RS-232C-2 のプロジェクター通信"
                            "設定を削除しました。\n結果は --verify または read で確認で"
                            "きます。\n"));
    rsPorts.Load(f_Ini);
    // Id 0 in the file and "00" on the device: both sides have to say "no setting". If only one
    // changed, a later write without --setting and the device would disagree.
    QCOMPARE(rsPorts.Items(1)->PjSettingId(), 0);
    QCOMPARE(f_Sim->StoredComField(2), QStringLiteral("00"));
}

// Each expected line is key, device's value and library's value, separated by tabs, and only keys
// that differ are listed. FlowControl and CmdResponseCheckInterval are missing from the second row
// because both settings have the same value there.
void TestCli::compareWithTheLibrary_data() {
    QTest::addColumn<QString>("device");  // what the device holds: sample, written or none
    QTest::addColumn<int>("exit");
    QTest::addColumn<QStringList>("lines");  // key, device's, library's ("EPSON 改")
    QTest::newRow("holds the library's setting") << "written" << 0 << QStringList{};
    QTest::newRow("holds another setting")
        << "sample" << 1
        << QStringList{"ID\t12\t7",
                       "Baudrate\t19200\t9600",
                       "Parity\t0\t2",
                       "CmdReceiveTimeout\t1\t12",
                       "Cmd_PowerOn\tA9,17\t50,57,52,20,4F,4E,0D",
                       "Cmd_PowerOff\tA9,17,2F\t50,57,52,20,4F,46,46,0D",
                       "Cmd_PowerStatusRequest\t\t50,57,52,3F,0D",
                       "Cmd_PowerStatusNotify_Standby\t**,**\t50,57,52,3D,30,30,**",
                       "Cmd_PowerStatusNotify_Running\t30\t"};
    // An empty port gives one line, id 0 against 7. The other keys are not listed, as the device
    // has no values to set against the library's.
    QTest::newRow("holds no setting") << "none" << 1 << QStringList{"ID\t0\t7"};
}

void TestCli::compareWithTheLibrary() {
    QFETCH(QString, device);
    QFETCH(int, exit);
    QFETCH(QStringList, lines);
    PrepareIni(kModel_KTR_PV71A);
    if (device == u"sample") {
        StoreSampleSetting(*f_Sim, 1);
    } else if (device == u"written") {
        // The device is filled by the program's own write, so "equal" here also means that writing
        // and reading back lose nothing.
        QCOMPARE(Run({"write", "--port", Port(), "1", "--setting", kUserName}).Exit, 0);
    }
    // Taken after the write above, which saves the port assignment. Taken earlier, it would blame
    // the comparison for a change the write made.
    const QByteArray before = ReadAll(f_Ini);

    const TRun run = Run({"read", "--port", Port(), "1", "--compare", kUserName});
    QCOMPARE(run.Exit, exit);
    QCOMPARE(run.Out, lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n');
    QCOMPARE(ReadAll(f_Ini), before);

    const TRun json = Run({"--json", "read", "--port", Port(), "1", "--compare", kUserName});
    QCOMPARE(json.Exit, exit);
    // Equal settings print nothing, with --json as well: an empty output and not an empty object.
    // A caller has to go by the exit code.
    if (lines.isEmpty()) {
        QCOMPARE(json.Out, QString());
        return;
    }
    QJsonObject expected;
    for (const QString& line : lines) {
        const QStringList parts = line.split(u'\t');
        expected.insert(parts[0], QJsonObject{{"device", parts[1]}, {"library", parts[2]}});
    }
    QCOMPARE(QJsonDocument::fromJson(json.Out.toUtf8()).object(), expected);
}

// In the last two rows the simulator swaps its stored value when it hears the named request of the
// read-back, as if it had kept something other than what was written. Rows with an empty request
// leave the store alone.
void TestCli::verifyComparesWhatTheDeviceStores_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("request");  // of the read-back, where the device changes its store
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("outcome");  // after the write's and the read-back's messages
    const QString mismatch = QStringLiteral(
        "書き込みの確認に失敗しました。\n読み込んだ設定が書き込んだ設定と異なります。\n");
    QTest::newRow("device keeps what it got")
        << kUserName << ""
        << ""
        << "" << 0
        << kReadDone +
               QStringLiteral(
                   "書き込みを確認しました。\n対象機器は書き込んだ設定を保持しています。\n");
    QTest::newRow("none written, none held")
        << "未設定"
        << ""
        << ""
        << "" << 0
        << kReadDoneNoSetting +
               QStringLiteral(
                   "書き込みを確認しました。\n"
                   "対象機器はプロジェクター通信設定を保持していません（未設定）。\n");
    // The digits read 07, 1, 2, 1, 05, 12: id 7, 19200 baud, parity 2, flow control 1, interval 5
    // and time-out 12. That is the user setting except for the rate, where it has 9600, so exactly
    // one difference is expected.
    QTest::newRow("device stores another rate")
        << kUserName << "@PJC:1 ?COM"
        << "COM"
        << "071210512" << 1 << kReadDone + mismatch + "  Baudrate: 書き込み=9600 読み込み=19200\n";
    // "0150" is a count of 01 followed by the one value 50, so the status request reads back as 50
    // in place of the five values written.
    QTest::newRow("device stores another command")
        << kUserName << "@PJC:1 ?PRQ"
        << "PRQ"
        << "0150" << 1
        << kReadDone + mismatch + "  Cmd_PowerStatusRequest: 書き込み=50,57,52,3F,0D 読み込み=50\n";
}

void TestCli::verifyComparesWhatTheDeviceStores() {
    QFETCH(QString, setting);
    QFETCH(QString, request);
    QFETCH(QString, op);
    QFETCH(QString, field);
    QFETCH(int, exit);
    QFETCH(QString, outcome);
    PrepareIni(kModel_KTR_PV71A);
    StoreSampleSetting(*f_Sim, 1);
    // The swap has to wait for the read-back's own request. Done earlier, the write would replace
    // it; done later, the answer would already be out. An empty request equals no frame, so those
    // rows never get past the first test.
    connect(f_Sim, &TDeviceSimulator::FrameReceived, this, [&](const QString& a_Content) {
        if (a_Content != request) {
            return;
        }
        if (op == u"COM") {
            f_Sim->SetStoredComField(1, field);
        } else {
            f_Sim->SetStoredCmdField(1, op, field);
        }
    });

    const TRun run = Run({"write", "--port", Port(), "1", "--setting", setting, "--verify"});
    QCOMPARE(run.Exit, exit);
    // The write's message without the hint (the read-back follows), the
    // read-back's, then what the device holds or what differs.
    // Writing "未設定" is told as the deletion it is.
    const QString written =
        setting == u"未設定"
            ? QStringLiteral(
                  "削除が完了しました。\n対象機器の RS-232C-1 のプロジェクター通信設定を"
                  "削除しました。\n")
            : kWriteDoneVerifying;
    QCOMPARE(run.Err, written + outcome);
    QCOMPARE(run.Out, QString());
    // One entry: a difference is told as shown, of a write the device took.
    const TWorkRecordRead record = ReadWorkRecord(f_Dir->path());
    QCOMPARE(record.Entries.size(), 1);
    const TWorkRecordEntry& entry = record.Entries[0];
    // An erase is recorded as one, verified or not.
    QCOMPARE(entry.Operation,
             setting == u"未設定" ? TWorkOperation::Erase : TWorkOperation::WriteVerify);
    // The entry says whether the comparison held. Committed is set only in the rows with a
    // difference, where the outcome reads as a failure although the device has taken the write.
    QCOMPARE(entry.Equal, std::optional<bool>(exit == 0));
    QCOMPARE(entry.Committed, exit != 0);
    if (exit != 0) {
        // The record separates lines by CR LF and has no line end at the close, so the text is
        // brought to the screen's form first. The read-back's own "completed" line is cut from the
        // expected text, since the entry does not repeat it.
        QCOMPARE(
            QString(entry.Outcome).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + u'\n',
            outcome.mid(kReadDone.size()));
    } else {
        QCOMPARE(entry.Outcome, kWorkOutcomeDone);
    }
}

void TestCli::verifyThatConfirmsNothing_data() {
    // A stop or a failure once the device took the write: the write stands,
    // unconfirmed, and that is what is told and recorded.
    QTest::addColumn<QString>("stopAt");    // the frame the device hears when SIGINT comes
    QTest::addColumn<QString>("silentOp");  // of the read-back
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("outcome");  // after the write's message
    const QString unverified = QStringLiteral("書き込みは完了していますが、確認はしていません。\n");
    // The signal comes with the frame that ends the mode with an update. From then on the write
    // counts as done, so it is the check that is reported as stopped. The exit code is 128 + 2 =
    // 130.
    QTest::newRow("stop before the read-back")
        << "@RUN >PJC 1"
        << "" << 128 + SIGINT << QStringLiteral("書き込みの確認を中断しました。\n") + unverified;
    // Here the device is in its mode again for the read-back, so a further line says that it left
    // this mode without updating.
    QTest::newRow("stop during the read-back")
        << "@PJC:1 ?PON"
        << "" << 128 + SIGINT
        << QStringLiteral("書き込みの確認を中断しました。\n") + unverified +
               QStringLiteral("対象機器はプロジェクター通信設定モードを更新せずに終了しました。\n");
    QTest::newRow("read-back fails")
        << ""
        << "?PON" << 1
        << QStringLiteral("書き込みの確認に失敗しました。\n") + unverified +
               QStringLiteral("読み込みに失敗しました。\n設定値の送信に失敗しました。（2-1）\n");
}

void TestCli::verifyThatConfirmsNothing() {
    QFETCH(QString, stopAt);
    QFETCH(QString, silentOp);
    QFETCH(int, exit);
    QFETCH(QString, outcome);
    PrepareIni(kModel_KTR_PV71A, true);
    TSimFaults faults;
    // Holding each answer back for 300 ms lets the signal reach the program while it still waits.
    // The answer time of 2000 ms given below is well above that, so the delay alone fails nothing.
    faults.AnswerDelayMSec = 300;
    if (!silentOp.isEmpty()) {
        faults.SilentOps = {silentOp};
    }
    f_Sim->SetFaults(faults);
    // In the last row stopAt is empty and equals no frame; no signal is sent, and the silent
    // operation alone makes the read-back fail.
    const TRun run =
        RunStoppedAt({"--answer-timeout", "2000", "write", "--port", Port(), "1", "--verify"},
                     [&](const QString& a_Frame) { return a_Frame == stopAt; });
    QCOMPARE(run.Exit, exit);
    QCOMPARE(run.Err, kWriteDoneVerifying + outcome);
    QCOMPARE(f_Sim->RunMode(), QStringLiteral("RUN"));

    const TWorkRecordRead record = ReadWorkRecord(f_Dir->path());
    QCOMPARE(record.Entries.size(), 1);
    const TWorkRecordEntry& entry = record.Entries[0];
    QCOMPARE(entry.Operation, TWorkOperation::WriteVerify);
    QCOMPARE(entry.Setting, kUserName);
    const std::unique_ptr<TPjSettings> sample = SampleUserSetting();
    // The view's values hold the five serial settings first and the five commands after them, so
    // mid(5, 5) gives the commands.
    QCOMPARE(entry.Commands, SettingsViewValues(sample.get()).mid(5, 5));
    QVERIFY(entry.Committed);
    // Exactly what the user read.
    QCOMPARE(QString(entry.Outcome).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + u'\n',
             outcome);
}

// A silenced operation has to be reported with the number of exactly that step. The later rows
// cover the start of the mode, where the hint depends on the model because the switch to check
// differs or there is none to name.
void TestCli::failingStep_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("silentOp");
    QTest::addColumn<bool>("wrongMode");
    QTest::addColumn<QString>("text");
    const QString read = QStringLiteral("読み込みに失敗しました。\n");
    const QString write = QStringLiteral("書き込みに失敗しました。\n");
    const QString sendFailed = QStringLiteral("設定値の送信に失敗しました。");
    const QStringList reads{"?COM", "?PON", "?POF", "?PRQ", "?PNT:0", "?PNT:1"};
    const QStringList writes{">COM", ">PON", ">POF", ">PRQ", ">PNT:0", ">PNT:1"};
    const QStringList steps{"（1）", "（2-1）", "（2-2）", "（2-3）", "（2-4）", "（2-5）"};
    // The three lists run in step by index: i = 2 pairs "?POF" and ">POF" with （2-2）. An operation
    // added to one list needs its partners at the same place in the other two.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        QTest::addRow("read %s", qPrintable(steps[i]))
            << "read" << kModel_KTR_PV71A << reads[i] << false << read + sendFailed + steps[i];
        QTest::addRow("write %s", qPrintable(steps[i]))
            << "write" << kModel_KTR_PV71A << writes[i] << false << write + sendFailed + steps[i];
    }
    const QString dip12 =
        QStringLiteral("接続の確認と本体DIPスイッチ1-2がONになっているかを確認してください。");
    const QString dip15 =
        QStringLiteral("接続の確認と本体DIPスイッチ1-5がONになっているかを確認してください。");
    // Silencing ">PJC" leaves the start of the mode unanswered, so no step number appears and the
    // connection hint takes its place.
    QTest::newRow("read, start unanswered, KTR-PV71A")
        << "read" << kModel_KTR_PV71A << ">PJC" << false << read + dip12;
    QTest::newRow("write, start unanswered, KTR-PV72B")
        << "write" << kModel_KTR_PV72B << ">PJC" << false << write + dip15;
    QTest::newRow("read, start unanswered, VORX-7QQ")
        << "read" << kModel_VORX_7QQ << ">PJC" << false
        << read + QStringLiteral("接続を確認してください。");
    QTest::newRow("write, wrong mode")
        << "write" << kModel_KTR_PV71A << "" << true
        << write + QStringLiteral("プロジェクター通信設定モードを実行できません。");
}

void TestCli::failingStep() {
    QFETCH(QString, command);
    QFETCH(QString, model);
    QFETCH(QString, silentOp);
    QFETCH(bool, wrongMode);
    QFETCH(QString, text);
    // Port 1 needs an assignment because the write rows give no --setting; without one the program
    // would refuse before the device and exit 2.
    PrepareIni(model, true);
    StoreSampleSetting(*f_Sim, 1);
    TSimFaults faults;
    if (!silentOp.isEmpty()) {
        faults.SilentOps = {silentOp};
    }
    // The device answers the start of the mode but not with the expected mode. That is told
    // differently from no answer at all, so no connection hint is expected.
    faults.WrongModeAnswer = wrongMode;
    f_Sim->SetFaults(faults);

    const TRun run = Run({command, "--port", Port(), "1"});
    QCOMPARE(run.Exit, 1);
    QCOMPARE(run.Err, text + u'\n');
    QCOMPARE(run.Out, QString());
}

void TestCli::portThatDoesNotOpen_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("missing") << "no-such-port"
                             << "no-such-port";
    // A port name is the user's text: it reaches the terminal escaped.
    QTest::newRow("control characters in its name") << "no\x1b[2J\nport\r"
                                                    << "no\\x1B[2J\\x0Aport\\x0D";
}

void TestCli::portThatDoesNotOpen() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    PrepareIni(kModel_KTR_PV71A);
    // The path lies in the row's own folder, so the port is sure not to exist, whatever devices
    // the machine has.
    const QString missing = f_Dir->filePath(name);
    const TRun run = Run({"read", "--port", missing, "1"});
    QCOMPARE(run.Exit, 1);
    QVERIFY2(run.Err.contains(
                 QStringLiteral("通信ポート %1 を開けませんでした").arg(f_Dir->filePath(shown))),
             qPrintable(run.Err));
    // The name in the second row holds a line feed. One line end in the whole text shows that it
    // was escaped and did not break the log line in two.
    QCOMPARE(run.Err.count(u'\n'), 1);  // the log line, whole
    QVERIFY(!run.Err.contains(u'\x1b') && !run.Err.contains(u'\r'));
    QCOMPARE(run.Out, QString());
}

// ---------------------------------------------------------------- status

void TestCli::statusPrintsTheModelsRows_data() {
    // Lists, for each model, the requests in the order the device must hear them and the table
    // printed from the answers. Both rows work on the same simulated values, so the tables differ
    // only by what each model has.
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("table");
    const QString general = QStringLiteral(
        "動作全般\n"
        "  動作状態\t通常動作中\n"
        "  システム電源状態\tシステム電源ON\n"
        "  接点端子の状態\t0,1,0,N,1,N\n"
        "  プロジェクター（1）の電源状態\t通常動作中\n");
    const QString volumes = QStringLiteral(
        "  入力ソース音量\t10,20,30,40,50（ミュート＝ON）\n"
        "  マイク音量\t60（ミュート＝ON）\n");
    QTest::newRow("KTR-PV72B")
        << kModel_KTR_PV72B
        << QStringList{"@RUN ?MOD",   "@RUN ?PWR",   "@RUN ?GPO:0", "@RUN ?PJP:0", "@RUN ?HOP:1",
                       "@RUN ?PIP:1", "@RUN ?PDS:1", "@RUN ?SSC:1", "@RUN ?VLI",   "@RUN ?VLM"}
        << general +
               QStringLiteral(
                   "映像 / 音声\n"
                   "  HDMI出力（1）の入力ソース\t3（ブラックアウト＝ON）\n"
                   "  HDMI出力（1）のPiPサブソース\t3\n"
                   "  HDMI出力（1）のPiPモード\t分割モード\n"
                   "  HDMI出力（1）のPiP通常モード設定\t表示オン\n"
                   "  HDMI出力（1）のPiP分割モード設定\t2分割表示：サブソース左側\n"
                   "  HDMI出力（1）のPiPサイズ\t30%\n"
                   "  HDMI出力（1）のPiP　X座標\t12px\n"
                   "  HDMI出力（1）のPiP　Y座標\t34px\n"
                   "  音声出力ソースの選択状態\t0\n") +
               volumes;
    QTest::newRow("KTR-PV71A") << kModel_KTR_PV71A
                               << QStringList{"@RUN ?MOD",   "@RUN ?PWR",   "@RUN ?GPO:0",
                                              "@RUN ?PJP:0", "@RUN ?HOP:1", "@RUN ?HOP:2",
                                              "@RUN ?AOP",   "@RUN ?VLI",   "@RUN ?VLM"}
                               << general +
                                      QStringLiteral(
                                          "  プロジェクター（2）の電源状態\t電源OFF/スタンバイ\n"
                                          "映像 / 音声\n"
                                          "  HDMI出力（1）の入力ソース\t3（ブラックアウト＝ON）\n"
                                          "  HDMI出力（2）の入力ソース\t0（ブラックアウト＝OFF）\n"
                                          "  音声出力ソースの選択状態\t2\n") +
                                      volumes;
}

void TestCli::statusPrintsTheModelsRows() {
    QFETCH(QString, model);
    QFETCH(QStringList, requests);
    QFETCH(QString, table);
    PrepareIni(model);
    f_Sim->SetModel(model);
    // One character for each contact, shown separated by commas: "010N1N" becomes 0,1,0,N,1,N.
    f_Sim->SetRunValue("GPO:0", "010N1N");
    // One digit for each projector: 1 is shown as running and 0 as off or standby. The
    // one-projector model prints only the first of them.
    f_Sim->SetRunValue("PJP:0", "10");
    // The first digit is the source and the second the blackout: "31" is source 3 with blackout
    // on, and "00" for the second output is source 0 with blackout off.
    f_Sim->SetRunValue("HOP:1", "31");
    f_Sim->SetRunValue("HOP:2", "00");
    f_Sim->SetRunValue("PIP:1", "41");
    // Two digits of size and two positions of four digits each: 30, 0012 and 0034 are shown as
    // 30%, 12px and 34px.
    f_Sim->SetRunValue("PDS:1", "3000120034");
    f_Sim->SetRunValue("SSC:1", "312");
    f_Sim->SetRunValue("AOP", "2");
    // Five volumes of three digits and a mute digit: 010, 020, 030, 040, 050 and 1 are shown as
    // 10,20,30,40,50 with mute on. The microphone value below has one volume in the same form, 060
    // and 1.
    f_Sim->SetRunValue("VLI", "0100200300400501");
    f_Sim->SetRunValue("VLM", "0601");

    const TRun run = Run({"status", "--port", Port()});
    QCOMPARE(run.Exit, 0);
    QCOMPARE(run.Out, table);
    QCOMPARE(run.Err, QString());
    // Only what the console can request on the model: a real device leaves
    // any other request unanswered.
    QCOMPARE(f_Sim->ReceivedFrames(), requests);

    // Stands after the check of the received frames, because the simulator goes on collecting and
    // this run sends all the requests a second time.
    const TRun json = Run({"--json", "status", "--port", Port()});
    QCOMPARE(json.Exit, 0);
    const QJsonObject object = QJsonDocument::fromJson(json.Out.toUtf8()).object();
    QCOMPARE(object["model"].toString(), model);
    QString fromJson;
    QString group;
    for (const QJsonValue& row : object["rows"].toArray()) {
        // Puts the plain table together again from the JSON rows. Each row carries its group, and
        // a heading is written only where the group changes, so the JSON must keep the rows in the
        // table's order.
        if (row["group"].toString() != group) {
            group = row["group"].toString();
            fromJson += group + u'\n';
        }
        fromJson += "  " + row["item"].toString() + u'\t' + row["value"].toString() + u'\n';
    }
    QCOMPARE(fromJson, table);
}

void TestCli::statusWithoutAnAnswer_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("silentOp");
    QTest::addColumn<QString>("request");
    QTest::newRow("last request") << kModel_KTR_PV71A << "?VLM"
                                  << "@RUN ?VLM";
    // The picture-in-picture rows are put together from three answers. The first two arrive and
    // the third does not, which must fail the whole command and name the request left open.
    QTest::newRow("third answer of PiP") << kModel_KTR_PV72B << "?SSC"
                                         << "@RUN ?SSC:1";
}

void TestCli::statusWithoutAnAnswer() {
    QFETCH(QString, model);
    QFETCH(QString, silentOp);
    QFETCH(QString, request);
    PrepareIni(model);
    TSimFaults faults;
    faults.SilentOps = {silentOp};
    f_Sim->SetFaults(faults);
    const TRun run = Run({"status", "--port", Port()});
    QCOMPARE(run.Exit, 1);
    QCOMPARE(run.Err, QStringLiteral("状態の取得に失敗しました。\n応答がありませんでした。（%1）\n")
                          .arg(request));
    QCOMPARE(run.Out, QString());  // no table with values the device did not send
}

// ---------------------------------------------------------------- send

void TestCli::sendPrintsEveryFrame() {
    PrepareIni(kModel_KTR_PV71A);
    TSimFaults faults;
    // The simulator sends this frame on its own after each answer. It shows that send keeps
    // listening for the whole wait and does not stop at the first frame.
    faults.TrailingFrame = QStringLiteral("@CSL =VLT 0075");
    f_Sim->SetFaults(faults);

    const TRun run = Run({"--verbose", "send", "--port", Port(), "@RUN ?MOD", "--wait", "1000"});
    QCOMPARE(run.Exit, 0);
    // On the wire the text stands between an ESC and a CR, which the program adds. Checked before
    // the second run, whose bytes are collected behind these.
    QCOMPARE(f_Sim->ReceivedRaw(), QByteArray("\x1b@RUN ?MOD\r"));
    QCOMPARE(run.Out, QStringLiteral("@RUN =MOD RUN\n@CSL =VLT 0075\n"));
    // --verbose copies the log lines, time-stamped as in the window.
    const QString stamp = QStringLiteral(R"(\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3}\] )");
    const QStringList lines = run.Err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(QRegularExpression('^' + stamp + "送-> @RUN \\?MOD$").match(lines[0]).hasMatch(),
             qPrintable(lines[0]));
    QVERIFY2(QRegularExpression('^' + stamp + "->受 @RUN =MOD RUN$").match(lines[1]).hasMatch(),
             qPrintable(lines[1]));
    QVERIFY2(QRegularExpression('^' + stamp + "->受 @CSL =VLT 0075$").match(lines[2]).hasMatch(),
             qPrintable(lines[2]));

    // The same command without --verbose: the frames still go to standard output, but no log line
    // reaches standard error.
    const TRun quiet = Run({"send", "--port", Port(), "@RUN ?PWR"});
    QCOMPARE(quiet.Exit, 0);
    QCOMPARE(quiet.Out, QStringLiteral("@RUN =PWR 1\n@CSL =VLT 0075\n"));
    QCOMPARE(quiet.Err, QString());
}

void TestCli::sendWithoutAnAnswer_data() {
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("delay");
    QTest::newRow("device silent") << true << 0;
    // The answer does come, but 1500 ms after the request while the wait is 300 ms. For the user
    // that is the same as silence: exit 1 and an empty output.
    QTest::newRow("answer after the wait") << false << 1500;
}

void TestCli::sendWithoutAnAnswer() {
    QFETCH(bool, silent);
    QFETCH(int, delay);
    PrepareIni(kModel_KTR_PV71A);
    TSimFaults faults;
    if (silent) {
        faults.SilentOps = {"?MOD"};
    }
    faults.AnswerDelayMSec = delay;
    f_Sim->SetFaults(faults);

    const TRun run = Run({"send", "--port", Port(), "@RUN ?MOD", "--wait", "300"});
    QCOMPARE(run.Exit, 1);
    QCOMPARE(run.Err, QStringLiteral("300 ミリ秒以内に応答がありませんでした。\n"));
    QCOMPARE(run.Out, QString());
    // The request stands there once, so a missing answer does not make the program send it again.
    QCOMPARE(f_Sim->ReceivedRaw(), QByteArray("\x1b@RUN ?MOD\r"));
}

void TestCli::deviceTextEscaped() {
    // A frame is the device's text: its control characters must not reach
    // the terminal as they are, in the result or in the log.
    PrepareIni(kModel_KTR_PV71A);
    TSimFaults faults;
    // Bell, backspace, DEL, a C1 control, tab and line feed inside one frame. Below, each must
    // come out as a backslash, an x and two hex digits in capitals.
    faults.TrailingFrame = QStringLiteral("@CSL =VLT 00\a\b\x7f\x9b\t\n");
    f_Sim->SetFaults(faults);

    const TRun run = Run({"--verbose", "send", "--port", Port(), "@RUN ?MOD"});
    QCOMPARE(run.Exit, 0);
    const QString shown = QStringLiteral("@CSL =VLT 00\\x07\\x08\\x7F\\x9B\\x09\\x0A");
    QCOMPARE(run.Out, QStringLiteral("@RUN =MOD RUN\n") + shown + u'\n');
    const QStringList lines = run.Err.split(u'\n', Qt::SkipEmptyParts);
    // Still three log lines: the line feed in the frame did not start a fourth.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[2].endsWith(QStringLiteral("->受 ") + shown), qPrintable(lines[2]));
}

void TestCli::settingNamesEscaped() {
    // Names from a hand-edited settings file, with what a terminal acts on.
    PrepareIni(kModel_KTR_PV71A);
    // Covers an escape sequence, a tab, DEL, a C1 control and U+2028, a line separator beyond the
    // control ranges, which is shown with four hex digits. The last letter must come through
    // unchanged, so ordinary text outside ASCII is not escaped.
    const QString name = QStringLiteral("E\x1b[31mP\tS\x7fO\u009bN\u2028改");
    QByteArray bytes = ReadAll(f_Ini);
    QVERIFY(bytes.contains(("Name=" + kUserName).toUtf8()));
    // The name is put into the file's bytes directly, because the settings file's own writer
    // refuses control characters.
    bytes.replace(("Name=" + kUserName).toUtf8(), ("Name=" + name).toUtf8());
    WriteAll(f_Ini, bytes);

    const TRun plain = Run({"list"});
    QCOMPARE(plain.Exit, 0);
    QVERIFY2(
        plain.Out.endsWith(QStringLiteral("\n7\tuser\tE\\x1B[31mP\\x09S\\x7FO\\x9BN\\u2028改\n")),
        qPrintable(plain.Out));
    // An unescaped tab in the name would look like a further column and raise this count.
    QCOMPARE(plain.Out.count(u'\t'), 2 * 6);  // two columns a line, six lines

    // JSON carries the name exactly, and only as escapes.
    QProcess process;
    process.setProgram(QStringLiteral(PJ_CLI_PATH));
    process.setArguments({"--ini", f_Ini, "--json", "list"});
    process.start();
    // Blocking is possible here because list never talks to the device, so the simulator needs no
    // event loop. The raw output is kept as bytes instead of going through TRun.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray json = process.readAllStandardOutput();
    QVERIFY(json.endsWith('\n'));
    // Only the closing line feed is taken off; it would itself fail the test for characters below
    // 0x20. The JSON must thus stand on a single line.
    const QString text = QString::fromUtf8(json.chopped(1));
    for (const QChar c : text) {
        QVERIFY2(c.unicode() >= 0x20 && !(c.unicode() >= 0x7F && c.unicode() <= 0x9F) &&
                     c.unicode() != 0x2028,
                 qPrintable(QString::number(c.unicode(), 16)));
    }
    const QJsonArray settings = QJsonDocument::fromJson(json)["settings"].toArray();
    // After parsing, the name is the original one again, so the JSON escapes lose nothing, unlike
    // the plain list, which is meant for reading.
    QCOMPARE(settings.last()["name"].toString(), name);
}

// A null model stands for a file without a model line, which is no reason for a warning. The word
// FILE stands for the path, unknown when the rows are made.
void TestCli::settingsWarnings_data() {
    QTest::addColumn<QByteArray>("model");  // the line's value; null: no such line
    QTest::addColumn<bool>("presets");
    QTest::addColumn<QString>("warnings");  // FILE: the settings file's path
    const QString pv99 = QStringLiteral(
        "pjconfig-cli: warning: the settings file names the model \"KTR-PV99\", which this "
        "program does not know; working as KTR-PV71A\n");
    const QString empty =
        QStringLiteral("pjconfig-cli: warning: the settings file FILE holds no settings\n");
    QTest::newRow("unknown model") << QByteArray("KTR-PV99") << true << pv99;
    QTest::newRow("another letter case")
        << QByteArray("ktr-pv72b") << true
        << QStringLiteral(
               "pjconfig-cli: warning: the settings file names the model \"ktr-pv72b\", which "
               "this program does not know; working as KTR-PV71A\n");
    QTest::newRow("escape in the model")
        << QByteArray("KTR\x1b[2J") << true
        << QStringLiteral(
               "pjconfig-cli: warning: the settings file names the model \"KTR\\x1B[2J\", which "
               "this program does not know; working as KTR-PV71A\n");
    QTest::newRow("known model") << QByteArray("KTR-PV72C") << true << "";
    QTest::newRow("no model line") << QByteArray() << true << "";
    QTest::newRow("empty file") << QByteArray() << false << empty;
    QTest::newRow("a model, no settings") << QByteArray("VORX-7QQ") << false << empty;
    // Both warnings are due and in this order: the model first, then the empty library.
    QTest::newRow("unknown model, no settings") << QByteArray("KTR-PV99") << false << pv99 + empty;
}

void TestCli::settingsWarnings() {
    QFETCH(QByteArray, model);
    QFETCH(bool, presets);
    QFETCH(QString, warnings);
    QByteArray bytes;
    // Three kinds of file come out of the two columns: the default file with its model line
    // changed or removed, a file with nothing but the model, and a file of no bytes at all.
    if (presets) {
        QVERIFY(DoProcess_CreateDefaultSettingsFile(f_Ini));
        bytes = ReadAll(f_Ini);
        const QByteArray line = "Model=KTR-PV71A\r\n";
        QVERIFY(bytes.contains(line));
        bytes.replace(line, model.isNull() ? QByteArray() : "Model=" + model + "\r\n");
    } else if (!model.isNull()) {
        bytes = "[System]\r\nModel=" + model + "\r\n";
    }
    WriteAll(f_Ini, bytes);

    const TRun run = Run({"list"});
    // A warning does not change the result: the list is printed and the exit code is 0, even where
    // there is nothing to list.
    QCOMPARE(run.Exit, 0);
    QCOMPARE(run.Err, QString(warnings).replace(QStringLiteral("FILE"), f_Ini));
    QCOMPARE(run.Out.count(u'\n'), presets ? 5 : 0);
}

void TestCli::correctionThatCannotBeSaved() {
    PrepareIni(kModel_KTR_PV71A);
    TRsPortSettingsList rsPorts;
    rsPorts.Load(f_Ini);
    rsPorts.Items(0)->SetPjSettingId(15);  // no such setting
    // Port 2 gets a valid setting because the write below goes there; the dangling assignment of
    // port 1 is what the program wants to correct on the way.
    rsPorts.Items(1)->SetPjSettingId(7);
    rsPorts.Save(f_Ini);
    const QByteArray before = ReadAll(f_Ini);

    // A command that only reads does not try to save the correction.
    const TRun list = Run({"list"}, CapChildFileSize);
    QCOMPARE(list.Exit, 0);
    QVERIFY2(list.Out.contains(kUserName), qPrintable(list.Out));
    QCOMPARE(list.Err, QString());
    QCOMPARE(ReadAll(f_Ini), before);

    // One that writes tries; the correction cannot be saved, and the command
    // still runs and says so.
    const TRun run = Run({"write", "--port", Port(), "2"}, CapChildFileSize);
    // The write to the device succeeds although the file could not be corrected. The assignment in
    // use is already in the file, so the command itself depends on no save.
    QCOMPARE(run.Exit, 0);
    QVERIFY2(
        run.Err.startsWith(QStringLiteral("pjconfig-cli: warning: ") + kMsg_CorrectionNotSaved),
        qPrintable(run.Err));
    QCOMPARE(ReadAll(f_Ini), before);
}

// ---------------------------------------------------------------- refusals

void TestCli::badUsage_data() {
    // Rows wrong by their arguments alone, whatever the settings file or the device holds. Run
    // puts --ini and --answer-timeout in front, so the row without a command still has options.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    const QString waitRange =
        QStringLiteral("send: --wait needs a number of milliseconds from 0 to 600000");
    QTest::newRow("no command")
        << QStringList{} << "no command given (list, read, write, status, send, probe or record)";
    QTest::newRow("unknown command") << QStringList{"erase"} << "unknown command \"erase\"";
    QTest::newRow("record without an output")
        << QStringList{"record", "--place", "A"}
        << "record: one of --csv FILE, --pdf FILE or --json is needed";
    // --json counts as an output just as --csv does, so giving both is refused with the same
    // sentence as giving none.
    QTest::newRow("record with two outputs")
        << QStringList{"--json", "record", "--csv", "x.csv"}
        << "record: one of --csv FILE, --pdf FILE or --json is needed";
    // Well formed but no day of the calendar, so checking the pattern alone would let it through.
    QTest::newRow("record from no day")
        << QStringList{"record", "--json", "--since", "2026-02-30"}
        << "record: --since takes a day as YYYY-MM-DD, not \"2026-02-30\"";
    QTest::newRow("place on list")
        << QStringList{"list", "--place", "A"} << "list: --place does not belong here";
    // One character over the limit of 100. It is refused for its length before the port, which is
    // no real one here, matters.
    QTest::newRow("place too long")
        << QStringList{"read", "--port", "p", "1", "--place", QString(101, u'x')}
        << "--place takes at most 100 characters";
    QTest::newRow("unknown option") << QStringList{"list", "--force"} << "unknown option --force";
    QTest::newRow("option twice") << QStringList{"--verbose", "--verbose", "list"}
                                  << "--verbose given more than once";
    QTest::newRow("read without port") << QStringList{"read", "1"} << "read: --port PORT is needed";
    QTest::newRow("read without RS port")
        << QStringList{"read", "--port", "PORT"} << "read: the RS port number (1 or 2) is missing";
    QTest::newRow("write without RS port") << QStringList{"write", "--port", "PORT"}
                                           << "write: the RS port number (1 or 2) is missing";
    QTest::newRow("RS port 3") << QStringList{"read", "--port", "PORT", "3"}
                               << "read: the RS port number is 1 or 2, not \"3\"";
    QTest::newRow("extra argument")
        << QStringList{"write", "--port", "PORT", "1", "2"} << "write: unexpected argument \"2\"";
    QTest::newRow("option of another command")
        << QStringList{"read", "--port", "PORT", "1", "--verify"}
        << "read: --verify does not belong here";
    QTest::newRow("add without a name")
        << QStringList{"read", "--port", "PORT", "1", "--add"} << "missing value after '--add'";
    QTest::newRow("compare and add")
        << QStringList{"read", "--port", "PORT", "1", "--compare", "Sony", "--add", "x"}
        << "read: --compare and --add do not go together";
    QTest::newRow("compare for write")
        << QStringList{"write", "--port", "PORT", "1", "--compare", "Sony"}
        << "write: --compare does not belong here";
    QTest::newRow("json for write") << QStringList{"--json", "write", "--port", "PORT", "1"}
                                    << "write: --json does not belong here";
    QTest::newRow("send without text")
        << QStringList{"send", "--port", "PORT"} << "send: the TEXT to send is missing";
    // A CR ends a frame on the wire, so a text containing one would reach the device as two
    // pieces.
    QTest::newRow("send with a control char") << QStringList{"send", "--port", "PORT", "@RUN\r?MOD"}
                                              << "send: TEXT must be printable ASCII and not empty";
    QTest::newRow("wait not a number")
        << QStringList{"send", "--port", "PORT", "@RUN ?MOD", "--wait", "abc"} << waitRange;
    QTest::newRow("wait negative")
        << QStringList{"send", "--port", "PORT", "@RUN ?MOD", "--wait", "-1"} << waitRange;
    QTest::newRow("wait over ten minutes")
        << QStringList{"send", "--port", "PORT", "@RUN ?MOD", "--wait", "600001"} << waitRange;
    // 4294967296 is 2 to the power of 32. Cut down to 32 bits it would be 0, which is an allowed
    // wait, so the range must be checked before the number is narrowed.
    QTest::newRow("wait beyond an int")
        << QStringList{"send", "--port", "PORT", "@RUN ?MOD", "--wait", "4294967296"} << waitRange;
    QTest::newRow("probe without port") << QStringList{"probe"} << "probe: --port PORT is needed";
    QTest::newRow("probe assigning to RS port 3")
        << QStringList{"probe", "--port", "PORT", "--assign", "3"}
        << "probe: --assign takes the RS port number, 1 or 2, not \"3\"";
    QTest::newRow("several settings for write")
        << QStringList{"write", "--port", "PORT", "1", "--setting", "Sony", "--setting", "NEC"}
        << "--setting given more than once";
    QTest::newRow("assign for write")
        << QStringList{"write", "--port", "PORT", "1", "--assign", "1"}
        << "write: --assign does not belong here";
    // What the user typed comes back escaped: it cannot clear the screen or
    // forge a line of its own.
    QTest::newRow("escape in a command")
        << QStringList{"er\x1b[2Jase"} << "unknown command \"er\\x1B[2Jase\"";
    QTest::newRow("bell in an option")
        << QStringList{"list", "--fo\ao"} << "unknown option --fo\\x07o";
    QTest::newRow("line break in the RS port")
        << QStringList{"read", "--port", "PORT", "1\npjconfig-cli: done"}
        << "read: the RS port number is 1 or 2, not \"1\\x0Apjconfig-cli: done\"";
    QTest::newRow("C1 control and DEL in an argument")
        << QStringList{"write", "--port", "PORT", "1", QStringLiteral("x\u009b2J\x7f")}
        << "write: unexpected argument \"x\\x9B2J\\x7F\"";
}

void TestCli::badUsage() {
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    args.replaceInStrings(QStringLiteral("PORT"), Port());
    const TRun run = Run(args);
    QCOMPARE(run.Exit, 2);
    // One line saying what is wrong and where to look; not the whole usage.
    QCOMPARE(run.Err, QStringLiteral("pjconfig-cli: ") + reason + u'\n' + kHelpHint);
    QCOMPARE(run.Out, QString());
    // PrepareIni is not called in this test, so the program would have created the file had it got
    // that far. Its absence shows that the arguments are checked first.
    QVERIFY(!QFile::exists(f_Ini));  // refused before the settings file
    QCOMPARE(f_Sim->ReceivedFrames(), QStringList());
}

void TestCli::helpPrintsTheUsage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("alone") << QStringList{"--help"};
    QTest::newRow("with a command") << QStringList{"read", "--help"};
}

void TestCli::helpPrintsTheUsage() {
    QFETCH(QStringList, args);
    const TRun run = Run(args);
    QCOMPARE(run.Exit, 0);
    QVERIFY2(run.Out.startsWith(QStringLiteral("Usage: pjconfig-cli ")), qPrintable(run.Out));
    for (const char* command : {"list", "read", "write", "status", "send", "probe"}) {
        // A command must begin a line after two blanks and be followed by a blank or the line's
        // end. A mention in running text does not count.
        QVERIFY2(run.Out.contains(QRegularExpression(QStringLiteral("\n  %1[ \n]").arg(command))),
                 command);
    }
    // Each option explained: the global ones on a line of their own, the
    // others in their command's text.
    for (const char* option : {"--ini FILE ", "--verbose ", "--json ", "--help ", "--version "}) {
        QVERIFY2(run.Out.contains(QStringLiteral("\n  ") + QLatin1String(option)), option);
    }
    for (const char* option : {"--add NAME", "--compare NAME", "--setting NAME", "--verify",
                               "--wait", "--assign RSPORT"}) {
        QVERIFY2(run.Out.count(QLatin1String(option)) >= 2, option);  // synopsis and text
    }
    for (const QString& line : run.Out.split(u'\n')) {
        // Counts columns and not characters, so that full-width letters, which take two columns,
        // cannot push a line past an 80-column terminal.
        QVERIFY2(DisplayColumns(line) <= 80, qPrintable(line));
    }
    QCOMPARE(run.Err, QString());
    QVERIFY(!QFile::exists(f_Ini));
}

void TestCli::versionPrintsOneLine() {
    const TRun run = Run({"--version"});
    QCOMPARE(run.Exit, 0);
    // Four numbers separated by dots and one line end, with nothing before or after, so that
    // scripts can take the line apart.
    QVERIFY2(QRegularExpression(QStringLiteral("^pjconfig-cli \\d+\\.\\d+\\.\\d+\\.\\d+\n$"))
                 .match(run.Out)
                 .hasMatch(),
             qPrintable(run.Out));
    QCOMPARE(run.Err, QString());
    QVERIFY(!QFile::exists(f_Ini));
}

// Each command line here is well formed; it is the settings file's model, library or assignments
// that rule it out. Hence exit 2 without the hint to --help.
void TestCli::refusedByTheSettings_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown setting")
        << kModel_KTR_PV71A << QStringList{"write", "--port", "PORT", "1", "--setting", "EPSON 2"}
        << "unknown setting \"EPSON 2\" (pjconfig-cli list shows them)";
    QTest::newRow("unknown setting with an escape")
        << kModel_KTR_PV71A
        << QStringList{"write", "--port", "PORT", "1", "--setting", "EP\x1b]0;x\aSON"}
        << "unknown setting \"EP\\x1B]0;x\\x07SON\" (pjconfig-cli list shows them)";
    QTest::newRow("comparison with an unknown setting")
        << kModel_KTR_PV71A << QStringList{"read", "--port", "PORT", "2", "--compare", "EPSON 2"}
        << "unknown setting \"EPSON 2\" (pjconfig-cli list shows them)";
    QTest::newRow("RS port 2 of a one-port model")
        << kModel_KTR_PV72B << QStringList{"read", "--port", "PORT", "2"}
        << "the model KTR-PV72B has no RS port 2";
    QTest::newRow("probe of an unknown setting")
        << kModel_KTR_PV71A
        << QStringList{"probe", "--port", "PORT", "--setting", "EPSON", "--setting", "EPSON 2"}
        << "unknown setting \"EPSON 2\" (pjconfig-cli list shows them)";
    QTest::newRow("probe assigning to RS port 2 of a one-port model")
        << kModel_KTR_PV72B << QStringList{"probe", "--port", "PORT", "--assign", "2"}
        << "the model KTR-PV72B has no RS port 2";
    QTest::newRow("status of a model without it")
        << kModel_VORX_7QQ << QStringList{"status", "--port", "PORT"}
        << "status: the model VORX-7QQ has no status view";
    // Writing "no setting" would erase what the device holds.
    const QString unassigned = QStringLiteral(
        "RS port 2 has no setting assigned; nothing was written (--setting 未設定 clears the "
        "device's setting on purpose)");
    QTest::newRow("write to a port without a setting")
        << kModel_KTR_PV71A << QStringList{"write", "--port", "PORT", "2"} << unassigned;
    QTest::newRow("verify of a port without a setting")
        << kModel_KTR_PV71A << QStringList{"write", "--port", "PORT", "2", "--verify"}
        << unassigned;
}

void TestCli::refusedByTheSettings() {
    QFETCH(QString, model);
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    args.replaceInStrings(QStringLiteral("PORT"), Port());
    // Port 1 gets a setting and port 2 none. The rows about an unassigned port therefore use port
    // 2, on the model that has two.
    PrepareIni(model, true);
    StoreSampleSetting(*f_Sim, 2);
    const QByteArray before = ReadAll(f_Ini);
    const TRun run = Run(args);
    QCOMPARE(run.Exit, 2);
    QCOMPARE(run.Err, QStringLiteral("pjconfig-cli: ") + reason + u'\n');
    QCOMPARE(run.Out, QString());
    QCOMPARE(ReadAll(f_Ini), before);
    QCOMPARE(f_Sim->ReceivedFrames(), QStringList());
    // The sample as stored for port 2: the common digits and then 02, the time-out equal to the
    // port number. The refused command must have left it there.
    QCOMPARE(f_Sim->StoredComField(2), QStringLiteral("1210105") + "02");
}

void TestCli::writeRefusesCommandThatIsNoHex_data() {
    // A command goes out as the low 8 bits of each character: U+4E0D is a CR
    // on the wire, U+4E1B an ESC.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("assigned");  // else through --setting
    // Two characters whose low 8 bits are CR and ESC, followed by a command that switches the
    // power off. If it went out as typed, the device would see a frame of its own behind the
    // value.
    const QString forged =
        QStringLiteral("50") + QChar(0x4E0D) + QChar(0x4E1B) + QStringLiteral("@RUN >PWR 0");
    QTest::newRow("power on forging a frame") << "Cmd_PowerOn" << forged << true;
    QTest::newRow("power on forging a frame, --setting") << "Cmd_PowerOn" << forged << false;
    QTest::newRow("power off with a raw ESC") << "Cmd_PowerOff"
                                              << "50,\x1b@RUN >PWR 0" << true;
    // Each value is a proper two-digit number, so it is the length of the list that makes it unfit
    // to send.
    QTest::newRow("status request of 100 values")
        << "Cmd_PowerStatusRequest" << QStringList(100, "FF").join(u',') << false;
    QTest::newRow("running notify of three digits") << "Cmd_PowerStatusNotify_Running"
                                                    << "1FF" << true;
}

void TestCli::writeRefusesCommandThatIsNoHex() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, assigned);
    // The setting must be reachable both ways: through the port's assignment in some rows and by
    // its name in the others. Both ways have to meet the same check.
    PrepareIni(kModel_KTR_PV71A, assigned);
    // Written as a hand edit would: the settings file's own writer refuses
    // control characters.
    TIniFileImage ini = TIniFileImage::FromFile(f_Ini);
    // Section numbers begin at 1: after the five presets the user setting is number 6. The next
    // line makes sure of it before the value is changed.
    const QString section = TPjSettingsList::SectionName(6);
    QCOMPARE(ini.ReadString(section, "Name", QString()), kUserName);
    // Saves a harmless mark first and then swaps it in the raw bytes. The count check makes sure
    // that the mark stands in the file exactly once, so no other key is changed.
    ini.WriteString(section, key, "X");
    ini.SaveToFile(f_Ini);
    QByteArray bytes = ReadAll(f_Ini);
    QCOMPARE(bytes.count((key + "=X\r\n").toUtf8()), 1);
    bytes.replace((key + "=X\r\n").toUtf8(), (key + '=' + value + "\r\n").toUtf8());
    WriteAll(f_Ini, bytes);
    StoreSampleSetting(*f_Sim, 1);
    const QByteArray before = ReadAll(f_Ini);

    QStringList args{"write", "--port", Port(), "1"};
    if (!assigned) {
        args << "--setting" << kUserName;
    }
    const TRun run = Run(args);
    QCOMPARE(run.Exit, 2);
    QCOMPARE(run.Err, QStringLiteral("書き込みに失敗しました。\n設定「%1」の %2 は16進数の"
                                     "コマンドではないため送信できません。\n")
                          .arg(kUserName, key));
    QCOMPARE(run.Out, QString());
    QCOMPARE(ReadAll(f_Ini), before);  // not even the assignment
    // Bytes sent just before the program ended may still wait in the pseudo-terminal. Without this
    // pause the check could pass before the simulator had a chance to read them.
    QTest::qWait(200);
    QCOMPARE(f_Sim->ReceivedRaw(), QByteArray());
    // The embedded command would have set this value to 0, so it shows directly that the device
    // never acted on it.
    QCOMPARE(f_Sim->RunValue("PWR"), QStringLiteral("1"));
}

// Every write to /dev/full fails for want of space. The program has to notice that its output was
// lost and must not report success because the list itself was ready.
void TestCli::resultThatCannotBeWritten() {
    // Standard output on a full disk: the list never arrived.
    const TRun run =
        Run({"list"}, [](QProcess& a_Process) { a_Process.setStandardOutputFile("/dev/full"); });
    QCOMPARE(run.Exit, 2);
    QVERIFY2(run.Err.contains(QStringLiteral("standard output")), qPrintable(run.Err));
}

void TestCli::ambiguousSettingNeverWritten_data() {
    // A setting pasted from "read" output keeps the device's id; a section
    // without an ID line has id 0, the id of "no setting".
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");        // -1: no ID line
    // Also selects the way the port is prepared: 7 goes through PrepareIni, 2 is set once the copy
    // is in the library, and 0 leaves the port without a setting.
    QTest::addColumn<int>("assigned");  // to RS port 1 beforehand
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("problem");
    QTest::newRow("renamed copy of EPSON's id, verified")
        << "MyEPSON" << 2 << 0
        << QStringList{"write", "--port", "PORT", "1", "--setting", "MyEPSON", "--verify"}
        << "設定「MyEPSON」の ID 2 は設定「EPSON」と同じです。";
    // No name is given, so id 2 has to be looked up. It finds the preset first and the copy
    // second, which is why the message names them the other way round from the row above.
    QTest::newRow("assignment of a shared id")
        << "MyEPSON" << 2 << 2 << QStringList{"write", "--port", "PORT", "1"}
        << "設定「EPSON」の ID 2 は設定「MyEPSON」と同じです。";
    QTest::newRow("no ID line") << "NoId" << -1 << 7
                                << QStringList{"write", "--port", "PORT", "1", "--setting", "NoId"}
                                << "設定「NoId」には ID がありません。";
    QTest::newRow("id beyond 16") << "Id17" << 17 << 7 << QStringList{"write", "--port",    "PORT",
                                                                      "1",     "--setting", "Id17"}
                                  << "設定「Id17」の ID 17 は 1〜16 の範囲外です。";
}

void TestCli::ambiguousSettingNeverWritten() {
    QFETCH(QString, name);
    QFETCH(int, id);
    QFETCH(int, assigned);
    QFETCH(QStringList, args);
    QFETCH(QString, problem);
    args.replaceInStrings(QStringLiteral("PORT"), Port());
    PrepareIni(kModel_KTR_PV71A, assigned == 7);
    TPjSettingsList list;
    list.Load(f_Ini);
    auto copy = SampleUserSetting();
    copy->SetPjSettingName(name);
    // The writer puts out an ID line for each entry. For the row without one a number that occurs
    // nowhere else is saved, so its line can be found and cut out below.
    copy->SetPjSettingId(id < 0 ? 99 : id);
    list.Add(std::move(copy));
    list.Save(f_Ini);
    if (id < 0) {
        QByteArray bytes = ReadAll(f_Ini);
        QCOMPARE(bytes.count("ID=99\r\n"), 1);
        WriteAll(f_Ini, bytes.replace("ID=99\r\n", ""));
    }
    // Done after the library was saved with the copy, so that the assignment refers to an id two
    // settings share.
    if (assigned == 2) {
        TRsPortSettingsList rsPorts;
        rsPorts.Load(f_Ini);
        rsPorts.Items(0)->SetPjSettingId(assigned);
        rsPorts.Save(f_Ini);
    }
    StoreSampleSetting(*f_Sim, 1);
    const QByteArray before = ReadAll(f_Ini);

    const TRun run = Run(args);
    QCOMPARE(run.Exit, 2);
    const QString mend = QStringLiteral(
        "この設定は書き込み・割り当てできません。［プロジェクター通信設定...］で新しい設定として"
        "追加し直すか、設定ファイルの ID を他と重複しない 1〜16 の値に直してください。\n");
    QVERIFY2(
        run.Err.endsWith(QStringLiteral("書き込みに失敗しました。\n") + problem + u'\n' + mend),
        qPrintable(run.Err));
    QCOMPARE(run.Out, QString());
    QCOMPARE(ReadAll(f_Ini), before);  // not even the assignment
    QTest::qWait(200);
    QCOMPARE(f_Sim->ReceivedRaw(), QByteArray());
    // The sample on port 1: 12, 1, 0, 1, 05, 01 for id, rate, parity, flow control, interval and
    // time-out. It is still what was put there before the run.
    QCOMPARE(f_Sim->StoredComField(1), QStringLiteral("121010501"));

    // "list" marks it, on standard error and in its JSON.
    const TRun listed = Run({"--json", "list"});
    QCOMPARE(listed.Exit, 0);
    QVERIFY2(listed.Err.contains(QStringLiteral("pjconfig-cli: warning: ") + problem + u'\n'),
             qPrintable(listed.Err));
    const QJsonArray settings =
        QJsonDocument::fromJson(listed.Out.toUtf8()).object()["settings"].toArray();
    int marked = 0;
    for (const QJsonValue& setting : settings) {
        marked += setting.toObject().contains("id_problem") ? 1 : 0;
    }
    // A shared id is a problem of both settings that have it, so two entries are marked. A missing
    // or out-of-range id concerns only its own entry.
    QCOMPARE(marked, id == 2 ? 2 : 1);
}

void TestCli::stopSignalEndsTheMode_data() {
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("text");
    const QString ended =
        QStringLiteral("対象機器はプロジェクター通信設定モードを更新せずに終了しました。");
    QTest::newRow("write, SIGINT")
        << true << SIGINT
        << QStringLiteral("書き込みを中断しました。\n") + ended +
               QStringLiteral("対象機器の設定は書き込み前のままです。\n");
    QTest::newRow("write, SIGTERM")
        << true << SIGTERM
        << QStringLiteral("書き込みを中断しました。\n") + ended +
               QStringLiteral("対象機器の設定は書き込み前のままです。\n");
    QTest::newRow("write, SIGHUP")
        << true << SIGHUP
        << QStringLiteral("書き込みを中断しました。\n") + ended +
               QStringLiteral("対象機器の設定は書き込み前のままです。\n");
    QTest::newRow("read, SIGINT") << false << SIGINT
                                  << QStringLiteral("読み込みを中断しました。\n") + ended + u'\n';
}

void TestCli::stopSignalEndsTheMode() {
    // Stopped in the middle of the dialogue, the device leaves its mode
    // without update and keeps what it held.
    QFETCH(bool, write);
    QFETCH(int, signal);
    QFETCH(QString, text);
    PrepareIni(kModel_KTR_PV71A, true);
    StoreSampleSetting(*f_Sim, 1);
    // Replaces the serial part of the sample by a value that neither the sample nor the library
    // has, so an update by mistake would be visible at the end.
    f_Sim->SetStoredComField(1, QStringLiteral("050001010"));
    TSimFaults faults;
    faults.AnswerDelayMSec = 100;
    f_Sim->SetFaults(faults);
    const TRun run = RunStoppedAt(
        {"--answer-timeout", "5000", write ? "write" : "read", "--port", Port(), "1"},
        [](const QString& a_Frame) {
            // Accepts ">PON" and "?PON", so the same condition stops a write and a read at their
            // second step, with the mode already running.
            return a_Frame.startsWith(QStringLiteral("@PJC:1 ")) && a_Frame.contains(u"PON");
        },
        signal);
    // The usual code for an end by signal: 130 for SIGINT, 143 for SIGTERM and 129 for SIGHUP. The
    // program leaves normally with it, so RunProcess sees an exit code and not a crash.
    QCOMPARE(run.Exit, 128 + signal);
    QCOMPARE(run.Err, text);
    // The 2 ends the mode without an update, where a completed write sends 1. As the last frame it
    // shows that the device was not left in its mode.
    QCOMPARE(f_Sim->ReceivedFrames().last(), QStringLiteral("@RUN >PJC 2"));
    QCOMPARE(f_Sim->RunMode(), QStringLiteral("RUN"));
    QCOMPARE(f_Sim->StoredComField(1), QStringLiteral("050001010"));
}

void TestCli::secondStopSignalEndsAtOnce() {
    // The device does not answer the mode end: the second Ctrl+C does not
    // wait for it.
    PrepareIni(kModel_KTR_PV71A, true);
    QProcess process;
    process.setProgram(QStringLiteral(PJ_CLI_PATH));
    // The answer time of 30 s is longer than the 25 s allowed below, so a program that waited for
    // the answer would fail the time check.
    process.setArguments(
        {"--ini", f_Ini, "--answer-timeout", "30000", "write", "--port", Port(), "1"});
    connect(f_Sim, &TDeviceSimulator::FrameReceived, &process, [&](const QString& a_Frame) {
        // The mode commands fall silent only now. Silenced from the start, they would have kept
        // the mode from beginning, and there would be no dialogue to stop. The second signal
        // follows once the mode end has been sent.
        if (a_Frame.contains(u">PON")) {
            TSimFaults faults;
            faults.SilentOps = {QStringLiteral(">PJC")};
            f_Sim->SetFaults(faults);
            ::kill(pid_t(process.processId()), SIGINT);
        } else if (a_Frame == u"@RUN >PJC 2") {
            ::kill(pid_t(process.processId()), SIGINT);
        }
    });
    QElapsedTimer elapsed;
    elapsed.start();
    const TRun run = RunProcess(process);
    QVERIFY2(elapsed.elapsed() < 25000, "waited out the answer time");
    // CrashExit is how Qt reports a process killed by a signal: the second one was not caught and
    // turned into an exit code.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(run.Exit, -1);  // ended by the signal itself
    QCOMPARE(f_Sim->ReceivedFrames().last(), QStringLiteral("@RUN >PJC 2"));
}

void TestCli::stopWhileTheModeStarts_data() {
    QTest::addColumn<bool>("write");
    QTest::newRow("write") << true;
    QTest::newRow("read") << false;
}

void TestCli::stopWhileTheModeStarts() {
    // Stopped while the mode start's answer is on the way: that answer is not
    // the mode end's, and the device, back in RUN, is told as such.
    QFETCH(bool, write);
    PrepareIni(kModel_KTR_PV71A, true);
    TSimFaults faults;
    // The answer to the mode start is 1.5 s on its way, long enough for the signal to arrive
    // first. The answer time of 5 s covers it and the delayed answer to the mode end as well.
    faults.AnswerDelayMSec = 1500;
    f_Sim->SetFaults(faults);
    const TRun run =
        RunStoppedAt({"--answer-timeout", "5000", write ? "write" : "read", "--port", Port(), "1"},
                     [](const QString& a_Frame) { return a_Frame == u"@RUN >PJC 0"; });
    const QString text =
        (write ? QStringLiteral("書き込みを中断しました。\n")
               : QStringLiteral("読み込みを中断しました。\n")) +
        QStringLiteral("対象機器はプロジェクター通信設定モードを更新せずに終了しました。") +
        (write ? QStringLiteral("対象機器の設定は書き込み前のままです。") : QString()) + u'\n';
    QCOMPARE(run.Exit, 128 + SIGINT);
    QCOMPARE(run.Err, text);
    // Exactly the start and the end of the mode: after the signal no settings step may be sent,
    // although the late answer to the start would allow the dialogue to go on.
    QCOMPARE(f_Sim->ReceivedFrames(), (QStringList{"@RUN >PJC 0", "@RUN >PJC 2"}));
    QCOMPARE(f_Sim->RunMode(), QStringLiteral("RUN"));
    const TWorkRecordRead record = ReadWorkRecord(f_Dir->path());
    QCOMPARE(record.Entries.size(), 1);
    QCOMPARE(
        QString(record.Entries[0].Outcome).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) +
            u'\n',
        text);
}

// ---------------------------------------------------------------- record

void TestCli::recordKeepsEachOperation() {
    PrepareIni(kModel_KTR_PV71A, true);
    const QString place = QStringLiteral("3F 会議室A");
    QCOMPARE(Run({"write", "--port", Port(), "1", "--place", place}).Exit, 0);
    QCOMPARE(Run({"read", "--port", Port(), "1", "--place", place}).Exit, 0);
    QCOMPARE(Run({"write", "--port", Port(), "1", "--verify", "--place", place}).Exit, 0);
    // Exit 1 only says that the settings differ. The read itself succeeded, so it is recorded as
    // done and counted with the others.
    QCOMPARE(Run({"read", "--port", Port(), "1", "--compare", "Sony", "--place", place}).Exit, 1);
    // A setting the library does not hold, then none at all.
    f_Sim->SetStoredCmdField(1, QStringLiteral("PON"), QStringLiteral("0150"));
    QCOMPARE(Run({"read", "--port", Port(), "1", "--place", place}).Exit, 0);
    f_Sim->SetStoredComField(1, QStringLiteral("00"));
    QCOMPARE(Run({"read", "--port", Port(), "1", "--place", place}).Exit, 0);

    TWorkRecordRead record = ReadWorkRecord(f_Dir->path());
    QCOMPARE(record.Warnings, QStringList());
    QCOMPARE(record.Entries.size(), 6);
    // Named by what they found.
    QCOMPARE(record.Entries[4].Setting, QStringLiteral("ライブラリにない設定"));
    QCOMPARE(record.Entries[4].Equal, std::optional<bool>(false));
    QCOMPARE(record.Entries[5].Setting, QStringLiteral("設定なし"));
    QCOMPARE(record.Entries[5].Params, QStringList());
    // The last two entries were checked above and do not follow the pattern of the loop, which
    // expects the user setting's values in each entry.
    record.Entries.resize(4);
    const QList<TWorkOperation> operations{TWorkOperation::Write, TWorkOperation::Read,
                                           TWorkOperation::WriteVerify, TWorkOperation::Read};
    const std::unique_ptr<TPjSettings> sample = SampleUserSetting();
    const QStringList values = SettingsViewValues(sample.get());
    for (qsizetype i = 0; i < record.Entries.size(); ++i) {
        const TWorkRecordEntry& entry = record.Entries[i];
        QCOMPARE(entry.Operation, operations[i]);
        QCOMPARE(entry.Place, place);
        QCOMPARE(entry.Model, kModel_KTR_PV71A);
        QCOMPARE(entry.ComPort, Port());
        QCOMPARE(entry.RsPort, 1);
        QCOMPARE(entry.Outcome, kWorkOutcomeDone);
        // What was written, and what the device gave back, as the view shows it.
        QCOMPARE(entry.Params, values.mid(0, 5));
        QCOMPARE(entry.Commands, values.mid(5, 5));
        QVERIFY(qAbs(entry.Time.secsTo(QDateTime::currentDateTime())) < 600);
    }
    QCOMPARE(record.Entries[0].Setting, kUserName);
    // A plain write compares nothing, so the field has no value. That is different from false,
    // which would say that a comparison found a difference.
    QVERIFY(!record.Entries[0].Equal.has_value());
    QCOMPARE(record.Entries[1].Setting, kUserName);
    // No --compare was given for this read: the program looked for the library setting that
    // matches what the device holds and recorded that one.
    QCOMPARE(record.Entries[1].ComparedWith, kUserName);
    QCOMPARE(record.Entries[1].Equal, std::optional<bool>(true));
    QCOMPARE(record.Entries[3].Setting, kUserName);
    QCOMPARE(record.Entries[2].Setting, kUserName);
    QCOMPARE(record.Entries[2].Equal, std::optional<bool>(true));
    QCOMPARE(record.Entries[3].ComparedWith, QStringLiteral("Sony"));
    QCOMPARE(record.Entries[3].Equal, std::optional<bool>(false));
    QVERIFY(record.Entries[3].Differences.contains(QStringLiteral("Baudrate")));
    QVERIFY(record.Entries[3].Differences.contains(QStringLiteral("Cmd_PowerOn")));
}

void TestCli::recordKeepsFailuresNotRefusals() {
    PrepareIni(kModel_KTR_PV72B, true);
    // Without --place, the place the window keeps.
    SaveWorkPlace(f_Ini, QStringLiteral("2F 倉庫"));
    TSimFaults faults;
    faults.SilentOps = {">PRQ"};
    f_Sim->SetFaults(faults);
    QCOMPARE(Run({"write", "--port", Port(), "1"}).Exit, 1);
    // Replaces the list instead of adding to it, so the device answers the operation silenced for
    // the write again and the read fails at its own step.
    faults.SilentOps = {"?PON"};
    f_Sim->SetFaults(faults);
    QCOMPARE(Run({"read", "--port", Port(), "1"}).Exit, 1);
    // Refused before the device: no entry.
    QCOMPARE(Run({"write", "--port", f_Dir->filePath("no-such-port"), "1"}).Exit, 1);
    // The model prepared here has only one RS port, so this is refused by the settings. The run
    // before it fails at opening the port; in neither has the device been asked anything.
    QCOMPARE(Run({"write", "--port", Port(), "2"}).Exit, 2);
    QCOMPARE(Run({"write", "--port", Port(), "1", "--setting", "nope"}).Exit, 2);

    const TWorkRecordRead record = ReadWorkRecord(f_Dir->path());
    QCOMPARE(record.Entries.size(), 2);
    QCOMPARE(record.Entries[0].Operation, TWorkOperation::Write);
    // The entry holds both lines shown to the user, joined by CR LF and without a line end at the
    // close.
    QCOMPARE(record.Entries[0].Outcome,
             QStringLiteral("書き込みに失敗しました。\r\n設定値の送信に失敗しました。（2-3）"));
    QCOMPARE(record.Entries[0].Setting, kUserName);
    QCOMPARE(record.Entries[0].Model, kModel_KTR_PV72B);
    QCOMPARE(record.Entries[1].Operation, TWorkOperation::Read);
    QCOMPARE(record.Entries[1].Outcome,
             QStringLiteral("読み込みに失敗しました。\r\n設定値の送信に失敗しました。（2-1）"));
    for (const TWorkRecordEntry& entry : record.Entries) {
        QCOMPARE(entry.Place, QStringLiteral("2F 倉庫"));
    }
}

void TestCli::recordThatCannotBeAppended_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("full disk") << "full disk";
    QTest::newRow("folder others can write") << "open folder";
}

void TestCli::recordThatCannotBeAppended() {
    QFETCH(QString, situation);
    PrepareIni(kModel_KTR_PV71A, true);
    // Each year has its own record file. The path is worked out as the program will, since the
    // file is filled beforehand and looked for in the message.
    const QString path = WorkRecordFilePath(f_Dir->path(), QDate::currentDate().year());
    std::function<void(QProcess&)> setup;
    if (situation == u"full disk") {
        // Just below the cap: the next line finds the disk full halfway.
        TWorkRecordEntry entry;
        entry.Time = QDateTime::currentDateTime();
        WriteAll(path, WorkRecordLine(entry).repeated(3));
        setup = CapChildFileSize;
    } else {
        // The folder is opened to everyone for this one run and closed again right after it, ahead
        // of the checks, because a failed check leaves the function at once.
        QCOMPARE(::chmod(QFile::encodeName(f_Dir->path()).constData(), 0777), 0);
    }
    const QByteArray before = QFile::exists(path) ? ReadAll(path) : QByteArray();
    const TRun run = Run({"write", "--port", Port(), "1"}, setup);
    ::chmod(QFile::encodeName(f_Dir->path()).constData(), 0700);
    // The write's own result stands; the record's failure is told.
    QCOMPARE(run.Exit, 0);
    QVERIFY2(run.Err.contains(QStringLiteral("作業記録を書き込めませんでした: %1").arg(path)),
             qPrintable(run.Err));
    // EFBIG shows that the program met the limit as an error of the write call and outlived
    // SIGXFSZ. The other row has to name the folder's mode as the reason.
    QVERIFY2(run.Err.contains(situation == u"full disk" ? qt_error_string(EFBIG)
                                                        : QStringLiteral("モード 0777")),
             qPrintable(run.Err));
    QVERIFY2(run.Err.endsWith(kWriteDone), qPrintable(run.Err));
    QCOMPARE(run.Out, QString());
    // The earlier entries stay as they were, and no piece of the new line.
    QCOMPARE(QFile::exists(path) ? ReadAll(path) : QByteArray(), before);
}

void TestCli::recordExports() {
    PrepareIni(kModel_KTR_PV71A);
    // Two entries for place A in different years and one for place B. Filtering by place thus has
    // to read two yearly files, and filtering by day has to leave one of them out.
    TWorkRecordEntry early;
    early.Time = QDateTime(QDate(2025, 11, 30), QTime(9, 0));
    early.Place = QStringLiteral("A");
    early.Outcome = kWorkOutcomeDone;
    TWorkRecordEntry late = early;
    late.Time = QDateTime(QDate(2026, 2, 1), QTime(9, 0));
    TWorkRecordEntry other = late;
    other.Place = QStringLiteral("B");
    for (const TWorkRecordEntry& entry : {early, late, other}) {
        QCOMPARE(AppendWorkRecord(f_Dir->path(), entry), QString());
    }
    const QString csv = f_Dir->filePath("out.csv");
    // The target already exists with other content, which the export has to replace and not
    // extend.
    WriteAll(csv, "old");
    TRun run = Run({"record", "--place", "A", "--csv", csv});
    QCOMPARE(run.Exit, 0);
    QCOMPARE(run.Err, QString());
    // The expected entries go through a line and back, as the stored ones did, so a detail the
    // line format does not keep cannot make the comparison fail.
    QCOMPARE(ReadAll(csv), WorkRecordCsv({*ParseWorkRecordLine(WorkRecordLine(early)),
                                          *ParseWorkRecordLine(WorkRecordLine(late))}));

    run = Run({"--json", "record", "--since", "2026-01-01"});
    QCOMPARE(run.Exit, 0);
    const QJsonArray entries = QJsonDocument::fromJson(run.Out.toUtf8())["entries"].toArray();
    // The entry of November 2025 lies before the day asked for; the two of February 2026 remain,
    // in the order they were added.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[1].toObject()["place"].toString(), QStringLiteral("B"));

    // Saved as the settings file is: never into a FIFO or a folder.
    const QString fifo = f_Dir->filePath("fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    run = Run({"record", "--csv", fifo});
    QCOMPARE(run.Exit, 2);
    QVERIFY2(run.Err.contains(QStringLiteral("名前付きパイプ")), qPrintable(run.Err));
    run = Run({"record", "--csv", f_Dir->path()});
    QCOMPARE(run.Exit, 2);
    QVERIFY2(run.Err.contains(QStringLiteral("フォルダーです")), qPrintable(run.Err));
    QCOMPARE(Run({"record", "--since", "2026-13-01", "--json"}).Exit, 2);
    QCOMPARE(Run({"record"}).Exit, 2);
}

void TestCli::recordSkipsWhatIsNoRecordFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo" << QStringLiteral("名前付きパイプ（FIFO）です");
    QTest::newRow("link to a FIFO") << "fifo link" << QStringLiteral("名前付きパイプ（FIFO）です");
    QTest::newRow("link to /dev/zero") << "zero link" << QStringLiteral("デバイスファイルです");
    QTest::newRow("folder") << "folder" << QStringLiteral("フォルダーです");
    QTest::newRow("another user's")
        << "foreign" << QStringLiteral("他のユーザー (uid 65534) のものです");
    QTest::newRow("oversized")
        << "oversized"
        << QStringLiteral("%1 MiB を超える大きさです").arg(kMaxWorkRecordFileSize >> 20);
}

void TestCli::recordSkipsWhatIsNoRecordFile() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    PrepareIni(kModel_KTR_PV71A);
    // A good entry in the file of 2025, beside which the unusable 2026 file is placed. It has to
    // come out although its neighbour cannot be read.
    TWorkRecordEntry kept;
    kept.Time = QDateTime(QDate(2025, 6, 1), QTime(9, 0));
    kept.Place = QStringLiteral("kept");
    kept.Outcome = kWorkOutcomeDone;
    QCOMPARE(AppendWorkRecord(f_Dir->path(), kept), QString());
    const QString path = WorkRecordFilePath(f_Dir->path(), 2026);
    QString why;
    // The line offered for the placed file carries another place name, so an entry taken from that
    // file would be seen in the output.
    kept.Place = QStringLiteral("theirs");
    // False with a text means that this machine cannot set the case up, and the row is skipped.
    // False without a text is a real error and fails with errno, which must be read before other
    // calls change it.
    if (!PlaceHostileFile(path, kind, kMaxWorkRecordFileSize + 1, WorkRecordLine(kept), why)) {
        if (!why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        QFAIL(qPrintable(kind + QStringLiteral(": ") + qt_error_string(errno)));
    }
    QProcess process;
    process.setProgram(QStringLiteral(PJ_CLI_PATH));
    process.setArguments({"--ini", f_Ini, "--json", "record"});
    // The time-out tells a read that blocks or never ends from one that ended.
    const TRun run = RunProcess(process, 20000);
    // A file that is passed over is told on standard error, with its path and the reason, but does
    // not fail the command.
    QCOMPARE(run.Exit, 0);
    const QJsonArray entries = QJsonDocument::fromJson(run.Out.toUtf8())["entries"].toArray();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].toObject()["place"].toString(), QStringLiteral("kept"));
    QVERIFY2(run.Err.contains(path), qPrintable(run.Err));
    QVERIFY2(run.Err.contains(reason), qPrintable(run.Err));
}

void TestCli::recordKeepsTheTimeUnderAnyZone_data() {
    // POSIX counts the offset westwards, so the sign is turned: "XYZ-14:30" is 14.5 hours east,
    // 52200 seconds, and "XYZ+15" is 54000 seconds west. The third row has seconds in its offset,
    // which a form with hours and minutes only would lose.
    QTest::addColumn<QString>("zone");  // POSIX TZ: the offset is west of UTC
    QTest::addColumn<int>("offset");    // seconds east of UTC
    QTest::newRow("+14:30") << "XYZ-14:30" << (14 * 3600 + 30 * 60);
    QTest::newRow("-15:00") << "XYZ+15" << -15 * 3600;
    QTest::newRow("+05:30:15") << "XYZ-5:30:15" << (5 * 3600 + 30 * 60 + 15);
    QTest::newRow("+09:00") << "JST-9" << 9 * 3600;
}

void TestCli::recordKeepsTheTimeUnderAnyZone() {
    QFETCH(QString, zone);
    QFETCH(int, offset);
    PrepareIni(kModel_KTR_PV71A, true);
    // Starts from the whole present environment and changes only TZ. The zone then holds for the
    // child alone; this process keeps its own, which is why the times are compared as instants.
    const auto underZone = [&zone](QProcess& a_Process) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TZ"), zone);
        a_Process.setProcessEnvironment(environment);
    };
    const QDateTime before = QDateTime::currentDateTimeUtc();
    QCOMPARE(Run({"write", "--port", Port(), "1", "--place", "3F"}, underZone).Exit, 0);
    const TWorkRecordRead record = ReadWorkRecord(f_Dir->path());
    QCOMPARE(record.Warnings, QStringList());
    QCOMPARE(record.Entries.size(), 1);
    const QDateTime time = record.Entries[0].Time;
    // The record has to keep the offset of the zone the program ran in, not the one of the process
    // that reads it.
    QCOMPARE(time.offsetFromUtc(), offset);
    // To the second, whatever the offset.
    QVERIFY2(time >= before.addSecs(-1) && time <= QDateTime::currentDateTimeUtc(),
             qPrintable(time.toString(Qt::ISODateWithMs)));
    const TRun run = Run({"--json", "record"}, underZone);
    QCOMPARE(run.Exit, 0);
    // Compares milliseconds since the epoch, so the exported time must name the same instant
    // whatever way its offset is written.
    QCOMPARE(QDateTime::fromString(
                 QJsonDocument::fromJson(run.Out.toUtf8())["entries"][0]["time"].toString(),
                 Qt::ISODateWithMs)
                 .toMSecsSinceEpoch(),
             time.toMSecsSinceEpoch());
}

void TestCli::recordPlaceHoweverTyped() {
    PrepareIni(kModel_KTR_PV71A, true);
    // A tab and a blank look alike on many screens but make two places here. The record keeps the
    // tab in its escaped form.
    QCOMPARE(Run({"write", "--port", Port(), "1", "--place", "Room\tA"}).Exit, 0);
    QCOMPARE(Run({"write", "--port", Port(), "1", "--place", "Room A"}).Exit, 0);
    // As typed, or as the record and the window show it.
    for (const QString& typed : {QStringLiteral("Room\tA"), QStringLiteral("Room\\x09A")}) {
        const TRun run = Run({"--json", "record", "--place", typed});
        QCOMPARE(run.Exit, 0);
        const QJsonArray entries = QJsonDocument::fromJson(run.Out.toUtf8())["entries"].toArray();
        // One entry for either spelling: the typed tab and its escaped form find the same entry,
        // and neither finds the place written with a blank.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0]["place"].toString(), QStringLiteral("Room\\x09A"));
    }
}

void TestCli::recordSaysWhenNothingMatched_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    // A full-width Ａ, while the record holds "3F 会議室A".
    const QString place = QStringLiteral("3F 会議室Ａ");
    QTest::newRow("csv") << QStringList{"record", "--place", place, "--csv", "r.csv"} << "r.csv";
    QTest::newRow("pdf") << QStringList{"record", "--place", place, "--pdf", "r.pdf"} << "r.pdf";
    QTest::newRow("json") << QStringList{"--json", "record", "--place", place} << QString();
    // The entries are of the first of February, so the day after leaves none. The message has to
    // come for a filter by day as it does for one by place.
    QTest::newRow("json from a later day")
        << QStringList{"--json", "record", "--since", "2026-02-02"} << QString();
}

void TestCli::recordSaysWhenNothingMatched() {
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    PrepareIni(kModel_KTR_PV71A);
    TWorkRecordEntry entry;
    entry.Time = QDateTime(QDate(2026, 2, 1), QTime(9, 0));
    entry.Outcome = kWorkOutcomeDone;
    for (const QString& place : {QStringLiteral("3F 会議室A"), QStringLiteral("Room\tB")}) {
        entry.Place = place;
        QCOMPARE(AppendWorkRecord(f_Dir->path(), entry), QString());
    }
    // The rows give bare file names, because the folder is not known when they are made. The JSON
    // rows have an empty name, which equals no argument, so nothing is replaced in them.
    for (QString& arg : args) {
        if (arg == file) {
            arg = f_Dir->filePath(file);
        }
    }
    const TRun run = Run(args);
    QCOMPARE(run.Exit, 1);
    QVERIFY2(run.Err.contains(QStringLiteral("条件に合う作業記録はありません。")),
             qPrintable(run.Err));
    // The places there are, as the record spells them.
    QVERIFY2(run.Err.contains(QStringLiteral("「3F 会議室A」")), qPrintable(run.Err));
    QVERIFY2(run.Err.contains(QStringLiteral("「Room\\x09B」")), qPrintable(run.Err));
    if (file.isEmpty()) {
        // With --json the output stays valid and holds an empty list, so a reader needs no special
        // case. The exit code of 1 tells that nothing matched.
        QCOMPARE(QJsonDocument::fromJson(run.Out.toUtf8()).object(),
                 (QJsonObject{{"entries", QJsonArray()}}));
    } else {
        // No file with only a heading is left behind, which could be taken for a finished export.
        QVERIFY(!QFileInfo::exists(f_Dir->filePath(file)));
        QCOMPARE(run.Out, QString());
    }
}

// An application object without a window system is enough: the tests need its event loop to serve
// the simulator, and they run on machines without a display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
