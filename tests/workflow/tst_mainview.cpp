// What the main window shows and enables, without widgets.
#include "CL_cls_PjSettings.h"
#include "IniFile.h"
#include "cls_EnvSettings.h"
#include "cls_RsPortSettings.h"
#include "wf_MainView.h"
#include "wf_Messages.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include "TestFiles.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>

#include <ctime>
#endif

using TWarning = TMainEnabling::TWarning;

// The load tests each work in their own temporary folder, so no settings file carries over from
// one to the next. The other tests call the presentation functions directly with values made in
// memory.
class TestMainView : public QObject {
    Q_OBJECT
  private slots:
    void debugSwitch_data();
    void debugSwitch();
    void captionAndLogLine();
    void logLineEscapesControls_data();
    void logLineEscapesControls();
    void logLineClock();
    void firstStartCreatesTheDefaults();
    void startCorrectsAssignmentsAndKeepsTheModelText();
    void startFailsOnAnUncreatableFile();
    void startKeepsAnUnsavedCorrection();
    void startRefusesWhatIsNoSettingsFile_data();
    void startRefusesWhatIsNoSettingsFile();
    void modelPresentation();
    void chooserAndView();
    void enabling_data();
    void enabling();
};

void TestMainView::debugSwitch_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("debug");
    // The switch has to be a whole argument. Case and position do not matter, but a hyphen, a
    // missing slash or extra letters make it something else.
    QTest::newRow("none") << QStringList{"pjconfig"} << false;
    QTest::newRow("lower") << QStringList{"pjconfig", "/debug"} << true;
    QTest::newRow("upper") << QStringList{"pjconfig", "/DEBUG"} << true;
    QTest::newRow("mixed, among others") << QStringList{"pjconfig", "x", "/Debug"} << true;
    QTest::newRow("hyphen") << QStringList{"pjconfig", "-debug"} << false;
    QTest::newRow("inside another") << QStringList{"pjconfig", "/debugx"} << false;
    QTest::newRow("no slash") << QStringList{"pjconfig", "debug"} << false;
}

void TestMainView::debugSwitch() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, debug);
    QCOMPARE(IsDebugSwitch(arguments), debug);
}

void TestMainView::captionAndLogLine() {
    QCOMPARE(MainWindowCaption("pjconfig", "1.0.0.2"), QStringLiteral("pjconfig（Ver.1.0.0.2）"));
    // The 67 milliseconds must be padded to 067, and the one-digit month, day and time parts to
    // two digits.
    const QDateTime time(QDate(2026, 1, 2), QTime(3, 4, 5, 67));
    QCOMPARE(FormatLogLine(time, QStringLiteral("送-> @RUN ?MOD")),
             QStringLiteral("[2026/01/02 03:04:05.067] 送-> @RUN ?MOD"));
    // An empty text still leaves the space after the bracket.
    QCOMPARE(FormatLogLine(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)), ""),
             QStringLiteral("[2026/12/31 23:59:59.999] "));
}

void TestMainView::logLineEscapesControls_data() {
    // Frames, port names and file names in a log line: each log line stays
    // one line, and nothing in it acts on a terminal that shows the file.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // A backslash is kept as it is and not doubled. U+00A0 is the first character after the C1
    // controls and must stay unescaped.
    QTest::newRow("printable, Latin-1 and Japanese kept")
        << QStringLiteral("->受 @RUN =XYZ \\ \u00A0\u00FF 改")
        << QStringLiteral("->受 @RUN =XYZ \\ \u00A0\u00FF 改");
    // Each control character is escaped by itself, so a CR LF pair gives \x0D\x0A.
    QTest::newRow("line breaks") << QStringLiteral("a\nb\r\nc\rd")
                                 << QStringLiteral("a\\x0Ab\\x0D\\x0Ac\\x0Dd");
    // The + binds tighter than <<, so the NUL is joined to the text and both fill one column.
    QTest::newRow("tab, ESC and NUL")
        << QStringLiteral("\t\x1b[2J") + QChar(0) << QStringLiteral("\\x09\\x1B[2J\\x00");
    // This tries the edges of the escaped range: 7F and 9F become two upper-case hex digits, while
    // A0 just above stays.
    QTest::newRow("DEL and C1") << QStringLiteral("\x7f\u0085\u009b\u009f\u00a0")
                                << QStringLiteral("\\x7F\\x85\\x9B\\x9F\u00a0");
    QTest::newRow("line and paragraph separators")
        << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\\u2028b\\u2029c");
}

