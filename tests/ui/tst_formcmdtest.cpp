// The command test console, offscreen, wired by the main window to the device
// link, against the simulated device over a pseudo-terminal.

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

#include "LogLines.h"
#include "ProgramUnderTest.h"
#include "TestFiles.h"

namespace {

using TConsole = TFormCmdTest_ForHardware;

// These strings go unchanged into the Model= line of the settings file and into the simulator, so
// program and device act as the same model within a test.
const QString k71A = QStringLiteral("KTR-PV71A");
const QString k72B = QStringLiteral("KTR-PV72B");
const QString k72C = QStringLiteral("KTR-PV72C");
const QString kVorx = QStringLiteral("VORX-7QQ");
// Compared character for character with the error dialog's text, so the wide tilde and the spaces
// around it count.
const QString kVolumeMessage = QStringLiteral("0 ～ 100までの数値を入力してください。");
const QString kOneShotMessage = QStringLiteral("0 ～ 999までの数値を入力してください。");

QStringList Items(const QComboBox* a_List) {
    QStringList items;
    for (int i = 0; i < a_List->count(); ++i) {
        items << a_List->itemText(i);
    }
    return items;
}

// What the status list shows: "[group]" headers and row captions, in order.
QStringList VisibleRows(const QTreeWidget* a_View) {
    QStringList rows;
    for (int g = 0; g < a_View->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = a_View->topLevelItem(g);
        // A hidden group takes its rows with it. A child's isHidden() tells only of the child's
        // own row, so looking at the children here would list rows nobody can see.
        if (group->isHidden()) {
            continue;
        }
        rows << "[" + group->text(0) + "]";
        for (int i = 0; i < group->childCount(); ++i) {
            if (!group->child(i)->isHidden()) {
                rows << group->child(i)->text(0);
            }
        }
    }
    return rows;
}

// Every row's value text, shown or not, in display order.
QStringList ValueTexts(const QTreeWidget* a_View) {
    QStringList texts;
    for (int g = 0; g < a_View->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = a_View->topLevelItem(g);
        // Hidden rows are taken along on purpose: RowText() uses a position in this list, which
        // must match the position in the console's list of row numbers.
        for (int i = 0; i < group->childCount(); ++i) {
            texts << group->child(i)->text(1);
        }
    }
    return texts;
}

// The value text of a row by its number.
QString RowText(const TConsole& a_Console, int a_Row) {
    // Row number and position differ where a model leaves rows out. The 72B has 16 rows and its
    // battery row, number 17, is the last of them, so "17" is found at index 15. For a number the
    // model lacks, indexOf() gives -1 and value() falls back to "<no row>".
    const qsizetype position = a_Console.ListItem_HardwareStatus().indexOf(QString::number(a_Row));
    return ValueTexts(a_Console.lvHardwareStatus).value(position, QStringLiteral("<no row>"));
}

// Replaces the whole text in a single edit, so the field sees "-5" at once. Type() sends a key per
// character instead, and the field sees "-" first. The field's checks give different results for
// the two ways.
void Paste(TSpinEdit* a_Spin, const QString& a_Text) {
    a_Spin->Edit()->selectAll();
    if (a_Text.isEmpty()) {
        a_Spin->Edit()->del();
    } else {
        a_Spin->Edit()->insert(a_Text);
    }
}

// A click on a check box's or radio button's indicator (a click right of its
// text does not count).
void Tick(QAbstractButton* a_Box) {
    // Half the height serves for both coordinates. A box 20 px high and 300 px wide is clicked at
    // (10, 10), on the indicator, where a click without a position would go to the centre at (150,
    // 10).
    QTest::mouseClick(a_Box, Qt::LeftButton, Qt::NoModifier,
                      QPoint(a_Box->height() / 2, a_Box->height() / 2));
}

// The first key replaces the selected old text. The keys go to the spin field and not straight to
// its inner line edit, so the field's own key handling takes part. The field has to be enabled,
// because a disabled widget drops key events; run the idle rules first where they govern it.
void Type(TSpinEdit* a_Spin, const QString& a_Text) {
    a_Spin->Edit()->selectAll();
    QTest::keyClicks(a_Spin, a_Text);
}

}  // namespace

// Drives the console as an operator would and checks the controls, the frames the simulated device
// receives, the dialogs and the status list. A test calls Start() first, since the main window and
// the console are used only after that, then OpenPort() if frames are to travel, then shows the
// console. Enabling rules live in ApplicationEvents1Idle(), which the tests call by hand so that
// the result is there at once and does not depend on when the event loop becomes idle.
class TestFormCmdTest : public QObject {
    Q_OBJECT
  private slots:
    // QtTest calls this before each test function and, for functions with a data table, before
    // each row, so no row sees the settings or device state of another.
    void init();
    void cleanup();
    void modelVariants_data();
    void modelVariants();
    void statusRows_data();
    void statusRows();
    void execFrames_data();
    void execFrames();
    void spinFields_data();
    void spinFields();
    void spinFieldSteps();
    void pipFieldsArePutRight_data();
    void pipFieldsArePutRight();
    void idleRules_data();
    void idleRules();
    void statusTexts_data();
    void statusTexts();
    void noRefreshWhileHidden();
    void chattyAnswersRefreshInBatches();
    void refreshFromAnotherThread();
    void reopeningKeepsTheControls();
    void modelFromTheSettingsFile();
    void powerWarningInTwoLines();

  private:
    bool Start(const QString& a_Model, bool a_Debug = false);
    // Calls the main window's click handler directly and then asks the link whether the port is
    // really open. Needs a started program. Tests that look only at the controls can leave the
    // port closed.
    void OpenPort() {
        f_App->Form->btnComPort_OpenClick();
        QVERIFY(f_App->Link->IsPortOpen());
    }
    QString IniPath() const { return f_App->IniPath(); }
    // Brings the tab that holds a control to the front, as the operator does
    // before using it, and lets the idle rules run.
    void ShowTabOf(QWidget* a_Control);
    void Click(QPushButton* a_Button);

    // Owns the program and the simulated device for one test row. The form, console and link
    // pointers taken from it are good only until cleanup().
    std::unique_ptr<TProgramUnderTest> f_App;
};

void TestFormCmdTest::init() {
    f_App = std::make_unique<TProgramUnderTest>();
    // The device end is opened before the program starts, so there is a port to connect to by the
    // time a test presses open. On failure the pseudo-terminal's own error text goes into the test
    // log.
    QVERIFY2(f_App->OpenDevice(), qPrintable(f_App->Pty.ErrorString()));
}

void TestFormCmdTest::cleanup() {
    // QtTest runs cleanup() after a failed check too, so a program or device does not live on into
    // the next row.
    f_App.reset();
}

bool TestFormCmdTest::Start(const QString& a_Model, bool a_Debug) {
    // Must come before the program starts, because the model is taken from this file.
    WriteAll(IniPath(), ("[System]\r\nModel=" + a_Model + "\r\n").toUtf8());
    // statusTexts() sets device values before it calls Start(), so it relies on SetModel() leaving
    // values that were set earlier as they are.
    f_App->Sim.SetModel(a_Model);
    // With /debug the console also shows its third tab and the battery group of the status list.
    // Tests that press the battery button need it.
    if (!f_App->Start(a_Debug ? QStringList{"/debug"} : QStringList{})) {
        return false;
    }
    f_App->Form->show();
    return true;
}

