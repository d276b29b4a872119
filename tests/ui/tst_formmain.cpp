// The main window, offscreen, against the simulated device over a
// pseudo-terminal, with the dialog seam answering the message boxes.
#include "DefaultSettingsFile.h"
#include "IniFile.h"
#include "StatusLamp.h"
#include "WorkRecord.h"
#include "wf_Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <cerrno>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "LogLines.h"
#include "ProgramUnderTest.h"
#include "TestFiles.h"

namespace {

// The caption expected on an information box, as opposed to the error caption and the question
// caption that other tests spell out in place.
const QString kInfo = QStringLiteral("情報");

}  // namespace

// Qt Test runs init before and cleanup after each slot, and once more for each row of a slot that
// has a _data partner. So no test inherits a settings file, a device state or a queued dialog
// answer from another, and a test may leave the port open or faults set when it ends. A new test
// has to be declared among the private slots to be run.
class TestFormMain : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void startWithoutSettingsFile();
    void startFailsWithOneMessage();
    void startRefusesAFileItCannotUse_data();
    void startRefusesAFileItCannotUse();
    void startShowsTheAssignmentOfPort1();
    void startWithAnUnsavableCorrection();
    void readEachPort_data();
    void readEachPort();
    void assignAndWrite();
    void writeWithoutAssignment();
    void answersNoToTheConfirmation();
    void commandMemoFollowsTheRow();
    void addReadSettingsAtTheLimit();
    void failedOpenLogsWhy();
    void lostPortSaysWhatToDo();
    void logLinesGoToTheShowingPane();
    void closingWhileWaitingEndsTheDialogue_data();
    void closingWhileWaitingEndsTheDialogue();
    void changeRefusesASettingItsIdDoesNotName();
    void recordKeepsTheWindowsOperations();
    void recordOfACancelledDialogue();
    void eraseAndAnEmptyReadSayNoSetting();
    void recordThatCannotBeAppended();
    void controlsFollowEachChangeByTheEventLoop();

  private:
    // Writes a_Ini (if any) beside a fake executable and starts the window.
    bool Start(const QByteArray& a_Ini = {}, const QStringList& a_Args = {});
    // Applies the enabling rules at once, so a test can check the buttons without waiting for the
    // event loop. controlsFollowEachChangeByTheEventLoop leaves this call out on purpose, to see
    // the rules applied without help.
    void Idle() { f_App->Form->ApplicationEvents1Idle(); }
    QString IniPath() const { return f_App->IniPath(); }

    // Made in init and dropped in cleanup, so it is set throughout each test body. It holds the
    // window, the link, the simulated device, the dialog seam and the folder the tests work in.
    std::unique_ptr<TProgramUnderTest> f_App;
};

// A check that fails here makes Qt Test skip the test body, so no test runs against a device that
// did not open.
void TestFormMain::init() {
    f_App = std::make_unique<TProgramUnderTest>();
    QVERIFY2(f_App->OpenDevice(), qPrintable(f_App->Pty.ErrorString()));
}

// Destroys the program now, not at the next init: the assignment there builds the new object
// before it drops the old one, so without this reset two programs would exist for a moment.
void TestFormMain::cleanup() {
    f_App.reset();
}

// With an empty a_Ini nothing is written, and the program meets whatever already stands at
// IniPath(): nothing at all, or what the test put there itself. It returns false when the program
// refuses to start, and then the window is not shown and the time-out is not changed.
bool TestFormMain::Start(const QByteArray& a_Ini, const QStringList& a_Args) {
    if (!a_Ini.isEmpty()) {
        WriteAll(IniPath(), a_Ini);
    }
    if (!f_App->Start(a_Args)) {
        return false;
    }
    // Half a second keeps the tests with a silent device short. A test that needs a longer wait
    // must set it after Start, because this call overwrites an earlier value.
    f_App->Link->SetAnswerTimeoutMSec(500);
    f_App->Form->show();
    return true;
}

// Covers the first run: no settings file exists, so the program has to create one with its
// defaults. The second half follows the buttons through opening and closing the port.
void TestFormMain::startWithoutSettingsFile() {
    QVERIFY(Start());
    QVERIFY(QFile::exists(IniPath()));
    QCOMPARE(f_App->Form->windowTitle(), QStringLiteral("pjconfig（Ver.1.0.0.0）"));
    QCOMPARE(f_App->Form->txt_Model->text(), QStringLiteral("KTR-PV71A"));
    // The model decides how many ports are offered: two for KTR-PV71A here, one for KTR-PV72B in
    // startShowsTheAssignmentOfPort1.
    QCOMPARE(f_App->Form->cmbRsPortSettings_Port->count(), 2);
    QCOMPARE(f_App->Form->cmbComPortList->currentText(), f_App->Pty.PortPath());
    QStringList items;
    for (int i = 0; i < f_App->Form->cmbPjSettingsList->count(); ++i) {
        items << f_App->Form->cmbPjSettingsList->itemText(i);
    }
    // The chooser starts with the entry for no setting, followed by the five defaults. Other tests
    // rely on this order when they select by index, for example 2 for EPSON, or expect a read-back
    // at index 6.
    QCOMPARE(items, (QStringList{"未設定", "Sony", "EPSON", "RICOH", "NEC", "Panasonic"}));
    QCOMPARE(f_App->Form->cmbPjSettingsList->currentIndex(), 0);
    // Column 1 holds the value of the shown setting, and row 0 is the baud rate. With no setting
    // assigned the cell is empty.
    QCOMPARE(ViewRow(f_App->Form->lvPjSettings, 0)->text(1), QString());
    QVERIFY(!f_App->Form->DebugMode());

    // The enabled states are not asserted straight after a change, but after the idle handler has
    // run. That is why another Idle() stands between the click on Open and the next group of
    // checks.
    Idle();
    QVERIFY(f_App->Form->btnComPort_Open->isEnabled());
    QVERIFY(!f_App->Form->btnComPort_Close->isEnabled());
    QVERIFY(!f_App->Form->btnRsPortSettings_Read->isEnabled());
    QVERIFY(!f_App->Form->btnRsPortSettings_Write->isEnabled());
    QVERIFY(!f_App->Form->cmbRsPortSettings_Port->isEnabled());

    QTest::mouseClick(f_App->Form->btnComPort_Open, Qt::LeftButton);
    QVERIFY(f_App->Form->IsComPortOpenBtnOn());
    QVERIFY(f_App->Form->ComLed_Conn->IsLit());
    Idle();
    QVERIFY(!f_App->Form->btnComPort_Open->isEnabled());
    QVERIFY(f_App->Form->btnComPort_Close->isEnabled());
    QVERIFY(f_App->Form->btnRsPortSettings_Read->isEnabled());
    QVERIFY(f_App->Form->btnRsPortSettings_Write->isEnabled());
    QTest::mouseClick(f_App->Form->btnComPort_Close, Qt::LeftButton);
    QVERIFY(!f_App->Form->IsComPortOpenBtnOn());
    QVERIFY(!f_App->Form->ComLed_Conn->IsLit());
    // Opening and closing the port are reported by the lamp and the buttons, without a message
    // box.
    QVERIFY(f_App->Dialogs.Records().isEmpty());
}