void TestMainView::logLineEscapesControls() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const QDateTime time(QDate(2026, 1, 2), QTime(3, 4, 5, 67));
    QCOMPARE(FormatLogLine(time, text), QStringLiteral("[2026/01/02 03:04:05.067] ") + shown);
}

void TestMainView::logLineClock() {
    // Made once a second, the line must still be what FormatLogLine makes,
    // also where the local time jumps (a summer time change) and before 1970.
#ifdef Q_OS_UNIX
    const QByteArray tzBefore = qgetenv("TZ");
    // The zone is set for the whole process, and tzset makes the C library read the variable
    // again. The old value is kept above for putting it back.
    qputenv("TZ", "Europe/Berlin");
    tzset();
#endif
    // 2026-03-29 01:00:00 UTC: Berlin's clocks go from 02:00 to 03:00.
    const qint64 change =
        QDateTime(QDate(2026, 3, 29), QTime(1, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    // The offset must be 3600 s one millisecond before the change and 7200 s at it. This is false
    // where the zone did not take effect, for example without zone data.
    const bool berlin = QDateTime::fromMSecsSinceEpoch(change).offsetFromUtc() == 7200 &&
                        QDateTime::fromMSecsSinceEpoch(change - 1).offsetFromUtc() == 3600;
    // One clock serves all the calls below, so what it keeps from one second meets the next time,
    // be it later or earlier.
    TLogLineClock clock;
    QStringList lines;
    // The times fall on both sides of second borders: change - 1000 and change - 1 share a second,
    // change - 1001 does not. The negative ones need rounding down: -1500 ms is second -2 plus 500
    // ms, whereas division toward zero would give second -1. The last entry jumps from 1970 back
    // to the change.
    for (const qint64 ms : {change - 1001, change - 1000, change - 1, change, change + 999,
                            change + 1000, qint64(-1), qint64(0), qint64(-1500), change}) {
        const QString line = clock.Format(ms, QStringLiteral("->受 @RUN =PWR 1"));
        lines << line;
        QCOMPARE(line, FormatLogLine(QDateTime::fromMSecsSinceEpoch(ms),
                                     QStringLiteral("->受 @RUN =PWR 1")));
    }
    // Others' text is escaped on this path too.
    const QString forged = QStringLiteral("=PWR 1\n[2026/01/01 00:00:00.000] \x1b[2J");
    QCOMPARE(clock.Format(change, forged),
             FormatLogLine(QDateTime::fromMSecsSinceEpoch(change), forged));
#ifdef Q_OS_UNIX
    // A null value means the variable was not set at all, which differs from set but empty, so it
    // is removed again. This comes before the QVERIFY2 below, because a failing check leaves the
    // function at once.
    if (tzBefore.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", tzBefore);
    }
    tzset();
    QVERIFY2(berlin, "TZ=Europe/Berlin did not take: the jump was not tried");
#endif
    // The indexes follow the list of times above: 2 is change - 1, 3 is the change itself and 6 is
    // -1. One millisecond moves the clock from 01:59:59.999 to 03:00:00.000. Off Unix the zone is
    // not set, so these texts are compared only if the local one has the same offsets.
    if (berlin) {
        QCOMPARE(lines[2], QStringLiteral("[2026/03/29 01:59:59.999] ->受 @RUN =PWR 1"));
        QCOMPARE(lines[3], QStringLiteral("[2026/03/29 03:00:00.000] ->受 @RUN =PWR 1"));
        QCOMPARE(lines[6], QStringLiteral("[1970/01/01 00:59:59.999] ->受 @RUN =PWR 1"));
    }
}

void TestMainView::firstStartCreatesTheDefaults() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    TEnvSettings env;
    TPjSettingsList list;
    TPjSettingsList read;
    TRsPortSettingsList ports;
    // No file exists at the path yet, so this load has to create it and fill the lists with the
    // defaults.
    DoProcess_LoadSettings(path, env, list, read, ports);
    QCOMPARE(env.Model(), QStringLiteral("KTR-PV71A"));
    // The two read-back entries exist but are blank, so the chooser leaves them out and lists only
    // the unassigned item and the five presets.
    QCOMPARE(PjSettingsChooserItems(list, read),
             (QStringList{"未設定", "Sony", "EPSON", "RICOH", "NEC", "Panasonic"}));
    QCOMPARE(read.Count(), 2);
    QCOMPARE(ports.Items(0)->PjSettingId(), 0);
    QCOMPARE(ports.Items(1)->PjSettingId(), 0);

    // The same file again: nothing is written.
    const QByteArray created = ReadAll(path);
    // AgeFile has to come before the second load for WasWritten to tell about that load alone. The
    // lists are already filled, so loading must replace their content: the read-back list stays at
    // 2 entries and does not grow to 4.
    AgeFile(path);
    DoProcess_LoadSettings(path, env, list, read, ports);
    QVERIFY(!WasWritten(path));
    QCOMPARE(ReadAll(path), created);
    QCOMPARE(read.Count(), 2);
}

void TestMainView::startCorrectsAssignmentsAndKeepsTheModelText() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    // Only id 3 exists. Port 1 names id 7 and is corrected to 0, while port 2 keeps its 3. The
    // lower-case model text does not count as a known model.
    WriteAll(path,
             "[System]\r\nModel=ktr-pv72b\r\n[PJ_01]\r\nID=3\r\nName=A\r\n"
             "[RsPortSettings]\r\nRsPort_1=7\r\nRsPort_2=3\r\n");
    TEnvSettings env;
    TPjSettingsList list;
    TPjSettingsList read;
    TRsPortSettingsList ports;
    DoProcess_LoadSettings(path, env, list, read, ports);
    QCOMPARE(env.Model(), QStringLiteral("KTR-PV71A"));  // runs as the default
    QCOMPARE(ports.Items(0)->PjSettingId(), 0);
    QCOMPARE(ports.Items(1)->PjSettingId(), 3);
    const TIniFileImage ini = TIniFileImage::FromFile(path);
    // The correction reaches the file, but the fallback model does not: saving must leave the
    // user's Model text alone.
    QCOMPARE(ini.ReadString("RsPortSettings", "RsPort_1", ""), QStringLiteral("0"));
    QCOMPARE(ini.ReadString("System", "Model", ""), QStringLiteral("ktr-pv72b"));  // not written

    // An unknown model with nothing to correct: the file is not touched.
    WriteAll(path, "[System]\r\nModel=FOO\r\n[RsPortSettings]\r\nRsPort_1=0\r\nRsPort_2=0\r\n");
    AgeFile(path);
    DoProcess_LoadSettings(path, env, list, read, ports);
    QCOMPARE(env.Model(), QStringLiteral("KTR-PV71A"));
    QVERIFY(!WasWritten(path));
}