void TestFormCmdTest::ShowTabOf(QWidget* a_Control) {
    QTabWidget* tabs = f_App->CmdTest->pcCmdTest;
    for (int i = 0; i < tabs->count(); ++i) {
        // isAncestorOf() also finds controls nested in group boxes on the page. For a control
        // outside the tabs no page matches and the front tab stays as it is.
        if (tabs->widget(i)->isAncestorOf(a_Control)) {
            tabs->setCurrentIndex(i);
        }
    }
    // Comes after the tab change because the rules are applied for the front tab only. Without
    // this call a click that follows at once would meet the enabled states from before the change.
    f_App->CmdTest->ApplicationEvents1Idle();
}

void TestFormCmdTest::Click(QPushButton* a_Button) {
    // Lets the idle rules settle the button's enabled state before the press. A disabled button
    // ignores the click, and statusTexts() makes use of that for commands a model does not have.
    ShowTabOf(a_Button);
    QTest::mouseClick(a_Button, Qt::LeftButton);
}

// ---------------------------------------------------------------- per model

void TestFormCmdTest::modelVariants_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("pjPorts");
    QTest::addColumn<QStringList>("hdmiPorts");
    QTest::addColumn<QStringList>("pipPorts");
    QTest::addColumn<QStringList>("audio");
    QTest::addColumn<QStringList>("enabled");  // of the buttons and the audio list

    const QString option = QStringLiteral("コマンドテスト（→対象機器）　※ オプション用");
    const QString plain = QStringLiteral("コマンドテスト（→対象機器）");
    // The projector list begins with "0: 全て", so its index equals the port number. The HDMI lists
    // begin with output 1, so there index 1 means output 2.
    const QStringList pj2{"0: 全て", "1: プロジェクター1", "2: プロジェクター2"};
    const QStringList pj1{"0: 全て", "1: プロジェクター1"};
    const QStringList hdmi2{"1: HDMI出力1", "2: HDMI出力2"};
    const QStringList hdmi1{"1: HDMI出力1"};
    // The status request is the last entry of the list, which statusTexts() relies on when it
    // picks count() - 1.
    const QStringList audio3{"> 0: 未選択", "> 1: 出力先1音声", "> 2: 出力先2音声", "? 状態要求"};
    const QStringList audio2{"> 0: 未選択", "> 1: 出力先1音声", "? 状態要求"};
    // These buttons follow the port state. They stand in the open rows only, so the closed rows
    // check at the same time that they are disabled.
    const QStringList common{"btnMode_Exec",    "btnPower_Exec",       "btnGpo_Exec",
                             "btnPjPower_Exec", "btnHdmiOutput_Exec",  "btnVol_InputSource_Exec",
                             "btnVol_Mic_Exec", "btnBatteryLevel_Exec"};
    // On the 71A the audio button follows the port while the audio list stays enabled either way.
    // The picture-in-picture button is missing from both 71A rows, since it is disabled even with
    // the port open.
    QTest::newRow("71A open") << k71A << true << option << pj2 << hdmi2 << QStringList() << audio3
                              << common +
                                     QStringList{"btnAudioOutput_Exec", "cmbAudioOutput_CmdType"};
    QTest::newRow("71A closed") << k71A << false << option << pj2 << hdmi2 << QStringList()
                                << audio3 << QStringList{"cmbAudioOutput_CmdType"};
    // The single HDMI output fills both the HDMI and the picture-in-picture port list, hence hdmi1
    // twice. The audio list has entries on this model but is disabled, so its name is not among
    // the enabled controls.
    QTest::newRow("72B open") << k72B << true << plain << pj1 << hdmi1 << hdmi1 << audio2
                              << common + QStringList{"btnPiP_Exec"};
    QTest::newRow("72B closed") << k72B << false << plain << pj1 << hdmi1 << hdmi1 << audio2
                                << QStringList{"btnPiP_Exec"};
    QTest::newRow("72C open") << k72C << true << plain << pj1 << hdmi1 << hdmi1 << audio2
                              << common + QStringList{"btnPiP_Exec"};
    // The main window does not offer the console for this model; it still
    // builds, with empty lists and the buttons of no model left alone.
    QTest::newRow("VORX closed") << kVorx << false << option << QStringList() << QStringList()
                                 << QStringList() << QStringList()
                                 << QStringList{"btnPiP_Exec", "btnAudioOutput_Exec",
                                                "cmbAudioOutput_CmdType"};
}

void TestFormCmdTest::modelVariants() {
    QFETCH(QString, model);
    QFETCH(bool, open);
    QFETCH(QString, caption);
    QFETCH(QStringList, pjPorts);
    QFETCH(QStringList, hdmiPorts);
    QFETCH(QStringList, pipPorts);
    QFETCH(QStringList, audio);
    QFETCH(QStringList, enabled);
    QVERIFY(Start(model));
    if (open) {
        // Opened before show(), because the console looks at the port state when it is shown.
        OpenPort();
    }
    f_App->CmdTest->show();

    QCOMPARE(f_App->CmdTest->windowTitle(), caption);
    QCOMPARE(Items(f_App->CmdTest->cmbPjPower_PortNum), pjPorts);
    QCOMPARE(Items(f_App->CmdTest->cmbHdmiOutput_PortNum), hdmiPorts);
    QCOMPARE(Items(f_App->CmdTest->cmbPiP_PortNum), pipPorts);
    QCOMPARE(Items(f_App->CmdTest->cmbAudioOutput_CmdType), audio);
    for (const QComboBox* list :
         {f_App->CmdTest->cmbPjPower_PortNum, f_App->CmdTest->cmbHdmiOutput_PortNum,
          f_App->CmdTest->cmbPiP_PortNum, f_App->CmdTest->cmbAudioOutput_CmdType}) {
        // A filled list starts on its first entry. An empty QComboBox has no current entry and
        // reports -1.
        QCOMPARE(list->currentIndex(), list->count() > 0 ? 0 : -1);
    }
    QStringList actual;
    // The search ignores visibility, so buttons on back tabs and on the hidden battery tab count
    // as well. isEnabled() takes the parents into account: a button in a disabled group box is
    // disabled.
    for (const QWidget* control : f_App->CmdTest->findChildren<QWidget*>()) {
        const QString name = control->objectName();
        if ((name.startsWith("btn") || name == "cmbAudioOutput_CmdType") && control->isEnabled()) {
            actual << name;
        }
    }
    // findChildren() gives the controls in the order of the object tree. Sorting both lists leaves
    // only the question of which names are there.
    actual.sort();
    enabled.sort();
    QCOMPARE(actual, enabled);
    // Checked before the click below, which brings another tab to the front.
    QCOMPARE(f_App->CmdTest->pcCmdTest->currentIndex(), 0);

    if (!open && f_App->CmdTest->btnPiP_Exec->isEnabled()) {
        // Enabled with the port closed: the link refuses, nothing is shown.
        Click(f_App->CmdTest->btnPiP_Exec);
        // The log lines are joined so that contains() looks for a part of the text. On the list
        // itself it would compare whole lines and miss a sent frame.
        QVERIFY(!LogTexts(f_App->CmdTest->memoLog()).join(u'\n').contains("送->"));
        QVERIFY(f_App->Dialogs.Records().isEmpty());
    }
}