// Builds a window of its own instead of using Start, because the path of the executable has to lie
// below the blocking file. It shares the dialog seam, so the message is still recorded there.
void TestFormMain::startFailsWithOneMessage() {
    // Root may write anywhere: a regular file where the folder should be
    // makes the settings file impossible to create.
    const QString blocker = f_App->Dir.filePath("not-a-folder");
    WriteAll(blocker, "x");
    TFormMain form(f_App->Dialogs);
    QVERIFY(!form.FormCreate({"pjconfig"}, blocker + "/pjconfig", {}));
    QCOMPARE(f_App->Dialogs.Records().size(), 1);
    QCOMPARE(f_App->Dialogs.Records()[0].Kind, TDialogKind::Error);
    QCOMPARE(f_App->Dialogs.Records()[0].Caption, QStringLiteral("エラー"));
    // A path that runs through a regular file fails with ENOTDIR, and the message carries the
    // system's text for that error after the path.
    QCOMPARE(f_App->Dialogs.Records()[0].Text,
             QStringLiteral("設定ファイルが生成できませんでした。\r\n権限等を確認してください。"
                            "\r\n設定ファイルを作成できません: %1/pjconfig.ini (%2)")
                 .arg(blocker, qt_error_string(ENOTDIR)));
    QCOMPARE(ReadAll(blocker), QByteArray("x"));
}

// The column "kind" selects what the test puts at the settings path, and "reason" is the text
// expected in brackets after the path in the message.
void TestFormMain::startRefusesAFileItCannotUse_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << "folder" << QStringLiteral("フォルダーです");
    QTest::newRow("FIFO") << "fifo" << QStringLiteral("名前付きパイプ（FIFO）です");
    QTest::newRow("over 16 MiB") << "large" << QStringLiteral("16 MiB を超える大きさです");
    QTest::newRow("text without settings")
        << "foreign"
        << QStringLiteral(
               "このプログラムの設定ファイルではありません（System、PJ_nn、"
               "RsPortSettings のどのセクションもありません）");
}

// Something stands at the path that is no settings file: the window says
// that it could not read it (not that it could not create it), names the
// file and why, and leaves it as it was.
void TestFormMain::startRefusesAFileItCannotUse() {
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = IniPath();
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"fifo") {
        // Opening a FIFO for reading in the ordinary way blocks until a writer appears, so a
        // program that simply opened this path would hang at its start instead of reporting the
        // reason.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"large") {
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused.
        QVERIFY(large.resize(TIniFileImage::kMaxFileSize + 1));  // sparse: no disk used
    } else {
        // A typo or a planted link leads to someone's notes.
        WriteAll(path, "127.0.0.1\tlocalhost\n# Model=KTR-PV72B\n[printers]\nlp=1\n");
    }
    // Taken after the object is in place and before the start, so the comparison at the end shows
    // whether the refused start changed anything there.
    const QString state = PathState(path);
    QVERIFY(!Start());
    QCOMPARE(f_App->Dialogs.Records().size(), 1);
    QCOMPARE(f_App->Dialogs.Records()[0].Kind, TDialogKind::Error);
    QCOMPARE(f_App->Dialogs.Records()[0].Caption, QStringLiteral("エラー"));
    QCOMPARE(f_App->Dialogs.Records()[0].Text,
             QStringLiteral("設定ファイルを読み込めませんでした。\r\n設定ファイルを読み込めません: "
                            "%1 (%2)")
                 .arg(path, reason));
    QCOMPARE(PathState(path), state);
#else
    QSKIP("needs FIFOs");
#endif
}

// RsPort_1=4 is matched against the ID of a setting, not against the number of its section: ID 4
// belongs to [PJ_02], so the chooser shows Two and row 0 its 9600 bps. The file also has an entry
// for a second port, but the model KTR-PV72B still offers one.
void TestFormMain::startShowsTheAssignmentOfPort1() {
    QVERIFY(
        Start("[System]\r\nModel=KTR-PV72B\r\n[PJ_01]\r\nID=3\r\nName=One\r\n"
              "[PJ_02]\r\nID=4\r\nName=Two\r\nBaudrate=9600\r\n"
              "[RsPortSettings]\r\nRsPort_1=4\r\nRsPort_2=0\r\n",
              {"/Debug"}));
    QVERIFY(f_App->Form->DebugMode());
    QCOMPARE(f_App->Form->txt_Model->text(), QStringLiteral("KTR-PV72B"));
    QCOMPARE(f_App->Form->cmbRsPortSettings_Port->count(), 1);
    QCOMPARE(f_App->Form->menuTools_CmdTest_ForHardware->text(),
             QStringLiteral("コマンドテスト（→対象機器）..."));
    QCOMPARE(f_App->Form->cmbPjSettingsList->currentText(), QStringLiteral("Two"));
    QCOMPARE(ViewRow(f_App->Form->lvPjSettings, 0)->text(1), QStringLiteral("9600 bps"));
}