void TestMainView::startFailsOnAnUncreatableFile() {
    QTemporaryDir dir;
    // A regular file stands where the path needs a folder, so nothing can be created beneath it.
    const QString blocker = dir.filePath("file");
    WriteAll(blocker, "x");
    TEnvSettings env;
    TPjSettingsList list;
    TPjSettingsList read;
    TRsPortSettingsList ports;
    QVERIFY_THROWS_EXCEPTION(
        EIniFileError, DoProcess_LoadSettings(blocker + "/pjconfig.ini", env, list, read, ports));
}

// The file can be read but not written (here: the disk is full): the
// program starts with the ports corrected in memory, and the log says that
// the file still holds the old assignment.
void TestMainView::startKeepsAnUnsavedCorrection() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    // The model is a known one and only RsPort_1=7 needs correcting, so that correction is the
    // sole reason for a write.
    const QByteArray content =
        "[System]\r\nModel=KTR-PV72C\r\n[PJ_01]\r\nID=3\r\nName=A\r\n"
        "[RsPortSettings]\r\nRsPort_1=7\r\nRsPort_2=3\r\n";
    WriteAll(path, content);
    TEnvSettings env;
    TPjSettingsList list;
    TPjSettingsList read;
    TRsPortSettingsList ports;
    QStringList log;
    {
        // The limit lasts only for this block, so the load at the end can write again. 16 bytes is
        // less than the content needs, and the IsActive check keeps the test from passing without
        // a limit in force.
        TFileSizeLimit limit(16);
        QVERIFY(limit.IsActive());
        log = DoProcess_LoadSettings(path, env, list, read, ports);
    }
    QCOMPARE(env.Model(), kModel_KTR_PV72C);
    QCOMPARE(list.Count(), 1);
    // This model shows a single port, yet the read-back list still has two entries.
    QCOMPARE(read.Count(), 2);
    QCOMPARE(ports.Items(0)->PjSettingId(), 0);
    QCOMPARE(ports.Items(1)->PjSettingId(), 3);
    QCOMPARE(log.size(), 2);
    QCOMPARE(log[0], kMsg_CorrectionNotSaved);
    // Only the start is compared, because the reason in the brackets comes from the system and can
    // vary.
    QVERIFY2(log[1].startsWith(QStringLiteral("設定ファイルを書き込めません: ") + path + " ("),
             qPrintable(log[1]));
    // The failed save must leave the old file byte for byte, not cut short or empty.
    QCOMPARE(ReadAll(path), content);

    // With room the same start saves the correction and logs nothing.
    QCOMPARE(DoProcess_LoadSettings(path, env, list, read, ports), QStringList());
    // The default -1 makes a missing key fail here instead of passing as 0.
    QCOMPARE(TIniFileImage::FromFile(path).ReadInteger("RsPortSettings", "RsPort_1", -1), 0);