void TestFormCmdTest::statusRows_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<QStringList>("rows");

    // The bracketed entry is a group header as VisibleRows() writes it, so the lists below check
    // headers, captions and their order in one comparison.
    const QStringList general{"[動作全般]", "動作状態", "システム電源状態", "接点端子の状態",
                              "プロジェクター（1）の電源状態"};
    const QStringList pip{"HDMI出力（1）のPiPサブソース",     "HDMI出力（1）のPiPモード",
                          "HDMI出力（1）のPiP通常モード設定", "HDMI出力（1）のPiP分割モード設定",
                          "HDMI出力（1）のPiPサイズ",         "HDMI出力（1）のPiP　X座標",
                          "HDMI出力（1）のPiP　Y座標"};
    const QStringList audio{"音声出力ソースの選択状態", "入力ソース音量", "マイク音量"};
    const QStringList battery{"[操作卓]", "電池残量"};
    const QStringList oneOutput =
        general + QStringList{"[映像 / 音声]", "HDMI出力（1）の入力ソース"} + pip + audio;
    // The second projector's row follows directly on the general rows and before the next header,
    // so it belongs to the first group. With two outputs there are no picture-in-picture rows.
    const QStringList twoOutputs =
        general +
        QStringList{"プロジェクター（2）の電源状態", "[映像 / 音声]", "HDMI出力（1）の入力ソース",
                    "HDMI出力（2）の入力ソース"} +
        audio;
    QTest::newRow("72B") << k72B << false << oneOutput;
    QTest::newRow("72B /debug") << k72B << true << oneOutput + battery;
    QTest::newRow("72C /debug") << k72C << true << oneOutput + battery;
    QTest::newRow("71A") << k71A << false << twoOutputs;
    QTest::newRow("71A /debug") << k71A << true << twoOutputs + battery;
    QTest::newRow("VORX /debug") << kVorx << true << QStringList();
}

void TestFormCmdTest::statusRows() {
    QFETCH(QString, model);
    QFETCH(bool, debug);
    QFETCH(QStringList, rows);
    QVERIFY(Start(model, debug));
    f_App->CmdTest->show();
    QCOMPARE(VisibleRows(f_App->CmdTest->lvHardwareStatus), rows);
    // Index 2 is the battery tab, which is shown or hidden together with the battery group of the
    // list.
    QCOMPARE(f_App->CmdTest->pcCmdTest->isTabVisible(2), debug);
    // The battery row is in the list either way; nothing is shown before the
    // first answer.
    QCOMPARE(f_App->CmdTest->ListItem_HardwareStatus().contains("17"), model != kVorx);
    const QStringList values = ValueTexts(f_App->CmdTest->lvHardwareStatus);
    // RowText() depends on this match of row numbers and value texts.
    QCOMPARE(values.size(), f_App->CmdTest->ListItem_HardwareStatus().size());
    QVERIFY(
        std::all_of(values.cbegin(), values.cend(), [](const QString& v) { return v.isEmpty(); }));
}

// ---------------------------------------------------------------- "実行"