// The file reads but cannot be written (the disk is full): the window
// opens with the port unassigned in memory, and the log says the file still
// holds the old assignment.
void TestFormMain::startWithAnUnsavableCorrection() {
#ifdef Q_OS_UNIX
    // RsPort_1 names ID 7, which no setting in this file has, so the program corrects it to 0 in
    // memory. RsPort_2 names ID 3, which exists, and has to stay as it is.
    const QByteArray ini =
        "[System]\r\nModel=KTR-PV71A\r\n[PJ_01]\r\nID=3\r\nName=One\r\n"
        "[RsPortSettings]\r\nRsPort_1=7\r\nRsPort_2=3\r\n";
    WriteAll(IniPath(), ini);
    {
        // The file is 94 bytes long, so a limit of 64 stops the program from saving it again in
        // full. The file has to be written before the limit applies, and the inner block confines
        // the limit to the start.
        TFileSizeLimit limit(64);
        QVERIFY(limit.IsActive());
        QVERIFY(Start());
    }
    QVERIFY(f_App->Dialogs.Records().isEmpty());
    // The list counts from 0, so item 0 is port 1 with the dropped assignment and item 1 is port
    // 2.
    QCOMPARE(f_App->Form->RsPortSettingsList().Items(0)->PjSettingId(), 0);
    QCOMPARE(f_App->Form->RsPortSettingsList().Items(1)->PjSettingId(), 3);
    QCOMPARE(f_App->Form->cmbPjSettingsList->currentText(), QStringLiteral("未設定"));
    const QStringList log = LogTexts(f_App->Form->memoLog);
    QVERIFY2(log.contains(kMsg_CorrectionNotSaved), qPrintable(log.join(u'\n')));
    // The failed save must not cut the old file short or replace it: it still holds the original
    // bytes, the stale 7 included.
    QCOMPARE(ReadAll(IniPath()), ini);
#else
    QSKIP("needs a file-size limit");
#endif
}

void TestFormMain::readEachPort_data() {
    QTest::addColumn<int>("port");
    QTest::newRow("RS-232C-1") << 1;
    QTest::newRow("RS-232C-2") << 2;
}

// Reads one port from start to end and checks the three things that result: the frames in the log,
// the read-back in the chooser and the view, and the buttons that a read-back allows.
void TestFormMain::readEachPort() {
    QFETCH(int, port);
    // The port number goes into the last two digits, so each row reads a different value: port 2
    // gives 091010502, which the view shows as 2 秒 in row 4. A read of the wrong port would show
    // up there.
    f_App->Sim.SetStoredComField(port, QStringLiteral("0910105%1").arg(port, 2, 10, QChar(u'0')));
    // The field starts with the number of bytes that follow: 02, then 50 and 57. The view leaves
    // the count out and shows 50,57 in row 7.
    f_App->Sim.SetStoredCmdField(port, QStringLiteral("PRQ"), QStringLiteral("025057"));
    QVERIFY(Start());
    f_App->Form->btnComPort_OpenClick();
    f_App->Form->cmbRsPortSettings_Port->setCurrentIndex(port - 1);
    // Drops the lines logged so far, so that the first line compared below is the first frame of
    // the read.
    f_App->Form->memoLog->Clear();

    // The question is asked inside the click handler, which does not return until the read is
    // over, so the answer has to be queued beforehand.
    f_App->Dialogs.QueueYesNo(true);
    f_App->Form->btnRsPortSettings_ReadClick();
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Question),
             QStringList{QStringLiteral("対象機器から設定を読み込みますか？")});
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Information),
             QStringList{QStringLiteral("読み込みが完了しました。")});

    // Every frame in the log, in order; the mode end goes out unanswered.
    const QString p = QString::number(port);
    // The list grows to 15 lines: the mode start with its answer, the ?COM pair, five command
    // pairs and the mode end.
    QStringList expected{"送-> @RUN >PJC 0", "->受 @RUN =MOD PJC", "送-> @PJC:" + p + " ?COM",
                         "->受 @PJC:" + p + " =COM " + f_App->Sim.StoredComField(port)};
    for (const char* op : {"PON", "POF", "PRQ", "PNT:0", "PNT:1"}) {
        const QString o = QLatin1String(op);
        expected << "送-> @PJC:" + p + " ?" + o
                 << "->受 @PJC:" + p + " =" + o + " " + f_App->Sim.StoredCmdField(port, o);
    }
    expected << "送-> @RUN >PJC 2";
    // Compares just the leading lines, as many as are expected, so lines logged after the mode end
    // do not disturb the check.
    QCOMPARE(LogTexts(f_App->Form->memoLog).mid(0, expected.size()), expected);

    const QString name = QStringLiteral("<ポート%1から読み込んだ設定>").arg(port);
    QCOMPARE(f_App->Form->cmbPjSettingsList->currentText(), name);
    // The read-back is appended behind the entry for no setting and the five defaults, which take
    // the indexes 0 to 5.
    QCOMPARE(f_App->Form->cmbPjSettingsList->currentIndex(), 6);
    QCOMPARE(ViewRow(f_App->Form->lvPjSettings, 0)->text(1), QStringLiteral("19200 bps"));
    QCOMPARE(ViewRow(f_App->Form->lvPjSettings, 4)->text(1), QStringLiteral("%1 秒").arg(port));
    QCOMPARE(ViewRow(f_App->Form->lvPjSettings, 7)->text(1), QStringLiteral("50,57"));

    // A read-back is not a registered setting: while it is selected it can be neither assigned nor
    // written, but it can be added to the list, and the port can be read again.
    Idle();
    QVERIFY(!f_App->Form->btnPjSettingsList_ItemChange->isEnabled());
    QVERIFY(!f_App->Form->btnRsPortSettings_Write->isEnabled());
    QVERIFY(!f_App->Form->txtEditDisabled->isHidden());
    QVERIFY(f_App->Form->btnAddReadSettings->isEnabled());
    QVERIFY(f_App->Form->btnRsPortSettings_Read->isEnabled());

    // Back to a registered setting: writing is possible again.
    f_App->Form->cmbPjSettingsList->setCurrentIndex(2);
    Idle();
    QVERIFY(f_App->Form->txtEditDisabled->isHidden());
    QVERIFY(f_App->Form->btnRsPortSettings_Write->isEnabled());
    QVERIFY(!f_App->Form->btnAddReadSettings->isEnabled());
}