#else
    QSKIP("needs a file-size limit");
#endif
}

void TestMainView::startRefusesWhatIsNoSettingsFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << "folder" << QStringLiteral("フォルダーです");
    // Opening a FIFO for reading normally waits for a writer, so a load that simply opened it
    // would hang at the start.
    QTest::newRow("FIFO") << "fifo" << QStringLiteral("名前付きパイプ（FIFO）です");
    // A plain existence check follows the link and finds nothing, which looks like a first start.
    // Creating the defaults would then write through the link.
    QTest::newRow("link to nothing")
        << "dangling" << QStringLiteral("リンク先のないシンボリックリンクです");
    // The file has a section and a key in INI form, but none of the program's own sections, so its
    // form alone is not enough to accept it.
    QTest::newRow("text without settings")
        << "foreign"
        << QStringLiteral(
               "このプログラムの設定ファイルではありません（System、PJ_nn、"
               "RsPortSettings のどのセクションもありません）");
}

// Nothing is created over what stands at the path, nothing blocks, and the
// message says which file and why.
void TestMainView::startRefusesWhatIsNoSettingsFile() {
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"dangling") {
        QVERIFY(QFile::link(dir.filePath("gone.ini"), path));
    } else {
        WriteAll(path, "[Desktop Entry]\nName=notes\n");
    }
    // The state is taken before the load and compared afterwards, to show that the object at the
    // path was left alone.
    const QString state = PathState(path);
    TEnvSettings env;
    TPjSettingsList list;
    TPjSettingsList read;
    TRsPortSettingsList ports;
    // This stays empty if nothing is thrown, so a load that wrongly succeeds fails the comparison
    // below.
    QString message;
    try {
        DoProcess_LoadSettings(path, env, list, read, ports);
    } catch (const EIniFileError& e) {
        message = e.Message();
    }
    QCOMPARE(message, QStringLiteral("設定ファイルを読み込めません: %1 (%2)").arg(path, reason));
    // The folder may hold nothing but the original entry: no temporary file and no gone.ini made
    // through the link. QDir::System is needed to have FIFOs and broken links listed at all.
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"pjconfig.ini"});
    QFileInfo info(path);
    QCOMPARE(info.isDir(), kind == u"folder");
    QCOMPARE(info.isSymLink(), kind == u"dangling");
    QCOMPARE(PathState(path), state);