namespace {

// One press of "実行". Set and Button are functions because the table is built before any console
// exists; they receive the running console later. Frames is the complete list the device must
// receive, in order.
struct TExecCase {
    const char* Name;
    QString Model;
    std::function<void(TConsole&)> Set;
    std::function<QPushButton*(TConsole&)> Button;
    QStringList Frames;
};

// Built once on first use and kept until the program ends, so the reference and the row indexes
// stay good between the data function and the test. The data table carries just the index, since
// functions are awkward to store in a column.
const std::vector<TExecCase>& ExecCases() {
    static const std::vector<TExecCase> cases{
        {"run mode",
         k72B,
         [](TConsole&) {},
         [](TConsole& c) { return c.btnMode_Exec; },
         {"@RUN ?MOD"}},
        {"system power on with DSW 1 and 8",
         k71A,
         [](TConsole& c) {
             // Power on has to be chosen and the idle rules run before the ticks, because the DSW
             // boxes are disabled for the other power commands and would ignore the click. The
             // frame is the digit 1 for on, then one digit per box: boxes 1 and 8 give 10000001,
             // together 110000001.
             c.cmbPower_CmdType->setCurrentIndex(1);
             c.ApplicationEvents1Idle();
             Tick(c.chkDsw[0]);
             Tick(c.chkDsw[7]);
         },
         [](TConsole& c) { return c.btnPower_Exec; },
         {"@RUN >PWR 110000001"}},
        {"system power off",
         k71A,
         [](TConsole& c) { c.cmbPower_CmdType->setCurrentIndex(0); },
         [](TConsole& c) { return c.btnPower_Exec; },
         {"@RUN >PWR 0"}},
        {"system power request",
         k71A,
         [](TConsole& c) { c.cmbPower_CmdType->setCurrentIndex(2); },
         [](TConsole& c) { return c.btnPower_Exec; },
         {"@RUN ?PWR"}},
        {"contact output 5 make",
         k72B,
         [](TConsole& c) {
             // The entry at index 4 puts port 5 into the frame, so a list position must not be
             // taken for the port number here.
             c.cmbGpo_PortNum->setCurrentIndex(4);
             c.cmbGpo_CmdType->setCurrentIndex(1);
         },
         [](TConsole& c) { return c.btnGpo_Exec; },
         {"@RUN >GPO:5 1"}},
        {"contact output 5 one-shot 250",
         k72B,
         [](TConsole& c) {
             // The time field is enabled only while one-shot is chosen, so the idle rules run
             // before typing. The value is the digit 2 followed by the time in three digits: 250
             // gives 2250, and 5 would give 2005.
             c.cmbGpo_PortNum->setCurrentIndex(4);
             c.cmbGpo_CmdType->setCurrentIndex(2);
             c.ApplicationEvents1Idle();
             Type(c.spinGpo_1ShotTimeMSec, "250");
         },
         [](TConsole& c) { return c.btnGpo_Exec; },
         {"@RUN >GPO:5 2250"}},
        {"contact output request",
         k72B,
         [](TConsole& c) {
             // Port 5 is chosen but the request asks for GPO:0, which shows that the port choice
             // does not count for a request.
             c.cmbGpo_PortNum->setCurrentIndex(4);
             c.cmbGpo_CmdType->setCurrentIndex(3);
         },
         [](TConsole& c) { return c.btnGpo_Exec; },
         {"@RUN ?GPO:0"}},
        {"projector power all on",
         k71A,
         [](TConsole& c) { c.cmbPjPower_CmdType->setCurrentIndex(1); },
         [](TConsole& c) { return c.btnPjPower_Exec; },
         {"@RUN >PJP:0 1"}},
        {"projector 2 off",
         k71A,
         [](TConsole& c) { c.cmbPjPower_PortNum->setCurrentIndex(2); },
         [](TConsole& c) { return c.btnPjPower_Exec; },
         {"@RUN >PJP:2 0"}},
        {"projector power request",
         k72C,
         [](TConsole& c) { c.cmbPjPower_CmdType->setCurrentIndex(2); },
         [](TConsole& c) { return c.btnPjPower_Exec; },
         {"@RUN ?PJP:0"}},
        {"HDMI source 0 with blackout",
         k72B,
         [](TConsole& c) { Tick(c.chkHdmiOutput_Blackout); },
         [](TConsole& c) { return c.btnHdmiOutput_Exec; },
         {"@RUN >HOP:1 01"}},
        {"HDMI output 2 source 5",
         k71A,
         [](TConsole& c) {
             // The value is the source followed by the blackout digit. Source 5 without the tick
             // gives 50, and source 0 with the tick gives 01 in the case above.
             c.cmbHdmiOutput_PortNum->setCurrentIndex(1);
             c.cmbHdmiOutput_CmdType->setCurrentIndex(5);
         },
         [](TConsole& c) { return c.btnHdmiOutput_Exec; },
         {"@RUN >HOP:2 50"}},
        {"HDMI output 2 request",
         k71A,
         [](TConsole& c) {
             // Index 6 is the request. It carries the output number but no source or blackout
             // digit.
             c.cmbHdmiOutput_PortNum->setCurrentIndex(1);
             c.cmbHdmiOutput_CmdType->setCurrentIndex(6);
         },
         [](TConsole& c) { return c.btnHdmiOutput_Exec; },
         {"@RUN ?HOP:2"}},
        {"PiP standard",
         k72B,
         [](TConsole& c) {
             // Standard mode sends two frames. Index 1 is sub source 2, which with the tick gives
             // 21. The second value is the size in two digits and X and Y in four each: 30, 0100
             // and 0200 give 3001000200.
             c.cmbPiP_CmdType->setCurrentIndex(1);
             Tick(c.chkPiP_Enable);
             Type(c.spinPiP_Size, "30");
             Type(c.spinPiP_PositionX, "100");
             Type(c.spinPiP_PositionY, "200");
         },
         [](TConsole& c) { return c.btnPiP_Exec; },
         {"@RUN >PIP:1 21", "@RUN >PDS:1 3001000200"}},
        {"PiP split",
         k72B,
         [](TConsole& c) {
             // Split mode sends a single SSC frame in place of the two above. Index 2 of the
             // command list is sub source 3, and 12 comes from the division list. No idle run is
             // needed between the steps, because setCurrentIndex() also works on a list that is
             // still disabled.
             Tick(c.rdoPiP_DivisionMode);
             c.cmbPiP_CmdType->setCurrentIndex(2);
             c.cmbPiP_Division->setCurrentIndex(2);
         },
         [](TConsole& c) { return c.btnPiP_Exec; },
         {"@RUN >SSC:1 312"}},
        {"PiP request",
         k72C,
         [](TConsole& c) { c.cmbPiP_CmdType->setCurrentIndex(5); },
         [](TConsole& c) { return c.btnPiP_Exec; },
         {"@RUN ?PIP:1", "@RUN ?PDS:1", "@RUN ?SSC:1"}},
        {"audio output 2",
         k71A,
         [](TConsole& c) { c.cmbAudioOutput_CmdType->setCurrentIndex(2); },
         [](TConsole& c) { return c.btnAudioOutput_Exec; },
         {"@RUN >AOP 2"}},
        {"audio output request",
         k71A,
         [](TConsole& c) { c.cmbAudioOutput_CmdType->setCurrentIndex(3); },
         [](TConsole& c) { return c.btnAudioOutput_Exec; },
         {"@RUN ?AOP"}},
        {"input volumes, muted",
         k72B,
         [](TConsole& c) {
             // Each volume takes three digits and the mute digit comes last: 005, 010, 100, 000,
             // 007 and 1 give 0050101000000071. Zero, full and shorter numbers are mixed to check
             // the padding in each place.
             const char* volumes[] = {"5", "10", "100", "0", "7"};
             for (int i = 0; i < 5; ++i) {
                 Type(c.spinVol_InputSource[i], volumes[i]);
             }
             Tick(c.chkVol_InputSource_Mute);
         },
         [](TConsole& c) { return c.btnVol_InputSource_Exec; },
         {"@RUN >VLI 0050101000000071"}},
        {"input volume request",
         k72B,
         [](TConsole& c) { c.cmbVol_InputSource_CmdType->setCurrentIndex(1); },
         [](TConsole& c) { return c.btnVol_InputSource_Exec; },
         {"@RUN ?VLI"}},
        {"mic volume",
         k72C,
         [](TConsole& c) { Type(c.spinVol_Mic, "7"); },
         [](TConsole& c) { return c.btnVol_Mic_Exec; },
         {"@RUN >VLM 0070"}},
        {"mic volume full, muted",
         k72C,
         [](TConsole& c) {
             // Three digits and the mute digit: 100 with the tick gives 1001, where 7 without it
             // gives 0070.
             Type(c.spinVol_Mic, "100");
             Tick(c.chkVol_Mic_Mute);
         },
         [](TConsole& c) { return c.btnVol_Mic_Exec; },
         {"@RUN >VLM 1001"}},
        {"mic volume request",
         k72C,
         [](TConsole& c) { c.cmbVol_Mic_CmdType->setCurrentIndex(1); },
         [](TConsole& c) { return c.btnVol_Mic_Exec; },
         {"@RUN ?VLM"}},
        {"battery request",
         k71A,
         [](TConsole&) {},
         [](TConsole& c) { return c.btnBatteryLevel_Exec; },
         {"@CSL ?VLT"}},
    };
    return cases;
}

}  // namespace

void TestFormCmdTest::execFrames_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(ExecCases().size()); ++i) {
        QTest::newRow(ExecCases()[i].Name) << i;
    }
}

void TestFormCmdTest::execFrames() {
    QFETCH(int, index);
    const TExecCase& c = ExecCases()[index];
    // Started with /debug for the whole table, because the battery request is on a tab that is
    // hidden otherwise.
    QVERIFY(Start(c.Model, true));
    OpenPort();
    f_App->CmdTest->show();
    QPushButton* button = c.Button(*f_App->CmdTest);
    // The tab comes to the front before Set runs, so its idle rules have enabled the fields that
    // Set types into and ticks.
    ShowTabOf(button);
    c.Set(*f_App->CmdTest);
    // Drops whatever the device received before this point, so the comparison below sees just the
    // frames of the click.
    f_App->Sim.ClearReceived();
    Click(button);

    // The frames travel through the pseudo-terminal, so the check is repeated until they have
    // arrived. The whole list is compared: a missing frame or another order fails.
    QTRY_COMPARE(f_App->Sim.ReceivedFrames(), c.Frames);
    // Every frame in the console's own log pane while it shows.
    const QStringList log = LogTexts(f_App->CmdTest->memoLog());
    for (const QString& frame : c.Frames) {
        QVERIFY2(log.contains("送-> " + frame), qPrintable(log.join(u'\n')));
    }
    QVERIFY(f_App->Dialogs.Records().isEmpty());
}

// ---------------------------------------------------------------- spin fields