void TestFormMain::assignAndWrite() {
    QVERIFY(Start());
    f_App->Form->btnComPort_OpenClick();
    f_App->Form->cmbPjSettingsList->setCurrentText(QStringLiteral("NEC"));
    Idle();
    QVERIFY(f_App->Form->btnPjSettingsList_ItemChange->isEnabled());
    QTest::mouseClick(f_App->Form->btnPjSettingsList_ItemChange, Qt::LeftButton);
    // The assignment is saved by the click itself, as the ID of NEC, which is 4. The default of -1
    // tells a missing entry from a saved 0.
    QCOMPARE(TIniFileImage::FromFile(IniPath()).ReadInteger("RsPortSettings", "RsPort_1", -1), 4);
    Idle();
    QVERIFY(!f_App->Form->btnPjSettingsList_ItemChange->isEnabled());

    // The chooser previews another setting; the saved one is written.
    f_App->Form->cmbPjSettingsList->setCurrentText(QStringLiteral("Sony"));
    // While the dialogue waits: the step in the status line, a busy cursor.
    QStringList steps;
    // The cursor is sampled when a new step text appears, not at every tick, so this covers each
    // step once.
    bool busyThroughout = true;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        const QString step = f_App->Form->statusBar()->currentMessage();
        if (!step.isEmpty() && !steps.contains(step)) {
            steps << step;
            busyThroughout = busyThroughout && QApplication::overrideCursor() != nullptr &&
                             QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        }
    });
    // The timer can fire because the write keeps events running while it waits for the device. At
    // one tick a millisecond it is meant to catch each step, however short.
    watch.start(1);
    bool idleAtMessage = false;
    // Checks that the status line is cleared and the cursor restored before the closing message
    // shows, not after the operator has dismissed it.
    f_App->Dialogs.OnShow = [&](const TDialogRecord& a_Record) {
        if (a_Record.Kind == TDialogKind::Information) {
            idleAtMessage = QApplication::overrideCursor() == nullptr &&
                            f_App->Form->statusBar()->currentMessage().isEmpty();
        }
    };
    f_App->Dialogs.QueueYesNo(true);
    f_App->Form->btnRsPortSettings_WriteClick();
    watch.stop();
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Question),
             QStringList{QStringLiteral("対象機器に設定を書き込みますか？")});
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error), QStringList());
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Information).size(), 1);
    // This is the field of NEC, although the chooser shows Sony. The check retries because the
    // device may store the values slightly after the window has finished.
    QTRY_COMPARE(f_App->Sim.StoredComField(1), QStringLiteral("042001102"));
    QCOMPARE(f_App->Sim.StoredCmdField(1, QStringLiteral("PON")), QStringLiteral("06020000000002"));
    QVERIFY(f_App->Form->IsComPortOpenBtnOn());
    // The list counts from 0 and the steps from 1, so entry 4 is step 5 of 7. Each text is
    // collected once, so a size of 7 means that seven different steps were shown.
    QCOMPARE(steps.value(0), QStringLiteral("書き込み中 RS-232C-1：手順 1 / 7（開始）…"));
    QCOMPARE(steps.value(4), QStringLiteral("書き込み中 RS-232C-1：手順 5 / 7（2-3）…"));
    QCOMPARE(steps.size(), 7);
    QVERIFY(busyThroughout);
    QVERIFY(idleAtMessage);
    QVERIFY(LogTexts(f_App->Form->memoLog)
                .contains(QStringLiteral("RS-232C-1 に「NEC」を書き込みました。")));
}

void TestFormMain::writeWithoutAssignment() {
    // "未設定" erases the device's setting: asked and reported as a deletion.
    QVERIFY(Start());
    // Gives the device something to lose; without it the erase could not be told from a device
    // that was empty from the start.
    f_App->Sim.SetStoredComField(1, QStringLiteral("031010505"));
    f_App->Form->btnComPort_OpenClick();
    f_App->Dialogs.QueueYesNo(true);
    f_App->Form->btnRsPortSettings_WriteClick();
    QTRY_COMPARE(f_App->Sim.StoredComField(1), QStringLiteral("00"));
    QCOMPARE(
        f_App->Dialogs.Texts(TDialogKind::Question),
        QStringList{QStringLiteral(
            "RS-232C-1 には設定が割り当てられていません（未設定）。\r\n書き込むと、対象機器が "
            "RS-232C-1 に保持しているプロジェクター通信設定は削除されます。\r\n削除しますか？")});
    const QStringList log = LogTexts(f_App->Form->memoLog);
    QVERIFY(log.contains(QStringLiteral("送-> @PJC:1 >COM 00")));
    QVERIFY(log.contains(QStringLiteral(
        "RS-232C-1 のプロジェクター通信設定を対象機器から削除しました（未設定を書き込み）。")));
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Information),
             QStringList{QStringLiteral(
                 "削除が完了しました。\r\n対象機器の RS-232C-1 のプロジェクター通信設定を削除しま"
                 "した。\r\n［対象機器から設定を読み込む］により結果を確認してください。")});
}

// The queued answers are used in order, the first for the read and the second for the write. The
// port is open, so nothing but the answer No keeps the frames from going out.
void TestFormMain::answersNoToTheConfirmation() {
    QVERIFY(Start());
    f_App->Form->btnComPort_OpenClick();
    f_App->Dialogs.QueueYesNo(false);
    f_App->Dialogs.QueueYesNo(false);
    f_App->Form->btnRsPortSettings_ReadClick();
    f_App->Form->btnRsPortSettings_WriteClick();
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Question).value(0),
             QStringLiteral("対象機器から設定を読み込みますか？"));
    // No setting is assigned: the question is the erase's.
    QVERIFY(f_App->Dialogs.Texts(TDialogKind::Question).value(1).endsWith("削除しますか？"));
    QCOMPARE(f_App->Dialogs.Records()[0].Caption, QStringLiteral("確認"));
    // A frame sent by mistake would need a moment to reach the simulated device. Without this wait
    // the list could be empty just because the check came too early.
    QTest::qWait(100);
    QVERIFY(f_App->Sim.ReceivedFrames().isEmpty());
}