#else
    QSKIP("needs FIFOs");
#endif
}

void TestMainView::modelPresentation() {
    const QString option = QStringLiteral("コマンドテスト（→対象機器）　※ オプション用...");
    const QString plain = QStringLiteral("コマンドテスト（→対象機器）...");
    const struct {
        QString Model;
        QStringList Ports;
        bool Visible;
        QString Caption;
    } rows[] = {
        {"KTR-PV71A", {"RS-232C-1", "RS-232C-2"}, true, option},
        {"KTR-PV72B", {"RS-232C-1"}, true, plain},
        {"KTR-PV72C", {"RS-232C-1"}, true, plain},
        {"VORX-7QQ", {"RS-232C-1"}, false, plain},
    };
    for (const auto& row : rows) {
        const TModelPresentation p = ModelPresentation(row.Model);
        QCOMPARE(p.RsPorts, row.Ports);
        QCOMPARE(p.CmdTestMenuVisible, row.Visible);
        // The caption counts only while the menu is visible. The last model hides it, so its
        // caption is not compared.
        if (row.Visible) {
            QCOMPARE(p.CmdTestMenuCaption, row.Caption);
        }
    }
}

void TestMainView::chooserAndView() {
    TPjSettingsList list;
    list.Add(std::make_unique<TPjSettings>("Sony", 1, pjtPreset));
    // Two settings share a name but not an id, so the name alone cannot tell which one is chosen.
    // Both must appear in the chooser.
    list.Add(std::make_unique<TPjSettings>("Twin", 4, pjtUser));
    list.Add(std::make_unique<TPjSettings>("Twin", 5, pjtUser));
    TPjSettingsList read;
    // Only the second entry gets an id and a name below. The first stays blank and must not be
    // listed.
    read.Init_ByBlankItem(2);
    read.Items(1)->SetPjSettingId(9);
    read.Items(1)->SetPjSettingName(QStringLiteral("<ポート2から読み込んだ設定>"));
    read.Items(1)->CmdList().PowerStatusRequest = QStringLiteral("50,57");

    const QStringList items = PjSettingsChooserItems(list, read);
    QCOMPARE(items, (QStringList{"未設定", "Sony", "Twin", "Twin", "<ポート2から読み込んだ設定>"}));
    // Item 0 is the unassigned one and 1 to 3 are the registered settings, so the first read-back
    // index is 4.
    QVERIFY(!IsReadBackIndex(3, list));
    QVERIFY(IsReadBackIndex(4, list));
    QCOMPARE(ChooserSetting(0, items[0], list, read), nullptr);
    QCOMPARE(ChooserSetting(1, items[1], list, read), list.Items(0));
    // Index 4 is the first read-back item shown, but it belongs to port 2. Subtracting the four
    // items before it would give entry 0, the blank one, so the skipped blank has to be allowed
    // for.
    QCOMPARE(ChooserSetting(4, items[4], list, read), read.Items(1));

    // A null setting still gives one empty text per row, ten in all, so callers can index the
    // values by row.
    QCOMPARE(SettingsViewValues(nullptr), QStringList(10));
    TPjSettings setting("x", 2, pjtUser);
    setting.ComPortSettings().SetBaudrate(br9600);
    setting.ComPortSettings().SetParity(prOdd);
    setting.ComPortSettings().SetFlowControl(fcHardware);
    setting.CmdSettings().SetCmdResponseCheckInterval(11);
    setting.CmdSettings().SetCmdReceiveTimeout(2);
    setting.CmdList().PowerOn = QStringLiteral("50,**");
    setting.CmdList().PowerStatusNotify_Running = QStringLiteral("0D");
    // The first five values are the port and timing settings and the last five the commands.
    // Commands that were not set give empty texts, so 0D lands at index 9.
    QCOMPARE(SettingsViewValues(&setting),
             (QStringList{"9600 bps", "あり（奇数）", "あり（RTS/CTS）", "11 秒", "2 秒", "50,**",
                          "", "", "", "0D"}));
    QCOMPARE(SettingsViewRows().size(), 10);
    // Row 7 is a command row and row 0 is not. The row order is relied on by index, so moving a
    // row changes what these numbers mean.
    QCOMPARE(SettingsViewRows()[7].Caption, QStringLiteral("状態要求"));
    QVERIFY(SettingsViewRows()[7].IsCommand);
    QVERIFY(!SettingsViewRows()[0].IsCommand);
}