void TestFormCmdTest::spinFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("typed");  // else pasted
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("frame");  // what "実行" then sends

    const QStringList once{kVolumeMessage};
    // Too large a number is brought down to the limit without a message when typed. The frame is
    // the volume in three digits plus the mute digit, so 100 gives 1000.
    QTest::newRow("type 150") << "spinVol_Mic" << true << "150"
                              << "100" << QStringList() << "@RUN >VLM 1000";
    // The sign is dropped and the rest kept, with one message for the single edit.
    QTest::newRow("paste -5") << "spinVol_Mic" << false << "-5"
                              << "5" << once << "@RUN >VLM 0050";
    // The point is dropped and the digits close up: 2.5 becomes 25, not 2 or 3.
    QTest::newRow("paste 2.5") << "spinVol_Mic" << false << "2.5"
                               << "25" << once << "@RUN >VLM 0250";
    QTest::newRow("clear") << "spinVol_Mic" << false << ""
                           << "0" << QStringList() << "@RUN >VLM 0000";
    // With no digit in it the pasted text stays in the field as it is, but the command sends 0 for
    // it.
    QTest::newRow("paste abc") << "spinVol_Mic" << false << "abc"
                               << "abc" << once << "@RUN >VLM 0000";
    QTest::newRow("type a letter") << "spinVol_Mic" << true << "x"
                                   << "0" << QStringList() << "@RUN >VLM 0000";
    // Typed key by key, the same -5 raises the message twice where the paste raises it once. The
    // text ends as 5 both ways.
    QTest::newRow("type - then 5")
        << "spinVol_Mic" << true << "-5"
        << "5" << QStringList{kVolumeMessage, kVolumeMessage} << "@RUN >VLM 0050";
    // The third of five volumes changes, so 025 stands after two groups of 000 and before two
    // more, with the mute digit 0 at the end.
    QTest::newRow("input volume 3, paste 2.5") << "spinVol_InputSource_3" << false << "2.5"
                                               << "25" << once << "@RUN >VLI 0000000250000000";
    // This field has its own upper limit and so its own message. The value is 2 for one-shot plus
    // 005, and the untouched port list sends port 0.
    QTest::newRow("one-shot, paste -5")
        << "spinGpo_1ShotTimeMSec" << false << "-5"
        << "5" << QStringList{kOneShotMessage} << "@RUN >GPO:0 2005";
    QTest::newRow("one-shot, type 999") << "spinGpo_1ShotTimeMSec" << true << "999"
                                        << "999" << QStringList() << "@RUN >GPO:0 2999";
}

void TestFormCmdTest::spinFields() {
    QFETCH(QString, field);
    QFETCH(bool, typed);
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QStringList, messages);
    QFETCH(QString, frame);
    QVERIFY(Start(k72B));
    OpenPort();
    f_App->CmdTest->show();
    f_App->CmdTest->cmbGpo_CmdType->setCurrentIndex(2);  // one-shot, so its field is enabled
    // The fields are named by text because the table is built without a console. A name that
    // matches no control gives null.
    auto* spin = f_App->CmdTest->findChild<TSpinEdit*>(field);
    QVERIFY(spin != nullptr);
    // Also runs the idle rules, which enable the one-shot field after the choice above.
    ShowTabOf(spin);

    if (typed) {
        Type(spin, input);
    } else {
        Paste(spin, input);
    }
    // Text and messages are compared before the command is sent, so they are the result of the
    // edit alone.
    QCOMPARE(spin->Edit()->text(), text);
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error), messages);
    for (const TDialogRecord& record : f_App->Dialogs.Records()) {
        QCOMPARE(record.Caption, QStringLiteral("エラー"));
    }

    f_App->Sim.ClearReceived();
    // The letter after "spinVol_" is enough to tell the microphone field from the input fields,
    // and decides which button sends the field's value.
    QPushButton* exec = field.startsWith("spinGpo")     ? f_App->CmdTest->btnGpo_Exec
                        : field.startsWith("spinVol_M") ? f_App->CmdTest->btnVol_Mic_Exec
                                                        : f_App->CmdTest->btnVol_InputSource_Exec;
    Click(exec);
    QTRY_COMPARE(f_App->Sim.ReceivedFrames(), QStringList{frame});
}

void TestFormCmdTest::spinFieldSteps() {
    QVERIFY(Start(k72B));
    f_App->CmdTest->show();
    TSpinEdit* spin = f_App->CmdTest->spinVol_Mic;
    ShowTabOf(spin);
    Type(spin, "99");
    // One step from 99 reaches the limit of 100, and the second must leave it there.
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->Edit()->text(), QStringLiteral("100"));
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->Edit()->text(), QStringLiteral("100"));
    QTest::keyClick(spin, Qt::Key_Down);
    // Return must not change the text: the 99 from the step down stays.
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(spin->Edit()->text(), QStringLiteral("99"));
    // A text that is no number steps from the minimum.
    Paste(spin, "abc");
    // The minimum is 0, so one step up from "abc" gives 1. The single message checked below comes
    // from the paste; the step adds none.
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->Edit()->text(), QStringLiteral("1"));
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error), QStringList{kVolumeMessage});
}

void TestFormCmdTest::pipFieldsArePutRight_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QStringList>("frames");
    // The three fields are brought to 20, 1920 and 0, which written in two, four and four digits
    // give 2019200000.
    QTest::newRow("set") << 0 << QStringList{"@RUN >PIP:1 10", "@RUN >PDS:1 2019200000"};
    // The request carries none of the field values, yet the fields are put right all the same.
    QTest::newRow("status request")
        << 5 << QStringList{"@RUN ?PIP:1", "@RUN ?PDS:1", "@RUN ?SSC:1"};
}

void TestFormCmdTest::pipFieldsArePutRight() {
    QFETCH(int, command);
    QFETCH(QStringList, frames);
    QVERIFY(Start(k72B));
    OpenPort();
    f_App->CmdTest->show();
    ShowTabOf(f_App->CmdTest->btnPiP_Exec);
    // One value below its range, one above and one empty, so both limits and the missing number
    // are covered: 5 becomes 20, 2500 becomes 1920 and the empty text becomes 0.
    Paste(f_App->CmdTest->spinPiP_Size, "5");
    Paste(f_App->CmdTest->spinPiP_PositionX, "2500");
    Paste(f_App->CmdTest->spinPiP_PositionY, "");
    // Not checked while typed.
    QCOMPARE(f_App->CmdTest->spinPiP_PositionY->Edit()->text(), QString());
    f_App->CmdTest->cmbPiP_CmdType->setCurrentIndex(command);
    f_App->Sim.ClearReceived();
    Click(f_App->CmdTest->btnPiP_Exec);

    // Compared without waiting, because the fields must be right by the time the click returns.
    // Unlike the volume fields, these are corrected without a message.
    QCOMPARE(f_App->CmdTest->spinPiP_Size->Edit()->text(), QStringLiteral("20"));
    QCOMPARE(f_App->CmdTest->spinPiP_PositionX->Edit()->text(), QStringLiteral("1920"));
    QCOMPARE(f_App->CmdTest->spinPiP_PositionY->Edit()->text(), QStringLiteral("0"));
    QVERIFY(f_App->Dialogs.Records().isEmpty());
    QTRY_COMPARE(f_App->Sim.ReceivedFrames(), frames);
}

// ---------------------------------------------------------------- idle rules