void TestFormMain::commandMemoFollowsTheRow() {
    QVERIFY(Start());
    f_App->Form->cmbPjSettingsList->setCurrentText(QStringLiteral("EPSON"));
    // Row 7 is a command, so the memo shows its bytes. Row 0 further down is a communication
    // parameter, which has no command bytes, and the memo has to become empty again.
    ViewRow(f_App->Form->lvPjSettings, 7)->setSelected(true);  // "状態要求"
    QCOMPARE(f_App->Form->memoRsPortSettings_CmdStr->toPlainText(),
             QStringLiteral("50,57,52,3F,0D"));
    f_App->Form->lvPjSettings->clearSelection();
    ViewRow(f_App->Form->lvPjSettings, 0)->setSelected(true);  // "ボーレート"
    QCOMPARE(f_App->Form->memoRsPortSettings_CmdStr->toPlainText(), QString());
}

void TestFormMain::addReadSettingsAtTheLimit() {
    QByteArray ini;
    for (int i = 1; i <= 16; ++i) {
        // The first arg fills %1 with two digits and the second fills both places of %2, so i = 3
        // gives [PJ_03], ID=3 and Name=S3.
        ini += QStringLiteral("[PJ_%1]\r\nID=%2\r\nName=S%2\r\n")
                   .arg(i, 2, 10, QChar(u'0'))
                   .arg(i)
                   .toUtf8();
    }
    QVERIFY(Start(ini));
    f_App->Form->btnComPort_OpenClick();
    // Calls the handler directly: no read-back is selected here, and in that state the idle rules
    // keep the button disabled. The limit is reported even though there is nothing to add.
    f_App->Form->btnAddReadSettingsClick();
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Information),
             QStringList{
                 QStringLiteral("登録数の上限に達しています。\r\n追加する場合は、先にプロジェクター"
                                "通信設定を削除してください。")});
    QCOMPARE(f_App->Dialogs.Records()[0].Caption, kInfo);
    QVERIFY(f_App->Link->IsPortOpen());  // nothing else happened
}

void TestFormMain::failedOpenLogsWhy() {
    QVERIFY(Start());
    f_App->Form->cmbComPortList->addItem(f_App->Dir.filePath("no-such-port"));
    // Index 1 is the item just added, provided the list held the pseudo-terminal alone before.
    f_App->Form->cmbComPortList->setCurrentIndex(1);
    f_App->Form->btnComPort_OpenClick();
    QVERIFY(!f_App->Form->IsComPortOpenBtnOn());
    QVERIFY(!f_App->Form->ComLed_Conn->IsLit());
    QVERIFY(f_App->Dialogs.Records().isEmpty());
    const QStringList log = LogTexts(f_App->Form->memoLog);
    // A start that succeeds logs nothing, so the single line is the one from the failed open.
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].contains(f_App->Dir.filePath("no-such-port")), qPrintable(log[0]));
    // Read as the rest of the log: the reason in Japanese, the system's
    // text as the detail, a full stop.
    QVERIFY2(log[0].contains(QStringLiteral("ポートが見つかりません（詳細: ")) &&
                 log[0].endsWith(QStringLiteral("）。")),
             qPrintable(log[0]));
    // After a failed open the operator can try again at once, because Open stays enabled.
    Idle();
    QVERIFY(f_App->Form->btnComPort_Open->isEnabled());
}

void TestFormMain::lostPortSaysWhatToDo() {
    // The adapter pulled during a read: the log and the message say what
    // happened and what to do, with the caption of the button to press.
    f_App->Sim.SetStoredComField(1, QStringLiteral("091010501"));
    QVERIFY(Start());
    f_App->Form->btnComPort_OpenClick();
    QVERIFY(f_App->Form->IsComPortOpenBtnOn());
    // Set after the port is open and before the read, so the fourth frame counted is ?POF. That is
    // the step which the error text below names as 2-2.
    TSimFaults faults;
    faults.HangUpAfterFrames = 4;  // mode start, ?COM, ?PON answered; ?POF not
    f_App->Sim.SetFaults(faults);
    f_App->Dialogs.QueueYesNo(true);
    f_App->Form->btnRsPortSettings_ReadClick();
    // Built from the caption of the button, so the advice has to name what the operator really
    // sees. The next check pins the caption itself, since a changed one would otherwise pass
    // unnoticed.
    const QString advice =
        QStringLiteral("USB シリアルアダプターを差し直し、「%1」を押してください。")
            .arg(f_App->Form->btnComPort_Open->text());
    QCOMPARE(f_App->Form->btnComPort_Open->text(), QStringLiteral("Open"));
    const QStringList errors = f_App->Dialogs.Texts(TDialogKind::Error);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0],
             QStringLiteral("読み込みに失敗しました。\r\n設定値の送信に失敗しました。（2-2）"
                            "\r\n通信ポートが切断されました。") +
                 advice);
    const QStringList lost =
        LogTexts(f_App->Form->memoLog).filter(QStringLiteral("通信ポートが切断されました"));
    // The loss is logged once, although both the port and the running read are affected by it.
    QCOMPARE(lost.size(), 1);
    QVERIFY2(lost[0].endsWith(QStringLiteral("。") + advice), qPrintable(lost[0]));
}