void TestMainView::enabling_data() {
    // in: port chosen, open, dropDown, chooserIndex, registered, assigned, chooserId
    // out: open, close, change, write, add, selector+read, warning
    QTest::addColumn<QList<int>>("in");
    QTest::addColumn<QList<int>>("out");
    QTest::addColumn<int>("warning");
    const int show = int(TWarning::Show);
    const int hide = int(TWarning::Hide);
    const int keep = int(TWarning::Keep);
    // Without a chosen port every control is off, whatever else holds.
    QTest::newRow("no port chosen")
        << QList{0, 0, 0, 0, 5, 0, 0} << QList{0, 0, 0, 0, 0, 0} << hide;
    QTest::newRow("closed") << QList{1, 0, 0, 0, 5, 0, 0} << QList{1, 0, 0, 0, 0, 0} << hide;
    // The chooser's id equals the assigned id 2, so there is nothing to change, but the setting
    // can still be written to the open port.
    QTest::newRow("open, same") << QList{1, 1, 0, 2, 5, 2, 2} << QList{0, 1, 0, 1, 0, 1} << hide;
    QTest::newRow("open, other") << QList{1, 1, 0, 3, 5, 2, 3} << QList{0, 1, 1, 1, 0, 1} << hide;
    // Changing the assignment does not need an open port: here id 2 can be replaced by the
    // unassigned 0. Writing and reading stay off.
    QTest::newRow("closed, other") << QList{1, 0, 0, 0, 5, 2, 0} << QList{1, 0, 1, 0, 0, 0} << hide;
    // Index 6 lies beyond the 5 registered settings, so it is a read-back entry. It can be added
    // to the library but neither assigned nor written, although its id 9 differs from the assigned
    // 0.
    QTest::newRow("read-back") << QList{1, 1, 0, 6, 5, 0, 9} << QList{0, 1, 0, 0, 1, 1} << show;
    // While the list is dropped down, adding is off and the warning is Keep instead of Show.
    QTest::newRow("read-back, drop-down")
        << QList{1, 1, 1, 6, 5, 0, 9} << QList{0, 1, 0, 0, 0, 1} << keep;
    // An open list also turns off the change that the same ids allow when it is closed. Writing is
    // not affected.
    QTest::newRow("drop-down, other")
        << QList{1, 1, 1, 3, 5, 2, 3} << QList{0, 1, 0, 1, 0, 1} << keep;
}

void TestMainView::enabling() {
    QFETCH(QList<int>, in);
    QFETCH(QList<int>, out);
    QFETCH(int, warning);
    TMainEnablingInput input;
    // The numbers of the row convert to bool here, 0 to false and 1 to true. The order must match
    // the one noted in the data slot.
    input.PortChosen = in[0];
    input.PortOpen = in[1];
    input.DropDownOpen = in[2];
    input.ChooserIndex = in[3];
    input.RegisteredCount = in[4];
    input.AssignedId = in[5];
    input.ChooserId = in[6];
    const TMainEnabling e = MainEnabling(input);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QList<int>{e.Open, e.Close, e.Change, e.Write, e.AddReadSettings, e.Read}), out);
    // The port selector shares the last column with Read, so the two must be equal in every row.
    QCOMPARE(e.PortSelector, e.Read);
    QCOMPARE(int(e.Warning), warning);
}

// This main creates a QCoreApplication, so the tests need no display. The moc file is included
// below because the class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestMainView)
#include "tst_mainview.moc"