namespace {

// One set of choices and the control states that must follow. Tab is the page in front while the
// rules run, which decides what rules apply.
struct TIdleCase {
    const char* Name;
    QString Model;
    int Tab;
    std::function<void(TConsole&)> Set;
    // "name=1" enabled, "name=0" disabled; "name.checked=", "name.count=".
    QStringList Expected;
};

// Kept for the whole run like ExecCases(), and for the same reason: the data rows carry only an
// index into it.
const std::vector<TIdleCase>& IdleCases() {
    static const std::vector<TIdleCase> cases{
        {"contact output request",
         k71A,
         0,
         [](TConsole& c) { c.cmbGpo_CmdType->setCurrentIndex(3); },
         {"cmbGpo_PortNum=0", "spinGpo_1ShotTimeMSec=0"}},
        {"contact output one-shot",
         k71A,
         0,
         [](TConsole& c) { c.cmbGpo_CmdType->setCurrentIndex(2); },
         {"cmbGpo_PortNum=1", "spinGpo_1ShotTimeMSec=1"}},
        {"system power off",
         k71A,
         0,
         [](TConsole& c) { c.cmbPower_CmdType->setCurrentIndex(0); },
         {"chkDsw_1=0", "chkDsw_8=0"}},
        {"system power on",
         k71A,
         0,
         [](TConsole& c) { c.cmbPower_CmdType->setCurrentIndex(1); },
         {"chkDsw_1=1", "chkDsw_8=1"}},
        {"projector power request",
         k72B,
         0,
         [](TConsole& c) { c.cmbPjPower_CmdType->setCurrentIndex(2); },
         {"cmbPjPower_PortNum=0"}},
        {"71A has no picture-in-picture",
         k71A,
         1,
         [](TConsole&) {},
         {"grpCmdTest_PiP=0", "cmbPiP_CmdType.count=0", "btnPiP_Exec=0",
          "chkHdmiOutput_Blackout=1"}},
        {"72B standard mode",
         k72B,
         1,
         [](TConsole&) {},
         {"chkPiP_Enable=1", "spinPiP_Size=1", "spinPiP_PositionY=1", "cmbPiP_Division=0",
          "grpPiP_DivisionMode=1", "rdoPiP_DivisionMode=1"}},
        {"72B split mode",
         k72B,
         1,
         [](TConsole& c) { Tick(c.rdoPiP_DivisionMode); },
         {"chkPiP_Enable=0", "spinPiP_Size=0", "cmbPiP_Division=1",
          "rdoPiP_StandardMode.checked=0"}},
        {"72B request",
         k72B,
         1,
         [](TConsole& c) { c.cmbPiP_CmdType->setCurrentIndex(5); },
         {"chkPiP_Enable=0", "cmbPiP_Division=0", "btnPiP_Exec=1"}},
        {"72C keeps standard mode",
         k72C,
         1,
         [](TConsole& c) { c.rdoPiP_DivisionMode->setChecked(true); },
         {"rdoPiP_StandardMode.checked=1", "rdoPiP_DivisionMode.checked=0", "rdoPiP_DivisionMode=0",
          "cmbPiP_Division=0", "chkPiP_Enable=1"}},
        {"72C request",
         k72C,
         1,
         [](TConsole& c) { c.cmbPiP_CmdType->setCurrentIndex(5); },
         {"chkPiP_Enable=0", "spinPiP_PositionX=0"}},
        {"requests on the second tab",
         k72B,
         1,
         [](TConsole& c) {
             // Three command lists are set to their request entry at once. Each disables only the
             // value controls of its own command, so one idle run is enough to check all of them.
             c.cmbHdmiOutput_CmdType->setCurrentIndex(6);
             c.cmbVol_InputSource_CmdType->setCurrentIndex(1);
             c.cmbVol_Mic_CmdType->setCurrentIndex(1);
         },
         {"chkHdmiOutput_Blackout=0", "spinVol_InputSource_1=0", "spinVol_InputSource_5=0",
          "chkVol_InputSource_Mute=0", "spinVol_Mic=0", "chkVol_Mic_Mute=0"}},
        {"another tab's rules wait",
         k72B,
         0,
         [](TConsole& c) { c.cmbHdmiOutput_CmdType->setCurrentIndex(6); },
         {"chkHdmiOutput_Blackout=1"}},
        {"nothing while hidden",
         k72B,
         0,
         [](TConsole& c) {
             // The console is hidden after the choice but before the test's second idle run. That
             // run must do nothing, so the port list keeps the enabled state from the first one.
             c.cmbGpo_CmdType->setCurrentIndex(3);
             c.hide();
         },
         {"cmbGpo_PortNum=1"}},
    };
    return cases;
}

}  // namespace

void TestFormCmdTest::idleRules_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(IdleCases().size()); ++i) {
        QTest::newRow(IdleCases()[i].Name) << i;
    }
}

void TestFormCmdTest::idleRules() {
    QFETCH(int, index);
    const TIdleCase& c = IdleCases()[index];
    QVERIFY(Start(c.Model));
    OpenPort();
    f_App->CmdTest->show();
    f_App->CmdTest->pcCmdTest->setCurrentIndex(c.Tab);
    // Gives the tab its starting state with the controls untouched. The run after Set then shows
    // what the choice changed, or that it changed nothing.
    f_App->CmdTest->ApplicationEvents1Idle();
    c.Set(*f_App->CmdTest);
    f_App->CmdTest->ApplicationEvents1Idle();

    for (const QString& expected : c.Expected) {
        // For "cmbPiP_CmdType.count=0" the name is "cmbPiP_CmdType.count", the value 0 and the
        // control "cmbPiP_CmdType". Without a dot, name and control are the same.
        const QString name = expected.section(u'=', 0, 0);
        const int value = expected.section(u'=', 1).toInt();
        const QString control = name.section(u'.', 0, 0);
        auto* widget = f_App->CmdTest->findChild<QWidget*>(control);
        QVERIFY2(widget != nullptr, qPrintable(control));
        // isEnabled() also tells of a disabled parent, so a control counts as disabled when only
        // its group box is.
        int actual = widget->isEnabled() ? 1 : 0;
        if (name.endsWith(".checked")) {
            // The suffix decides the cast: ".checked" belongs to check boxes and radio buttons,
            // ".count" to combo boxes. On another control the cast would give null.
            actual = qobject_cast<QAbstractButton*>(widget)->isChecked() ? 1 : 0;
        } else if (name.endsWith(".count")) {
            actual = qobject_cast<QComboBox*>(widget)->count();
        }
        QVERIFY2(actual == value, qPrintable(QStringLiteral("%1 is %2").arg(name).arg(actual)));
    }
}

// ---------------------------------------------------------------- status texts