void TestFormMain::logLinesGoToTheShowingPane() {
    QVERIFY(Start());
    f_App->Form->DoProcess_WriteDebugMemo(QStringLiteral("main"));
    // From another thread: handed to the GUI thread, which appends it.
    QThread* worker = QThread::create(
        [this] { f_App->Form->DoProcess_WriteDebugMemo(QStringLiteral("worker")); });
    worker->start();
    // Waits with the event loop running, which a plain QThread::wait would not do, and the line
    // from the worker needs that loop to reach the pane. The thread must have finished before the
    // delete, as destroying a running QThread aborts the program.
    QTRY_VERIFY(worker->isFinished());
    delete worker;
    QCOMPARE(LogTexts(f_App->Form->memoLog), (QStringList{"main", "worker"}));

    // A line goes to one pane alone. With both windows open the command test console gets it, with
    // the settings dialog alone that dialog does, and with neither the main window does.
    f_App->PjSettings->show();
    f_App->Form->DoProcess_WriteDebugMemo(QStringLiteral("dialog"));
    f_App->CmdTest->show();
    f_App->Form->DoProcess_WriteDebugMemo(QStringLiteral("console"));
    f_App->CmdTest->hide();
    f_App->PjSettings->hide();
    f_App->Form->DoProcess_WriteDebugMemo(QStringLiteral("main again"));
    QCOMPARE(LogTexts(f_App->PjSettings->memoLog()), QStringList{"dialog"});
    QCOMPARE(LogTexts(f_App->CmdTest->memoLog()), QStringList{"console"});
    QCOMPARE(LogTexts(f_App->Form->memoLog), (QStringList{"main", "worker", "main again"}));
}

void TestFormMain::closingWhileWaitingEndsTheDialogue_data() {
    // The column "write" chooses the direction and "silentOp" names the request that the device
    // leaves unanswered, so the dialogue is waiting when the window closes.
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("silentOp");
    QTest::newRow("read") << false << "?COM";
    QTest::newRow("write") << true << ">POF";
}

void TestFormMain::closingWhileWaitingEndsTheDialogue() {
    // The window never refuses to close; the device does not stay in its
    // mode, and keeps what it held.
    QFETCH(bool, write);
    QFETCH(QString, silentOp);
    QVERIFY(Start());
    // The three times belong together: the window closes after 700 ms, the answer would time out
    // after 5000 ms, and the limit of 3000 ms lies between them. A run below the limit was
    // therefore ended by the close. Change one of them and the others have to keep this order.
    f_App->Link->SetAnswerTimeoutMSec(5000);
    f_App->Sim.SetStoredComField(1, QStringLiteral("031010505"));
    f_App->Form->btnComPort_OpenClick();
    // Assigns NEC so that the write row sends a setting; without an assignment it would be an
    // erase. NEC also differs from what the device holds, so a change there would show at the end.
    f_App->Form->cmbPjSettingsList->setCurrentText(QStringLiteral("NEC"));
    QTest::mouseClick(f_App->Form->btnPjSettingsList_ItemChange, Qt::LeftButton);
    TSimFaults faults;
    faults.SilentOps = {silentOp};
    f_App->Sim.SetFaults(faults);
    f_App->Dialogs.QueueYesNo(true);
    // Fires while the click handler below is still waiting, since that wait runs the event loop.
    // With the form as its context the shot is dropped if the form is gone by then.
    QTimer::singleShot(700, f_App->Form.get(), [this] { f_App->Form->close(); });
    QElapsedTimer elapsed;
    elapsed.start();
    if (write) {
        f_App->Form->btnRsPortSettings_WriteClick();
    } else {
        f_App->Form->btnRsPortSettings_ReadClick();
    }
    QVERIFY2(elapsed.elapsed() < 3000, "the dialogue sat out its time-out");
    QVERIFY(!f_App->Form->isVisible());
    QVERIFY(!f_App->Form->Transfer().IsRunning());
    // A dialogue ended by closing the window counts neither as a failure nor as a success, so no
    // message box appears for it.
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error), QStringList());
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Information), QStringList());
    // The mode end goes out unanswered, so the handler can return before the device has dealt with
    // it. This check retries until it has, and the frame list and the stored field are read after
    // that.
    QTRY_COMPARE(f_App->Sim.RunMode(), QStringLiteral("RUN"));
    QCOMPARE(f_App->Sim.ReceivedFrames().last(), QStringLiteral("@RUN >PJC 2"));
    QCOMPARE(f_App->Sim.StoredComField(1), QStringLiteral("031010505"));
}

void TestFormMain::changeRefusesASettingItsIdDoesNotName() {
    // A copy pasted into the file keeps EPSON's id 2: "変更" would save an
    // assignment that names EPSON.
    QVERIFY(DoProcess_CreateDefaultSettingsFile(IniPath()));
    TPjSettingsList list;
    list.Load(IniPath());
    // The duplicate has to be in the file before the program loads it. Start() is then called
    // without content, so it leaves this file alone.
    list.Add(std::make_unique<TPjSettings>(QStringLiteral("MyEPSON"), 2, pjtUser));
    list.Save(IniPath());
    QVERIFY(Start());
    // Taken after the start, so that the comparison covers the refused change and nothing the
    // start may have saved.
    const QByteArray before = ReadAll(IniPath());
    f_App->Form->cmbPjSettingsList->setCurrentText(QStringLiteral("MyEPSON"));
    f_App->Form->btnPjSettingsList_ItemChangeClick();
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error).size(), 1);
    QVERIFY2(f_App->Dialogs.Texts(TDialogKind::Error)
                 .first()
                 .startsWith(QStringLiteral("設定「MyEPSON」の ID 2 は設定「EPSON」と同じです。")),
             qPrintable(f_App->Dialogs.Texts(TDialogKind::Error).first()));
    QCOMPARE(ReadAll(IniPath()), before);
}

// Runs a write, a read, a declined read and a read that fails, then compares the work record with
// what the operator was told.
void TestFormMain::recordKeepsTheWindowsOperations() {
    QVERIFY(Start());
    f_App->Form->Recorder().SetPlace(QStringLiteral("3F 会議室A"));
    const QString folder = f_App->Dir.path();
    // Each outcome shows only once its entry is on the disk.
    QList<qsizetype> entriesAtMessage;
    // Counts the entries on the disk at the moment each outcome message shows. Questions are left
    // out, so the declined read adds no count and the result is 1, 2, 3.
    f_App->Dialogs.OnShow = [&](const TDialogRecord& a_Record) {
        if (a_Record.Kind != TDialogKind::Question) {
            entriesAtMessage << ReadWorkRecord(folder).Entries.size();
        }
    };
    f_App->Form->btnComPort_OpenClick();
    f_App->Form->cmbPjSettingsList->setCurrentText(QStringLiteral("NEC"));
    f_App->Form->btnPjSettingsList_ItemChangeClick();
    f_App->Dialogs.QueueYesNo(true);
    f_App->Form->btnRsPortSettings_WriteClick();
    f_App->Dialogs.QueueYesNo(true);
    f_App->Form->btnRsPortSettings_ReadClick();
    // Declined: the device is not reached, nothing is recorded.
    f_App->Dialogs.QueueYesNo(false);
    f_App->Form->btnRsPortSettings_ReadClick();
    TSimFaults faults;
    faults.SilentOps = {QStringLiteral("?COM")};
    f_App->Sim.SetFaults(faults);
    f_App->Dialogs.QueueYesNo(true);
    f_App->Form->btnRsPortSettings_ReadClick();
    QCOMPARE(entriesAtMessage, (QList<qsizetype>{1, 2, 3}));

    const TWorkRecordRead record = ReadWorkRecord(folder);
    QCOMPARE(record.Entries.size(), 3);
    const TWorkRecordEntry& write = record.Entries[0];
    QCOMPARE(write.Operation, TWorkOperation::Write);
    QCOMPARE(write.Place, QStringLiteral("3F 会議室A"));
    QCOMPARE(write.ComPort, f_App->Pty.PortPath());
    QCOMPARE(write.RsPort, 1);
    QCOMPARE(write.Setting, QStringLiteral("NEC"));
    // The record uses the texts of the view: parameter 4 is the value from view row 4, and the
    // commands are listed without their leading byte count.
    QCOMPARE(write.Params.value(4), QStringLiteral("2 秒"));
    QCOMPARE(write.Commands.value(0), QStringLiteral("02,00,00,00,00,02"));
    QCOMPARE(write.Outcome, QStringLiteral("成功"));
    const TWorkRecordEntry& read = record.Entries[1];
    QCOMPARE(read.Operation, TWorkOperation::Read);
    // Named by what it found, not by the read-back's working name.
    QCOMPARE(read.Setting, QStringLiteral("NEC"));
    QCOMPARE(read.ComparedWith, QStringLiteral("NEC"));
    // The read is compared with the setting assigned to the port. The value is optional, so a
    // comparison that was never made stays distinct from one that found a difference.
    QCOMPARE(read.Equal, std::optional<bool>(true));
    QCOMPARE(read.Commands, write.Commands);
    QCOMPARE(read.Outcome, QStringLiteral("成功"));
    // The failure is recorded with the wording of the error text, including the step: the
    // unanswered ?COM is step 1.
    QCOMPARE(record.Entries[2].Outcome,
             QStringLiteral("読み込みに失敗しました。\r\n設定値の送信に失敗しました。（1）"));
}

// Writes NEC and reads it back, then assigns no setting, writes that and reads again. The first
// half gives the second something to remove, both on the device and in the chooser.
void TestFormMain::eraseAndAnEmptyReadSayNoSetting() {
    QVERIFY(Start());
    TFormMain& form = *f_App->Form;
    form.btnComPort_OpenClick();
    form.cmbPjSettingsList->setCurrentText(QStringLiteral("NEC"));
    form.btnPjSettingsList_ItemChangeClick();
    f_App->Dialogs.QueueYesNo(true);
    form.btnRsPortSettings_WriteClick();
    f_App->Dialogs.QueueYesNo(true);
    form.btnRsPortSettings_ReadClick();
    QCOMPARE(form.cmbPjSettingsList->currentText(), QStringLiteral("<ポート1から読み込んだ設定>"));
    // "未設定" assigned and written: the device's setting is deleted.
    form.cmbPjSettingsList->setCurrentIndex(0);
    form.btnPjSettingsList_ItemChangeClick();
    f_App->Dialogs.QueueYesNo(true);
    form.btnRsPortSettings_WriteClick();
    f_App->Dialogs.QueueYesNo(true);
    form.btnRsPortSettings_ReadClick();
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Information).last(),
             QStringLiteral("読み込みが完了しました。\r\nプロジェクター通信設定がありません。"));

    // The earlier read-back of the port is gone; the view says it holds none.
    for (int i = 0; i < form.cmbPjSettingsList->count(); ++i) {
        // The name of a read-back starts with the sign <, unlike the names of the default
        // settings, so this finds one left over from either port.
        QVERIFY(!form.cmbPjSettingsList->itemText(i).startsWith(u'<'));
    }
    QCOMPARE(form.cmbPjSettingsList->currentIndex(), 0);
    QVERIFY(form.lvPjSettings->isColumnHidden(2));
    for (int r = 0; r < 10; ++r) {
        QCOMPARE(ViewRow(form.lvPjSettings, r)->text(1), QString());
    }
    // isVisibleTo asks whether the note would show whenever the form does, so the result does not
    // depend on the form being on the screen.
    QVERIFY(form.txtCompareNote->isVisibleTo(&form));
    QCOMPARE(form.txtCompareNote->text(),
             QStringLiteral("対象機器の RS-232C-1 にはプロジェクター通信設定がありません。"));

    // The erase is recorded as one, the empty read as what it found.
    const QList<TWorkRecordEntry> entries = ReadWorkRecord(f_App->Dir.path()).Entries;
    // The four entries are the write, its read-back, the erase and the empty read, in this order.
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries[1].Setting, QStringLiteral("NEC"));
    QCOMPARE(entries[2].Operation, TWorkOperation::Erase);
    QCOMPARE(WorkOperationCaption(entries[2].Operation), QStringLiteral("削除"));
    QCOMPARE(entries[2].Setting, QString());
    QCOMPARE(entries[2].Params, QStringList());
    QCOMPARE(entries[2].Outcome, QStringLiteral("成功"));
    QCOMPARE(entries[3].Operation, TWorkOperation::Read);
    QCOMPARE(entries[3].Setting, QStringLiteral("設定なし"));
    QCOMPARE(entries[3].Params, QStringList());
    QCOMPARE(entries[3].Outcome, QStringLiteral("成功"));
}