void TestFormCmdTest::statusTexts_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("device");  // "op=value" for the simulator; "VLT=n" battery
    QTest::addColumn<QStringList>("texts");   // every row in display order

    // PDS splits into 30, 1234 and 0567, and VLI into five groups of three digits plus the mute
    // digit. In the contact answer 10N0N1 the fourth and sixth places carry 0 and 1 but are shown
    // as N. The audio row stays at 0 although the test tries to request it, because that button is
    // disabled on this model.
    QTest::newRow("72B") << k72B << QStringList{"GPO:0=10N0N1",
                                                "PJP:0=10",
                                                "HOP:1=31",
                                                "PIP:1=21",
                                                "PDS:1=3012340567",
                                                "SSC:1=212",
                                                "VLI=0100200300400501",
                                                "VLM=0071",
                                                "VLT=42"}
                         << QStringList{"通常動作中",
                                        "システム電源ON",
                                        "1,0,N,N,N,N",
                                        "通常動作中",
                                        "3（ブラックアウト＝ON）",
                                        "2",
                                        "分割モード",
                                        "表示オン",
                                        "2分割表示：サブソース左側",
                                        "30%",
                                        "1234px",
                                        "567px",
                                        "0",  // no audio request on this model
                                        "10,20,30,40,50（ミュート＝ON）",
                                        "7（ミュート＝ON）",
                                        "42"};
    // Values not listed here, such as the contacts and both volumes, are the simulator's own
    // starting values. SSC with N0 after the sub source means no split, which shows as normal
    // mode; PDS splits into 25, 1920 and 1080.
    QTest::newRow("72C") << k72C << QStringList{"PWR=0",    "PJP:0=00",         "HOP:1=00",
                                                "PIP:1=40", "PDS:1=2519201080", "SSC:1=4N0",
                                                "VLT=100"}
                         << QStringList{"通常動作中",
                                        "システム電源OFF",
                                        "0,0,0,N,0,N",
                                        "電源OFF/スタンバイ",
                                        "0（ブラックアウト＝OFF）",
                                        "4",
                                        "通常モード",
                                        "表示オフ",
                                        "分割表示なし",
                                        "25%",
                                        "1920px",
                                        "1080px",
                                        "0",
                                        "50,50,50,50,50（ミュート＝OFF）",
                                        "50（ミュート＝OFF）",
                                        "100"};
    // Two projectors and two outputs have separate rows. PJP:0=10 gives projector 1 on and
    // projector 2 off from a single answer, while the outputs are answered one by one.
    QTest::newRow("71A")
        << k71A << QStringList{"PJP:0=10", "HOP:1=31", "HOP:2=50", "AOP=2", "VLI=1001000000000000",
                               "VLM=1001", "VLT=75"}
        << QStringList{"通常動作中",
                       "システム電源ON",
                       "0,0,0,N,0,N",
                       "通常動作中",
                       "電源OFF/スタンバイ",
                       "3（ブラックアウト＝ON）",
                       "5（ブラックアウト＝OFF）",
                       "2",
                       "100,100,0,0,0（ミュート＝OFF）",
                       "100（ミュート＝ON）",
                       "75"};
}

void TestFormCmdTest::statusTexts() {
    QFETCH(QString, model);
    QFETCH(QStringList, device);
    QFETCH(QStringList, texts);
    for (const QString& setting : device) {
        const QString op = setting.section(u'=', 0, 0);
        const QString value = setting.section(u'=', 1);
        // The battery level has a setter of its own because it is asked for with @CSL and not with
        // @RUN like the others.
        if (op == "VLT") {
            f_App->Sim.SetBatteryLevel(value.toInt());
        } else {
            f_App->Sim.SetRunValue(op, value);
        }
    }
    QVERIFY(Start(model, true));
    OpenPort();
    f_App->CmdTest->show();

    // Every status request the console offers, as the operator sends them.
    TConsole& c = *f_App->CmdTest;
    const auto request = [this](QComboBox* a_List, QPushButton* a_Exec) {
        // Relies on the status request being the last entry of a command list. For an empty list
        // this sets -1, which means no choice; that happens with the 71A's picture-in-picture
        // list, whose button is disabled anyway.
        a_List->setCurrentIndex(a_List->count() - 1);
        Click(a_Exec);
    };
    request(c.cmbMode_CmdType, c.btnMode_Exec);
    request(c.cmbPower_CmdType, c.btnPower_Exec);
    request(c.cmbGpo_CmdType, c.btnGpo_Exec);
    request(c.cmbPjPower_CmdType, c.btnPjPower_Exec);
    // An HDMI request names a single output, so it is sent once for each. The projector and
    // contact requests ask for port 0 and bring back all ports in one answer.
    for (int output = 0; output < c.cmbHdmiOutput_PortNum->count(); ++output) {
        c.cmbHdmiOutput_PortNum->setCurrentIndex(output);
        request(c.cmbHdmiOutput_CmdType, c.btnHdmiOutput_Exec);
    }
    request(c.cmbPiP_CmdType, c.btnPiP_Exec);
    request(c.cmbAudioOutput_CmdType, c.btnAudioOutput_Exec);
    request(c.cmbVol_InputSource_CmdType, c.btnVol_InputSource_Exec);
    request(c.cmbVol_Mic_CmdType, c.btnVol_Mic_Exec);
    request(c.cmbBatteryLevel_CmdType, c.btnBatteryLevel_Exec);

    // The requests go out without waiting for answers in between, so the list matches only after
    // the last answer has come in and been shown.
    QTRY_COMPARE(ValueTexts(c.lvHardwareStatus), texts);
}

void TestFormCmdTest::chattyAnswersRefreshInBatches() {
    QVERIFY(Start(k72B));
    OpenPort();
    f_App->CmdTest->show();
    int refreshes = 0;  // changes of the power row's text
    QString power = RowText(*f_App->CmdTest, 1);
    // The model reports changes of other rows too, so the text is compared with the last one seen
    // and only a real change of the power row is counted.
    connect(f_App->CmdTest->lvHardwareStatus->model(), &QAbstractItemModel::dataChanged, this, [&] {
        if (RowText(*f_App->CmdTest, 1) != power) {
            power = RowText(*f_App->CmdTest, 1);
            ++refreshes;
        }
    });
    // A device reporting its power state all the time, one answer at a time.
    constexpr int kAnswers = 60;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kAnswers; ++i) {
        // The values alternate between 0 and 1, so a refresh after each answer would change the
        // text each time and be counted.
        f_App->Sim.SendUnsolicited(QStringLiteral("@RUN =PWR %1").arg(i % 2));
        // Runs the event loop between two answers, so that they arrive one by one and not as a
        // single block.
        QTest::qWait(3);
    }
    f_App->Sim.SendUnsolicited(QStringLiteral("@RUN =PWR 1"));
    // First waits until the last answer has reached the status object; the list may follow later.
    QTRY_COMPARE(f_App->Form->HardwareStatus().PowerStat(), psPowerOn);
    // The list ends with the last answer, refreshed at most every
    // kStatusRefreshMSec (and once at the start), not once per answer.
    QTRY_COMPARE(RowText(*f_App->CmdTest, 1), QStringLiteral("システム電源ON"));
    // If three and a half intervals pass, the division gives 3 and the bound is 5: three regular
    // refreshes, the one at the start and one for the part interval. On a slow machine this bound
    // may grow past the number of answers, so the count must also stay below kAnswers.
    const qint64 most = clock.elapsed() / TConsole::kStatusRefreshMSec + 2;
    QVERIFY2(refreshes <= most && refreshes < kAnswers,
             qPrintable(QStringLiteral("%1 refreshes, at most %2").arg(refreshes).arg(most)));
}