// Cancels a read in the same way as closingWhileWaitingEndsTheDialogue: the device keeps silent on
// ?COM with a long time-out, and the window closes after 700 ms. The dialogue had reached the
// device, so it is recorded, unlike a question answered with No.
void TestFormMain::recordOfACancelledDialogue() {
    QVERIFY(Start());
    f_App->Link->SetAnswerTimeoutMSec(5000);
    TSimFaults faults;
    faults.SilentOps = {QStringLiteral("?COM")};
    f_App->Sim.SetFaults(faults);
    f_App->Form->btnComPort_OpenClick();
    f_App->Dialogs.QueueYesNo(true);
    QTimer::singleShot(700, f_App->Form.get(), [this] { f_App->Form->close(); });
    f_App->Form->btnRsPortSettings_ReadClick();
    const TWorkRecordRead record = ReadWorkRecord(f_App->Dir.path());
    QCOMPARE(record.Entries.size(), 1);
    QCOMPARE(record.Entries[0].Operation, TWorkOperation::Read);
    QCOMPARE(record.Entries[0].Outcome, QStringLiteral("キャンセル"));
}

// A record that fails must not get in the way of the work: the operation still ends with its one
// information message, and the failure is told in the log alone. The folder gets its narrow
// permissions back before the record is read, so the count of 0 does not come from a refused
// folder.
void TestFormMain::recordThatCannotBeAppended() {
    QVERIFY(Start());
    // Others may write the folder: the record refuses it, the write goes on.
    QCOMPARE(::chmod(QFile::encodeName(f_App->Dir.path()).constData(), 0777), 0);
    f_App->Form->btnComPort_OpenClick();
    f_App->Dialogs.QueueYesNo(true);
    f_App->Form->btnRsPortSettings_WriteClick();
    ::chmod(QFile::encodeName(f_App->Dir.path()).constData(), 0700);
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error), QStringList());
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Information).size(), 1);
    bool logged = false;
    for (const QString& line : LogTexts(f_App->Form->memoLog)) {
        // Compares the beginning of the line, because the reason that follows it is not fixed
        // here.
        logged = logged || line.startsWith(QStringLiteral("作業記録を書き込めませんでした: "));
    }
    QVERIFY(logged);
    QCOMPARE(ReadWorkRecord(f_App->Dir.path()).Entries.size(), 0);
}

// The enabling rules as the operator meets them: nothing calls them here but
// the event loop, after each step done by keys and the mouse.
void TestFormMain::controlsFollowEachChangeByTheEventLoop() {
    QVERIFY(Start());
    TFormMain* form = f_App->Form.get();
    // The keys and clicks below need a window that is really on display, as a popup and the
    // keyboard focus depend on it.
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // The first check after each step retries until the event loop has applied the rules. The
    // plain checks behind it can then rely on the same pass.
    QTRY_VERIFY(form->btnComPort_Open->isEnabled());
    QVERIFY(!form->btnComPort_Close->isEnabled());
    QVERIFY(!form->btnRsPortSettings_Read->isEnabled());

    QTest::mouseClick(form->btnComPort_Open, Qt::LeftButton);
    QTRY_VERIFY(form->btnComPort_Close->isEnabled());
    QVERIFY(!form->btnComPort_Open->isEnabled());
    QVERIFY(form->btnRsPortSettings_Read->isEnabled());
    QVERIFY(form->btnRsPortSettings_Write->isEnabled());
    QVERIFY(form->cmbRsPortSettings_Port->isEnabled());
    // The chooser shows the setting the port already has, so there is nothing to change yet.
    QVERIFY(!form->btnPjSettingsList_ItemChange->isEnabled());

    // Another setting in the chooser: "変更" may assign it.
    form->cmbPjSettingsList->setFocus();
    QTest::keyClick(form->cmbPjSettingsList, Qt::Key_Down);
    QCOMPARE(form->cmbPjSettingsList->currentText(), QStringLiteral("Sony"));
    QTRY_VERIFY(form->btnPjSettingsList_ItemChange->isEnabled());
    // Not while its list is open; again once it is closed.
    QTest::keyClick(form->cmbPjSettingsList, Qt::Key_F4);
    QTRY_VERIFY(form->cmbPjSettingsList->view()->isVisible());
    QTRY_VERIFY(!form->btnPjSettingsList_ItemChange->isEnabled());
    // The key goes to the view because the open list takes the keyboard, not the combo box.
    QTest::keyClick(form->cmbPjSettingsList->view(), Qt::Key_Escape);
    QTRY_VERIFY(!form->cmbPjSettingsList->view()->isVisible());
    QTRY_VERIFY(form->btnPjSettingsList_ItemChange->isEnabled());

    // Assigned: nothing more to change.
    QTest::mouseClick(form->btnPjSettingsList_ItemChange, Qt::LeftButton);
    // Sony has ID 1 in the default settings, and the click has saved it for port 1.
    QCOMPARE(TIniFileImage::FromFile(IniPath()).ReadInteger("RsPortSettings", "RsPort_1", -1), 1);
    QTRY_VERIFY(!form->btnPjSettingsList_ItemChange->isEnabled());
    // The other port has none: the chooser previews Sony beside it.
    form->cmbRsPortSettings_Port->setFocus();
    QTest::keyClick(form->cmbRsPortSettings_Port, Qt::Key_Down);
    QCOMPARE(form->cmbRsPortSettings_Port->currentIndex(), 1);
    form->cmbPjSettingsList->setFocus();
    QTest::keyClick(form->cmbPjSettingsList, Qt::Key_Down);
    QTRY_VERIFY(form->btnPjSettingsList_ItemChange->isEnabled());

    QTest::mouseClick(form->btnComPort_Close, Qt::LeftButton);
    QTRY_VERIFY(form->btnComPort_Open->isEnabled());
    QVERIFY(!form->btnComPort_Close->isEnabled());
    QVERIFY(!form->btnRsPortSettings_Read->isEnabled());
    QVERIFY(!form->btnRsPortSettings_Write->isEnabled());
    QVERIFY(!form->cmbRsPortSettings_Port->isEnabled());
    QVERIFY(f_App->Dialogs.Records().isEmpty());
}

// QTEST_MAIN creates the QApplication that widgets need. The moc output is included below it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFormMain)
#include "tst_formmain.moc"