void TestFormCmdTest::noRefreshWhileHidden() {
    QVERIFY(Start(k72B));
    OpenPort();
    f_App->CmdTest->show();
    // Fills the row with "ON" first, so that a list left alone can later be told from one that was
    // never filled.
    f_App->CmdTest->cmbPower_CmdType->setCurrentIndex(2);
    Click(f_App->CmdTest->btnPower_Exec);
    QTRY_COMPARE(RowText(*f_App->CmdTest, 1), QStringLiteral("システム電源ON"));

    // Closed: the answer reaches the status object, not the list.
    f_App->CmdTest->hide();
    f_App->Sim.SetRunValue("PWR", "0");
    // Sent through the link, because the hidden console cannot be clicked.
    f_App->Link->SendCmd_ForRun_RequestSysPowerStat();
    // Waits until the new state has really arrived. Without this the unchanged text below would
    // prove nothing.
    QTRY_COMPARE(f_App->Form->HardwareStatus().PowerStat(), psStandby);
    QCOMPARE(RowText(*f_App->CmdTest, 1), QStringLiteral("システム電源ON"));

    // Opening again shows the last texts until the next answer.
    f_App->CmdTest->show();
    QCOMPARE(RowText(*f_App->CmdTest, 1), QStringLiteral("システム電源ON"));
    // The mode request brings the power row up to date as well: a refresh writes the whole list
    // from the status object, not just the row of the answer.
    Click(f_App->CmdTest->btnMode_Exec);
    QTRY_COMPARE(RowText(*f_App->CmdTest, 1), QStringLiteral("システム電源OFF"));
    QCOMPARE(RowText(*f_App->CmdTest, 0), QStringLiteral("通常動作中"));
}

void TestFormCmdTest::refreshFromAnotherThread() {
    QVERIFY(Start(k72B, true));
    f_App->CmdTest->show();
    // The port stays closed and the status objects are filled by hand, so no device answer can
    // start a refresh and the worker's call alone must do it.
    f_App->Form->HardwareStatus().SetPowerStat(psPowerOn);
    f_App->Form->CslBoxStatus().SetBatteryLevel(9);
    QString seen;
    QThread* worker = QThread::create([this, &seen] {
        f_App->CmdTest->DoProcess_UpdateGui_lvHardwareStatus_RunningStatus();
        // Done by the time the call returns.
        seen = RowText(*f_App->CmdTest, 1);
    });
    worker->start();
    // Keeps the event loop of the main thread running while the worker waits for its refresh.
    // Blocking here until the thread ends could leave both waiting for each other.
    QTRY_VERIFY(worker->isFinished());
    delete worker;
    // Read after the worker has finished, so the text needs no lock.
    QCOMPARE(seen, QStringLiteral("システム電源ON"));
    QCOMPARE(RowText(*f_App->CmdTest, 17), QStringLiteral("9"));
}

void TestFormCmdTest::reopeningKeepsTheControls() {
    // On the 71A the audio button follows the port, so its check at the end means something.
    QVERIFY(Start(k71A));
    OpenPort();
    f_App->CmdTest->show();
    TConsole& c = *f_App->CmdTest;
    c.cmbGpo_CmdType->setCurrentIndex(2);
    c.cmbPower_CmdType->setCurrentIndex(1);
    // Enables the time field and the DSW boxes for the choices just made; without it they would
    // ignore the typing and the tick.
    c.ApplicationEvents1Idle();
    Type(c.spinGpo_1ShotTimeMSec, "250");
    Tick(c.chkDsw[2]);
    // Leaves the second tab in front, so that the return to the first one on showing can be seen.
    ShowTabOf(c.spinVol_Mic);
    Type(c.spinVol_Mic, "42");
    c.hide();
    // The port state is looked at again on showing.
    f_App->Form->btnComPort_CloseClick();
    c.show();

    QCOMPARE(c.pcCmdTest->currentIndex(), 0);
    QCOMPARE(c.cmbGpo_CmdType->currentIndex(), 2);
    QCOMPARE(c.spinGpo_1ShotTimeMSec->Edit()->text(), QStringLiteral("250"));
    QVERIFY(c.chkDsw[2]->isChecked());
    QCOMPARE(c.spinVol_Mic->Edit()->text(), QStringLiteral("42"));
    // Both buttons were enabled while the port was open. They are disabled now because show()
    // looked at the closed port.
    QVERIFY(!c.btnMode_Exec->isEnabled());
    QVERIFY(!c.btnAudioOutput_Exec->isEnabled());
}

void TestFormCmdTest::modelFromTheSettingsFile() {
    QVERIFY(Start(k72C));
    // Created after the main window, the console finds the same file.
    const TConsole fromProgramFile(false);
    // The model is settled in the constructor: neither console here is ever shown.
    QCOMPARE(fromProgramFile.Model(), k72C);
    QCOMPARE(fromProgramFile.windowTitle(), QStringLiteral("コマンドテスト（→対象機器）"));
    // No file: the default model.
    const TConsole noFile(false, nullptr, f_App->Dir.filePath("missing.ini"));
    QCOMPARE(noFile.Model(), k71A);
}

void TestFormCmdTest::powerWarningInTwoLines() {
    // Its two lines stay two where the console's font is missing and a wider
    // one stands in (here "Meiryo UI" is no font of the system).
    QVERIFY(Start(QStringLiteral("KTR-PV72B")));
    TFormCmdTest_ForHardware& console = *f_App->CmdTest;
    console.show();
    // Waits for the window to be laid out, since the widths and positions below are final only
    // then.
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    QGroupBox* group = console.grpCmdTest_PWR;
    QList<QLabel*> warning;
    for (QLabel* label : group->findChildren<QLabel*>()) {
        // The two labels are found by how their texts begin. The count is checked after the loop,
        // because with changed texts the list would be empty and the width checks would pass
        // without looking at anything.
        if (label->text().startsWith(QStringLiteral("※")) ||
            label->text().startsWith(QStringLiteral("電源OFF"))) {
            warning << label;
        }
    }
    QCOMPARE(warning.size(), 2);
    for (const QLabel* label : std::as_const(warning)) {
        // Measured with the label's own font, so a substituted font is taken into account. A text
        // exactly as wide as the label still fits.
        const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
        QVERIFY2(needed <= label->contentsRect().width(),
                 qPrintable(QStringLiteral("%1: %2 px in %3")
                                .arg(label->text())
                                .arg(needed)
                                .arg(label->contentsRect().width())));
        // geometry() is in the coordinates of the label's parent, so this comparison takes the
        // labels to be direct children of the group box.
        QVERIFY(group->contentsRect().contains(label->geometry()));
        // Shows that the text has not wrapped: with a line spacing of 15 px the label must stay
        // under 30 px.
        QVERIFY(label->height() < 2 * label->fontMetrics().lineSpacing());
    }
    // The status list beside it keeps both its columns in sight.
    QTreeWidget* list = console.lvHardwareStatus;
    // The viewport leaves out the frame and the scroll bar, so a sum within its width means both
    // columns can be read without scrolling sideways.
    QVERIFY(list->columnWidth(0) + list->columnWidth(1) <= list->viewport()->width());
}

// Supplies main() with an application object and runs the private slots as tests. The .moc include
// after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestFormCmdTest)
#include "tst_formcmdtest.moc"
