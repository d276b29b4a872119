// The windows as a keyboard user meets them: real key events on the focused
// control, offscreen on a 1920 x 1080 screen; where the windows appear, and
// labels that fit.
#include "CL_cls_PjSettings.h"
#include "WidgetDialogs.h"
#include "form_CmdEdit.h"
#include "form_PjProbe.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <vector>

#include "ProgramUnderTest.h"
#include "TestFiles.h"

namespace {

// Names the window a data row is about; Open shows it and Controls lists its widgets. A new value
// needs a case in both, and in Open a way to build or find the window.
enum class TWin { Main, PjSettings, CmdEdit, Console, PjProbe };

// Shares the result column with QDialog's own codes, Rejected (0) and Accepted (1), so it must
// stay different from both. keys() then checks that the window is still visible instead of reading
// a dialog result.
constexpr int kStaysOpen = -1;

// Two entries, in this order: tests select U2 by index 1 and expect an added entry at index 2,
// with 3 in all. Neither has a status request, which the probe rows rely on. Changing the entries
// means going through those numbers.
const QByteArray kIni =
    "[PJ_01]\r\nID=1\r\nName=Sony\r\nType=0\r\nCmd_PowerOn=A9,17\r\n"
    "[PJ_02]\r\nID=2\r\nName=U2\r\nType=1\r\nBaudrate=9600\r\nCmd_PowerOn=50,4F,4E,**,**\r\n";

}  // namespace

// Lets TWin travel through QTest's data columns, which hold their values as QVariant. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TWin)

class TestWindowKeys : public QObject {
    Q_OBJECT
  private slots:
    // QTest calls init before and cleanup after each test function, and once for each row where a
    // function has a _data partner. No row sees the windows of the one before.
    void init();
    void cleanup();
    void startsInThePortList();
    void keys_data();
    void keys();
    void tabLeavesTheCommandListAndReachesOk();
    void altAndF10OpenTheMenus_data();
    void altAndF10OpenTheMenus();
    void enterInTheNameBoxConfirms_data();
    void enterInTheNameBoxConfirms();
    void undoInTheAfterBox();
    void windowsCentred_data();
    void windowsCentred();
    void labelsFit();
    void addPromptShowsItsTitle();
    void settingsRowsDoNotOverlap_data();
    void settingsRowsDoNotOverlap();
    void probeTableTextsFit();
    void changeHandsTheFocusToTheWrite();

  private:
    // Shows the window as the user has it, active, and returns it.
    QWidget* Open(TWin a_Win);
    // Its controls by name.
    QHash<QString, QWidget*> Controls(TWin a_Win) const;
    // Gives the control the focus and checks that it got it. A failed check returns from Focus
    // alone, not from the test that called it; a caller that must not go on asks
    // QTest::currentTestFailed(), as keys() does.
    void Focus(QWidget* a_Window, QWidget* a_Control);

    // Owns the program, its dialogs and the port device. The two windows below are built with the
    // settings dialog as parent and with references into this object, so they have to be destroyed
    // before it.
    std::unique_ptr<TProgramUnderTest> f_App;
    // Filled by Open for TWin::CmdEdit only, and null in the other tests.
    std::unique_ptr<TFormCmdEdit> f_CmdEdit;
    // Filled by Open for TWin::PjProbe only. Like f_CmdEdit it must exist before Controls is asked
    // for its window, since Controls dereferences it.
    std::unique_ptr<TFormPjProbe> f_Probe;
};

void TestWindowKeys::init() {
    f_App = std::make_unique<TProgramUnderTest>();
    QVERIFY2(f_App->OpenDevice(), qPrintable(f_App->Pty.ErrorString()));
    // Written before Start, so that the program begins with these two entries.
    WriteAll(f_App->IniPath(), kIni);
    QVERIFY(f_App->Start());
}

// Keys typed at the start choose the port, in any style: "COM5" typed into
// the window picks that port, whatever control the style would focus first.
void TestWindowKeys::startsInThePortList() {
    // Set before the window is shown, because the first focus is settled as the window comes up.
    QApplication::setStyle(QStringLiteral("Windows"));
    f_App->Form->show();
    QVERIFY(QTest::qWaitForWindowActive(f_App->Form.get()));
    QCOMPARE(QApplication::focusWidget(), f_App->Form->cmbComPortList);
    // A style holds for the whole application, so without this the tests that follow, some of
    // which measure texts and margins, would run in the style set above.
    QApplication::setStyle(QStringLiteral("Fusion"));
}

// The windows built by Open go first, as they refer to objects of f_App. The pointers are tested
// because cleanup also runs after an init that failed part way.
void TestWindowKeys::cleanup() {
    f_CmdEdit.reset();
    f_Probe.reset();
    if (f_App && f_App->PjSettings && f_App->PjSettings->isVisible()) {
        // Ends an opening that the test left unfinished, so that the program is not torn down with
        // its settings dialog still on the screen.
        f_App->PjSettings->reject();
    }
    f_App.reset();
}

// Prepares the window, shows it, waits until it is active and, for the main window and the
// settings dialog, runs the idle handler once. Returns null when the preparation or the activation
// fails, so callers test the result before they use any control.
QWidget* TestWindowKeys::Open(TWin a_Win) {
    QWidget* window = nullptr;
    switch (a_Win) {
        case TWin::Main:
            window = f_App->Form.get();
            break;
        case TWin::PjSettings: {
            TFormPjSettings* dialog = f_App->PjSettings.get();
            // Has to come before the selections below: it prepares the dialog for this opening,
            // and when it refuses there is nothing to show.
            if (!dialog->Init_BeforeFormShow(nullptr, 0)) {
                return nullptr;
            }
            dialog->cmbPjSettingsList->setCurrentIndex(1);  // U2, a user entry
            // Gives the command buttons a row to work on. keys() focuses btnCmdEdit and
            // btnCmdTest, and Focus insists that a control is enabled.
            dialog->lvCmdList->selectRow(0);
            window = dialog;
            break;
        }
        case TWin::CmdEdit:
            f_CmdEdit = std::make_unique<TFormCmdEdit>(f_App->Dialogs, f_App->PjSettings.get());
            // The "50" is the text that undoInTheAfterBox must get back to, and keys() replaces it
            // with "50,0D" to have a change that OK can take.
            f_CmdEdit->Init(QStringLiteral("状態要求"), QStringLiteral("50"));
            window = f_CmdEdit.get();
            break;
        case TWin::Console:
            // With the link open, so that "実行" can be pressed.
            f_App->Form->btnComPort_OpenClick();
            window = f_App->CmdTest.get();
            break;
        case TWin::PjProbe:
            // Over the settings dialog, on its working list: Sony and U2,
            // neither with a status request, so "開始" sends nothing.
            if (!f_App->PjSettings->Init_BeforeFormShow(nullptr, 0)) {
                return nullptr;
            }
            // Built after Init_BeforeFormShow, since it is handed the list that the settings
            // dialog's editor holds for this opening. The settings dialog itself stays hidden here
            // and serves only as parent and source.
            f_Probe = std::make_unique<TFormPjProbe>(
                f_App->Dialogs, *f_App->IF_Pj, f_App->Form->ComPortNum(),
                f_App->PjSettings->Editor().PjSettingsList(), QStringList{"RS-232C-1"}, 0,
                f_App->PjSettings.get());
            window = f_Probe.get();
            break;
    }
    window->show();
    window->activateWindow();
    // Without an active window QApplication::focusWidget() is null, and the tests send their keys
    // to exactly that widget.
    if (!QTest::qWaitForWindowActive(window)) {
        return nullptr;
    }
    // The idle handler brings the enabled state of the buttons up to date. It is called by hand so
    // that the state is settled before the first key, without depending on when the event loop
    // next falls idle.
    if (a_Win == TWin::PjSettings) {
        f_App->PjSettings->ApplicationEvents1Idle();
    } else if (a_Win == TWin::Main) {
        f_App->Form->ApplicationEvents1Idle();
    }
    return window;
}

// Data rows name their controls as text because QTest builds the rows before init, when no window
// exists yet. The names are looked up here, after Open. A row that uses a further control needs an
// entry in this table first.
QHash<QString, QWidget*> TestWindowKeys::Controls(TWin a_Win) const {
    switch (a_Win) {
        case TWin::PjSettings: {
            const TFormPjSettings* d = f_App->PjSettings.get();
            return {{"btnAdd", d->btnAdd},
                    {"btnDel", d->btnDel},
                    {"btnPjSettingNameEdit", d->btnPjSettingNameEdit},
                    {"btnCmdEdit", d->btnCmdEdit},
                    {"btnCmdTest", d->btnCmdTest},
                    {"btnProbe", d->btnProbe},
                    {"btnOk", d->btnOk},
                    {"btnCancel", d->btnCancel},
                    {"cmbPjSettingsList", d->cmbPjSettingsList},
                    {"cmbBaudrate", d->cmbBaudrate},
                    {"edtCmdResponseCheckInterval", d->edtCmdResponseCheckInterval},
                    {"lvCmdList", d->lvCmdList},
                    {"memoLog", d->memoLog()}};
        }
        case TWin::CmdEdit:
            return {{"memoCmdStr_AfterModify", f_CmdEdit->memoCmdStr_AfterModify},
                    {"btnInsertWildCard", f_CmdEdit->btnInsertWildCard},
                    {"btnOk", f_CmdEdit->btnOk},
                    {"btnCancel", f_CmdEdit->btnCancel}};
        case TWin::Console: {
            const TFormCmdTest_ForHardware* c = f_App->CmdTest.get();
            return {{"cmbMode_CmdType", c->cmbMode_CmdType},
                    {"btnMode_Exec", c->btnMode_Exec},
                    {"spinGpo_1ShotTimeMSec", c->spinGpo_1ShotTimeMSec},
                    {"memoLog", c->memoLog()}};
        }
        case TWin::PjProbe:
            return {{"btnStart", f_Probe->btnStart},
                    {"btnCancel", f_Probe->btnCancel},
                    {"lvProbeResult", f_Probe->lvProbeResult}};
        case TWin::Main: {
            const TFormMain* m = f_App->Form.get();
            return {{"cmbComPortList", m->cmbComPortList},
                    {"btnComPort_Open", m->btnComPort_Open},
                    {"cmbPjSettingsList", m->cmbPjSettingsList}};
        }
    }
    // Not reached for the five values of TWin; it gives the function a result on every path.
    return {};
}

void TestWindowKeys::Focus(QWidget* a_Window, QWidget* a_Control) {
    // A disabled widget takes no focus in Qt, so this tells a wrong enabled state apart from a
    // focus that went elsewhere.
    QVERIFY(a_Control->isEnabled());
    a_Control->setFocus(Qt::OtherFocusReason);
    QVERIFY(a_Control->hasFocus());
    QCOMPARE(QApplication::activeWindow(), a_Window);
}

// Each row is one key on one control. For example "settings: Enter on the command list" focuses
// lvCmdList, sends Return, and expects exactly one click, on btnCancel, and a dialog closed with
// Rejected. An empty "pressed" means that no button of the window may be clicked.
void TestWindowKeys::keys_data() {
    QTest::addColumn<TWin>("win");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed");  // the one button that must be clicked
    QTest::addColumn<int>("result");       // the dialog's result, or kStaysOpen
    QTest::addColumn<bool>("nestedDialog");

    const auto ps = TWin::PjSettings;
    const int enter = Qt::Key_Return;
    const int escape = Qt::Key_Escape;
    const int rejected = QDialog::Rejected;
    const int accepted = QDialog::Accepted;
    // Enter on a focused button presses that one button.
    for (const char* button : {"btnAdd", "btnDel", "btnPjSettingNameEdit", "btnCmdTest"}) {
        // The row name is put together from the button name, as in "settings: Enter on btnAdd".
        // The last column is false for all four: none of them is expected to bring up a dialog
        // that has to be closed.
        QTest::addRow("settings: Enter on %s", button)
            << ps << button << enter << button << kStaysOpen << false;
    }
    // The last column is true, so keys() prepares to close the nested dialog before it sends the
    // key. Only TFormCmdEdit and TFormPjProbe are recognised there; a row for another dialog needs
    // the check in keys() extended.
    QTest::newRow("settings: Enter on 編集... opens the command edit")
        << ps << "btnCmdEdit" << enter << "btnCmdEdit" << kStaysOpen << true;
    QTest::newRow("settings: Enter on 自動判定... opens the probe")
        << ps << "btnProbe" << enter << "btnProbe" << kStaysOpen << true;
    QTest::newRow("settings: Enter on OK saves")
        << ps << "btnOk" << enter << "btnOk" << accepted << false;
    QTest::newRow("settings: Enter on キャンセル")
        << ps << "btnCancel" << enter << "btnCancel" << rejected << false;
    // Elsewhere キャンセル is the default button.
    QTest::newRow("settings: Enter on the command list")
        << ps << "lvCmdList" << enter << "btnCancel" << rejected << false;
    QTest::newRow("settings: Enter on a drop-down list")
        << ps << "cmbBaudrate" << enter << "btnCancel" << rejected << false;
    QTest::newRow("settings: Enter in a spin field")
        << ps << "edtCmdResponseCheckInterval" << enter << "btnCancel" << rejected << false;
    // Escape rejects a QDialog directly and does not go through its cancel button, so "pressed" is
    // empty although the dialog closes.
    QTest::newRow("settings: Escape on the command list")
        << ps << "lvCmdList" << escape << "" << rejected << false;
    QTest::newRow("settings: Escape on OK") << ps << "btnOk" << escape << "" << rejected << false;

    const auto ce = TWin::CmdEdit;
    QTest::newRow("command edit: Enter on ワイルドカードの挿入")
        << ce << "btnInsertWildCard" << enter << "btnInsertWildCard" << kStaysOpen << false;
    QTest::newRow("command edit: Enter on OK takes the text")
        << ce << "btnOk" << enter << "btnOk" << accepted << false;
    QTest::newRow("command edit: Enter on キャンセル")
        << ce << "btnCancel" << enter << "btnCancel" << rejected << false;
    QTest::newRow("command edit: Enter in the after box is no character")
        << ce << "memoCmdStr_AfterModify" << enter << "" << kStaysOpen << false;
    QTest::newRow("command edit: Escape in the after box")
        << ce << "memoCmdStr_AfterModify" << escape << "" << rejected << false;
    QTest::newRow("command edit: Escape on OK")
        << ce << "btnOk" << escape << "" << rejected << false;

    const auto pr = TWin::PjProbe;
    QTest::newRow("probe: Enter on 開始 runs it")
        << pr << "btnStart" << enter << "btnStart" << kStaysOpen << false;
    QTest::newRow("probe: Enter on 閉じる")
        << pr << "btnCancel" << enter << "btnCancel" << rejected << false;
    QTest::newRow("probe: Enter on the table closes")
        << pr << "lvProbeResult" << enter << "btnCancel" << rejected << false;
    QTest::newRow("probe: Escape on 開始") << pr << "btnStart" << escape << "" << rejected << false;

    // All rows of the main window and of the console end with kStaysOpen. Rows with a dialog
    // result are meant for QDialog windows only, because keys() casts the window to QDialog to
    // read it.
    const auto ma = TWin::Main;
    QTest::newRow("main: Enter on Open")
        << ma << "btnComPort_Open" << enter << "btnComPort_Open" << kStaysOpen << false;
    QTest::newRow("main: Enter on the port list presses nothing")
        << ma << "cmbComPortList" << enter << "" << kStaysOpen << false;
    QTest::newRow("main: Escape on Open")
        << ma << "btnComPort_Open" << escape << "" << kStaysOpen << false;

    const auto co = TWin::Console;
    QTest::newRow("console: Escape on a list")
        << co << "cmbMode_CmdType" << escape << "" << kStaysOpen << false;
    QTest::newRow("console: Escape in the log")
        << co << "memoLog" << escape << "" << kStaysOpen << false;
    // "Sends nothing" is checked through the buttons: keys() sees that none of them was clicked,
    // and does not look at the line to the projector.
    QTest::newRow("console: Enter on a list sends nothing")
        << co << "cmbMode_CmdType" << enter << "" << kStaysOpen << false;
    QTest::newRow("console: Enter in a spin field sends nothing")
        << co << "spinGpo_1ShotTimeMSec" << enter << "" << kStaysOpen << false;
    QTest::newRow("console: Enter on 実行")
        << co << "btnMode_Exec" << enter << "btnMode_Exec" << kStaysOpen << false;
}

// Opens the row's window, focuses its control, puts a spy on every push button, sends the key, and
// then compares three things: whether the nested dialog came up, which buttons were clicked, and
// whether and how the window closed.
void TestWindowKeys::keys() {
    QFETCH(TWin, win);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, pressed);
    QFETCH(int, result);
    QFETCH(bool, nestedDialog);

    QWidget* window = Open(win);
    QVERIFY(window != nullptr);
    if (win == TWin::CmdEdit) {
        // A valid change, so that "OK" is enabled and takes it.
        f_CmdEdit->memoCmdStr_AfterModify->setPlainText(QStringLiteral("50,0D"));
    }
    const QHash<QString, QWidget*> controls = Controls(win);
    // A name missing from Controls would give a null widget from the lookup, and Focus would
    // dereference it. The check turns a mistyped row into a plain failure.
    QVERIFY(controls.contains(focus));
    QVERIFY(pressed.isEmpty() || controls.contains(pressed));
    Focus(window, controls[focus]);
    // Focus can only end itself when a check in it fails. Going on would send the key to some
    // other control and report misleading clicks.
    if (QTest::currentTestFailed()) {
        return;
    }
    // All push buttons below the window, not just those in Controls, so that a click on an
    // unlisted one is noticed too. The list is taken before the key is sent, which leaves out the
    // buttons of a dialog that the key opens.
    const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    // In the order of buttons: spies[i] belongs to buttons[i]. Held by pointer because QSignalSpy
    // can be neither copied nor moved into the vector.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QPushButton* button : buttons) {
        spies.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
    }
    bool nestedSeen = false;
    // The key click further down does not return while the nested dialog runs its own event loop.
    // What closes it must therefore be queued beforehand; the timer of 0 ms fires inside that
    // loop. Capturing nestedSeen by reference holds because this function is still waiting in the
    // key click then.
    if (nestedDialog) {
        // The user leaves it with Escape, from the box that has the focus.
        QTimer::singleShot(0, [&nestedSeen] {
            auto* nested = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* edit = qobject_cast<TFormCmdEdit*>(nested);
            auto* probe = qobject_cast<TFormPjProbe*>(nested);
            // Neither of the two known dialogs is up. nestedSeen stays false, and the comparison
            // after the key reports it.
            if (edit == nullptr && probe == nullptr) {
                return;
            }
            // What the window manager does with a new window.
            nested->activateWindow();
            // Where the user starts: the box to type in, the button to start.
            QWidget* first = edit != nullptr ? static_cast<QWidget*>(edit->memoCmdStr_AfterModify)
                                             : probe->btnStart;
            // True only if the dialog became active and its starting control has the focus. The
            // order matters: the focus widget means something only once the dialog is the active
            // window.
            nestedSeen =
                QTest::qWaitFor([nested] { return QApplication::activeWindow() == nested; }) &&
                QApplication::focusWidget() == first;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // Escape did not close it. Closing it here ends the nested loop, so that the test
            // fails on nestedSeen instead of hanging.
            if (nested->isVisible()) {
                nestedSeen = false;
                nested->reject();
            }
        });
    }

    // Sent to whatever has the focus now, as a real key press would be, and not to the control
    // looked up by name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    // Compared in both directions: a dialog that was expected must have been seen with the right
    // focus, and the flag stays false for rows that expect none.
    QCOMPARE(nestedSeen, nestedDialog);
    for (int i = 0; i < buttons.size(); ++i) {
        // With an empty "pressed" the lookup is skipped and every button must have a count of 0.
        // With "btnOk" its count must be exactly 1 and all others 0, so a button that fires twice
        // for one key fails as well.
        const bool expected = !pressed.isEmpty() && buttons[i] == controls[pressed];
        QVERIFY2(spies[i]->count() == (expected ? 1 : 0), qPrintable(buttons[i]->text()));
    }
    // The result is read only from a window that has closed. For the other rows it is enough that
    // the window is still visible.
    if (result == kStaysOpen) {
        QVERIFY(window->isVisible());
    } else {
        QVERIFY(!window->isVisible());
        QCOMPARE(qobject_cast<QDialog*>(window)->result(), result);
    }
}

void TestWindowKeys::tabLeavesTheCommandListAndReachesOk() {
    // Add an entry with Enter on "追加...", then Tab on to "OK" and Enter:
    // the entry is saved.
    TFormPjSettings* dialog = f_App->PjSettings.get();
    QVERIFY(Open(TWin::PjSettings) != nullptr);
    Focus(dialog, dialog->btnAdd);
    // Queued before the key, because the prompt of "追加..." asks for its answer while the key is
    // being handled.
    f_App->Dialogs.QueueText(QStringLiteral("会議室 A"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dialog->cmbPjSettingsList->currentText(), QStringLiteral("会議室 A"));
    // Settles which controls are enabled for the new entry before the walk, since Tab passes over
    // disabled ones.
    dialog->ApplicationEvents1Idle();

    // The widget focused after each Tab. A list that used Tab to move between its own cells would
    // appear here again and again, while the test wants it exactly once.
    QList<QWidget*> visited;
    // The limit of 40 ends the walk if the focus is caught somewhere or OK is not in the chain;
    // the comparison after the loop then fails.
    for (int i = 0; i < 40 && QApplication::focusWidget() != dialog->btnOk; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    QCOMPARE(QApplication::focusWidget(), dialog->btnOk);
    // The list was passed through, one Tab in and one out.
    QCOMPARE(visited.count(dialog->lvCmdList), 1);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // Read back from the file into a fresh list, so the check covers what was written and not what
    // the dialog holds in memory. The two entries of kIni and the new one make 3, the new one
    // last, at index 2.
    TPjSettingsList saved;
    saved.Load(f_App->IniPath());
    QCOMPARE(saved.Count(), 3);
    QCOMPARE(saved.Items(2)->PjSettingName(), QStringLiteral("会議室 A"));
}

void TestWindowKeys::altAndF10OpenTheMenus_data() {
    // Key, and the modifiers its press and its release carry.
    QTest::addColumn<QList<int>>("keys");  // pressed in order, released in reverse
    QTest::addColumn<int>("pressModifiers");
    QTest::addColumn<int>("releaseModifiers");
    QTest::addColumn<bool>("opens");
    const int alt = Qt::AltModifier;
    const int none = Qt::NoModifier;
    // As X11 and Windows send it, Alt set on its own press; and without.
    QTest::newRow("Alt") << QList<int>{Qt::Key_Alt} << alt << none << true;
    QTest::newRow("Alt without its modifier") << QList<int>{Qt::Key_Alt} << none << none << true;
    QTest::newRow("F10") << QList<int>{Qt::Key_F10} << none << none << true;
    // Alt held for another key is a shortcut and must leave the menu bar alone. The sequence is
    // Alt down, X down, X up, Alt up, with the Alt modifier on every event.
    QTest::newRow("Alt with another key")
        << QList<int>{Qt::Key_Alt, Qt::Key_X} << alt << alt << false;
}

void TestWindowKeys::altAndF10OpenTheMenus() {
    // From the focused control of the main window the first menu opens (the
    // style here does not draw the lit title that Qt's own Alt gives), and
    // the arrows go on to the next.
    QFETCH(QList<int>, keys);
    QFETCH(int, pressModifiers);
    QFETCH(int, releaseModifiers);
    QFETCH(bool, opens);
    QWidget* window = Open(TWin::Main);
    QVERIFY(window != nullptr);
    Focus(window, f_App->Form->cmbComPortList);
    // Kept for the whole sequence, so the releases go to the widget that got the presses even if
    // the focus moves in between.
    QWidget* focus = QApplication::focusWidget();
    for (const int key : keys) {
        QTest::keyPress(focus, Qt::Key(key), Qt::KeyboardModifiers(pressModifiers));
    }
    // Backwards, as fingers leave a shortcut: for Alt and X, X is released first and Alt last.
    for (auto key = keys.crbegin(); key != keys.crend(); ++key) {
        QTest::keyRelease(focus, Qt::Key(*key), Qt::KeyboardModifiers(releaseModifiers));
    }
    QMenuBar* bar = f_App->Form->menuBar();
    if (!opens) {
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        QVERIFY(bar->activeAction() == nullptr);
        return;
    }
    // Both halves are checked: the menu bar has a current title, and the popup on the screen is
    // the menu of that same title.
    QVERIFY(bar->activeAction() != nullptr);
    QCOMPARE(bar->activeAction()->text(), QStringLiteral("ファイル"));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->title(), QStringLiteral("ファイル"));
    // Sent to the menu because an open popup takes the keyboard.
    QTest::keyClick(menu, Qt::Key_Right);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->title(), QStringLiteral("ツール"));
    // Closes the menu again, so that no popup outlives this row and takes the keys of the next.
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
}

void TestWindowKeys::enterInTheNameBoxConfirms_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");  // empty: the name is taken
    // Typed key by key, so in letters the test can type.
    QTest::newRow("a new name") << "Room B"
                                << "";
    // Sony is in kIni, while the entry being renamed is the newly added one, so the name clashes
    // with a different entry.
    QTest::newRow("the name of another entry") << "Sony"
                                               << "指定した設定名は登録済です。";
    QTest::newRow("spaces only") << "  "
                                 << "未入力、またはスペースのみの場合は登録できません。";
}

void TestWindowKeys::enterInTheNameBoxConfirms() {
    // Enter in the open name box is "確定": the dialog stays, with the work
    // of this opening, whether the name is taken or refused.
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TFormPjSettings* dialog = f_App->PjSettings.get();
    QVERIFY(Open(TWin::PjSettings) != nullptr);
    f_App->Dialogs.QueueText(QStringLiteral("会議室 A"));
    // Called directly because adding an entry is only preparation here; the keys under test begin
    // at the name button.
    dialog->btnAddClick();
    QCOMPARE(dialog->cmbPjSettingsList->currentText(), QStringLiteral("会議室 A"));
    dialog->ApplicationEvents1Idle();
    Focus(dialog, dialog->btnPjSettingNameEdit);
    // Space presses the focused button, which opens the name box for typing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    dialog->ApplicationEvents1Idle();
    QCOMPARE(QApplication::focusWidget(), dialog->edtPjSettingName);
    dialog->edtPjSettingName->selectAll();
    QTest::keyClicks(dialog->edtPjSettingName, typed);
    // Forgets what the preparation left in the records, so that those read below come from the
    // Enter alone.
    f_App->Dialogs.Clear();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QVERIFY(dialog->isVisible());
    // The two entries of kIni and the one added: Enter in the box neither added an entry nor
    // dropped one.
    QCOMPARE(dialog->Editor().PjSettingsList().Count(), 3);
    if (message.isEmpty()) {
        QCOMPARE(f_App->Dialogs.Records().size(), 0);
        QVERIFY(!dialog->Editor().PjSettingNameEditing());
        QCOMPARE(dialog->cmbPjSettingsList->currentText(), typed);
    } else {
        QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Information), QStringList{message});
        // After a refusal the box is still open for another try, and the chooser goes on showing
        // the old name.
        QVERIFY(dialog->Editor().PjSettingNameEditing());
        QCOMPARE(dialog->cmbPjSettingsList->currentText(), QStringLiteral("会議室 A"));
    }
}

void TestWindowKeys::undoInTheAfterBox() {
    QVERIFY(Open(TWin::CmdEdit) != nullptr);
    QPlainTextEdit* box = f_CmdEdit->memoCmdStr_AfterModify;
    QCOMPARE(QApplication::focusWidget(), box);
    // Puts the cursor behind the "50", so that the typing is appended.
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    // Typed in lower case on purpose: the box has to turn the d into D as it arrives.
    QTest::keyClicks(box, ",0d");
    QCOMPARE(box->toPlainText(), QStringLiteral("50,0D"));

    // Ctrl+Z takes the typing back; never to a lower-case letter.
    QStringList states;
    // Three characters were typed, so five steps are enough however the undo groups them, and the
    // surplus ones must not go behind the original "50".
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        states << box->toPlainText();
    }
    QCOMPARE(states.last(), QStringLiteral("50"));
    for (const QString& state : states) {
        // A conversion to upper case that was an undo step of its own would show up here as
        // "50,0d", which differs from its upper-case form "50,0D".
        QCOMPARE(state, state.toUpper());
    }

    // A paste arrives upper-cased, and Ctrl+Z takes it back as a whole.
    QTest::keyClicks(box, ",");
    QGuiApplication::clipboard()->setText(QStringLiteral("0a,0b"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), QStringLiteral("50,0A,0B"));
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    // One undo must remove the whole paste. The comma typed before it may stay or go with it, so
    // only the pasted letters and the leading "50" are checked.
    QVERIFY2(!box->toPlainText().contains(u'A', Qt::CaseInsensitive) &&
                 !box->toPlainText().contains(u'B', Qt::CaseInsensitive),
             qPrintable(box->toPlainText()));
    QVERIFY(box->toPlainText().startsWith(QStringLiteral("50")));
}

void TestWindowKeys::windowsCentred_data() {
    QTest::addColumn<TWin>("win");
    QTest::newRow("main window") << TWin::Main;
    QTest::newRow("projector settings") << TWin::PjSettings;
    QTest::newRow("command edit") << TWin::CmdEdit;
    QTest::newRow("console") << TWin::Console;
    QTest::newRow("probe") << TWin::PjProbe;
}

void TestWindowKeys::windowsCentred() {
    QFETCH(TWin, win);
    if (win != TWin::Main) {
        // The dialogs over a main window that is not in the middle.
        f_App->Form->show();
        // A dialog centred over its parent instead of the screen would now land near the top left
        // corner and fail.
        f_App->Form->move(0, 0);
    }
    QWidget* window = Open(win);
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect area = window->screen()->availableGeometry();
    // Guards the numbers below: on a much smaller screen the main window might not fit, and the
    // failure would say nothing about the centring.
    QVERIFY2(area.width() >= 1600, "the test expects the screen of its own configuration");
    // The frame, title bar and borders included, is what has to be centred, and not just the
    // client area.
    const QRect frame = window->frameGeometry();
    const QString shown = QStringLiteral("%1,%2 %3x%4")
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height());
    QVERIFY2(area.contains(frame), qPrintable(shown));
    // The distance is the horizontal and vertical offsets added up. One pixel off in both
    // directions gives 2 and passes, which leaves room for rounding halves; two and one give 3 and
    // fail.
    QVERIFY2((frame.center() - area.center()).manhattanLength() <= 2, qPrintable(shown));
    if (win == TWin::Main) {
        // The client area below the menu bar.
        QCOMPARE(f_App->Form->centralWidget()->size(), QSize(1264, 726));
    }
}

void TestWindowKeys::labelsFit() {
    // Every item label whole, in the font the windows have here: its text
    // and the cell's margins within the first column.
    QTreeWidget* view = f_App->Form->lvPjSettings;
    f_App->Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_App->Form.get()));
    // Qt's item views keep the focus frame margin plus one pixel free on each side of a text. With
    // a margin of 2 that makes 2 * (2 + 1) = 6 pixels.
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    QVERIFY(view->columnWidth(0) >= 180);
    // Counts the labels that were measured, so that an empty tree cannot pass unnoticed; a new
    // item in the tree changes the number expected below.
    int rows = 0;
    for (int g = 0; g < view->topLevelItemCount(); ++g) {
        for (int i = 0; i < view->topLevelItem(g)->childCount(); ++i, ++rows) {
            const QTreeWidgetItem* item = view->topLevelItem(g)->child(i);
            // The x of the item's rectangle brings in the indentation of a child row. With x = 20,
            // margins of 6 and a text of 140 pixels, 166 are needed.
            const int needed = view->visualItemRect(item).x() + margins +
                               view->fontMetrics().horizontalAdvance(item->text(0));
            QVERIFY2(needed <= view->columnWidth(0), qPrintable(item->text(0)));
        }
    }
    QCOMPARE(rows, 10);

    QTableWidget* list = f_App->PjSettings->lvCmdList;
    QVERIFY(list->columnWidth(0) >= 150);
    for (int row = 0; row < list->rowCount(); ++row) {
        const QString text = list->item(row, 0)->text();
        QVERIFY2(margins + list->fontMetrics().horizontalAdvance(text) <= list->columnWidth(0),
                 qPrintable(text));
    }
}

void TestWindowKeys::addPromptShowsItsTitle() {
    // The real prompt of "追加...": wide enough for its whole title and the
    // title bar's buttons beside it.
    const QString caption = QStringLiteral("プロジェクター設定の追加");
    // The starting values make the final check fail, as -1 is less than 0, if the prompt never
    // appears or has another title.
    int width = -1;
    int needed = 0;
    // Queued before InputText, which does not return until the prompt is closed; the measuring and
    // the closing take place while it waits.
    QTimer::singleShot(0, [&] {
        auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (prompt == nullptr) {
            return;
        }
        if (QTest::qWaitForWindowExposed(prompt) && prompt->windowTitle() == caption) {
            width = prompt->width();
            needed = prompt->fontMetrics().horizontalAdvance(caption) + 120;
        }
        // Outside the inner condition, so that a prompt with the wrong title is closed too and
        // InputText can return.
        prompt->reject();
    });
    // The dialogs that really show a window, in place of f_App->Dialogs with its queued answers.
    TWidgetDialogs dialogs;
    QString value;
    QVERIFY(!dialogs.InputText(caption, QStringLiteral("設定名："), value));
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
}

void TestWindowKeys::settingsRowsDoNotOverlap_data() {
    QTest::addColumn<double>("scale");
    QTest::newRow("this system's font") << 1.0;
    // Windows' UI font draws Japanese wider than the Linux stand-in.
    QTest::newRow("a wider font") << 1.3;
}

void TestWindowKeys::settingsRowsDoNotOverlap() {
    // A preset is shown at every opening (Sony comes first): its red label
    // in the top row must leave the chooser its arrow, at the width the
    // dialog opens with and at the least it can be given.
    QFETCH(double, scale);
    TFormPjSettings* dialog = f_App->PjSettings.get();
    QFont font = dialog->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    // Set before the dialog is prepared and shown, so that the layout is worked out with the
    // scaled font. At 1.3 a font of 10 points becomes 13.
    dialog->setFont(font);
    QVERIFY(dialog->Init_BeforeFormShow(nullptr, 0));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The red label is the widest guest in the top row. Were it hidden, the check for overlaps
    // would leave out the case it is there for.
    QVERIFY(dialog->txtEditDeleted->isVisible());
    // Widgets that share a line on the dialog. Only those within one list are compared with each
    // other, so a control added to a line belongs in its list.
    const QList<QWidget*> top{dialog->cmbPjSettingsList, dialog->btnAdd, dialog->btnDel,
                              dialog->txtEditDeleted, dialog->btnProbe};
    const QList<QWidget*> name{dialog->edtPjSettingName, dialog->btnPjSettingNameEdit,
                               dialog->txtEditDisabled};
    for (const bool least : {false, true}) {
        if (least) {
            dialog->resize(dialog->minimumSize());
        }
        // Waits for the resize of the second pass to take effect. In the first pass the size is
        // compared with itself and nothing is waited for.
        QTRY_COMPARE(dialog->size(), least ? dialog->minimumSize() : dialog->size());
        // Lets pending layout requests run, so that the positions read below belong to the current
        // size.
        QCoreApplication::processEvents();
        for (const QList<QWidget*>& row : {top, name}) {
            for (qsizetype i = 0; i < row.size(); ++i) {
                // Put into the dialog's coordinates, because widgets with different parents could
                // not be compared otherwise.
                const QRect a(row[i]->mapTo(dialog, QPoint()), row[i]->size());
                // A layout short of room may squeeze a widget instead of letting it overlap, so
                // the width is checked on its own as well.
                QVERIFY2(row[i]->width() >= row[i]->minimumSizeHint().width(),
                         qPrintable(row[i]->objectName() + QString::number(i)));
                QVERIFY2(dialog->rect().contains(a), qPrintable(QString::number(i)));
                // Starting at i + 1 takes each pair once: 10 pairs for the five widgets on top, 3
                // for the name row.
                for (qsizetype j = i + 1; j < row.size(); ++j) {
                    const QRect b(row[j]->mapTo(dialog, QPoint()), row[j]->size());
                    QVERIFY2(!a.intersects(b), qPrintable(QStringLiteral("%1 and %2, %3 wide")
                                                              .arg(i)
                                                              .arg(j)
                                                              .arg(dialog->width())));
                }
            }
        }
    }
}

void TestWindowKeys::probeTableTextsFit() {
    // Each column of the probe's table takes the longest text it can get,
    // and its header.
    QVERIFY(Open(TWin::PjProbe) != nullptr);
    QTableWidget* table = f_Probe->lvProbeResult;
    // Taken from ProbeOutcomeText, so that a changed wording is measured as it stands. A new
    // outcome has to be added to this list to be covered.
    QStringList outcomes;
    for (const TPjProbeOutcome outcome :
         {TPjProbeOutcome::Cancelled, TPjProbeOutcome::NoRequest, TPjProbeOutcome::BadCommand,
          TPjProbeOutcome::MatchStandby, TPjProbeOutcome::MatchRunning, TPjProbeOutcome::Mismatch,
          TPjProbeOutcome::NoAnswer}) {
        outcomes << ProbeOutcomeText(outcome);
    }
    // The longest text for each column, beside its index. A format that can grow longer needs its
    // new extreme here.
    const QList<std::pair<int, QStringList>> cells{
        {TFormPjProbe::kColBaudrate, {"38400"}},
        {TFormPjProbe::kColResult, outcomes},
        {TFormPjProbe::kColTime, {"2999 ms"}},
        {TFormPjProbe::kColTimeout, {"99 秒（推奨 99 秒）", "10 → 99 秒"}},
    };
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    QFont bold = table->font();
    bold.setBold(true);  // a match's result
    for (const auto& [column, texts] : cells) {
        for (const QString& text : texts) {
            // Every text is measured in bold, the wider case, although only a match's result is
            // drawn so; the other columns thereby get a little to spare.
            QVERIFY2(
                margins + QFontMetrics(bold).horizontalAdvance(text) <= table->columnWidth(column),
                qPrintable(text));
        }
    }
    const int headerMargins = 2 * table->style()->pixelMetric(QStyle::PM_HeaderMargin);
    // Stops before kColAnswer, so the header of the answer column is not measured.
    for (int column = 0; column < TFormPjProbe::kColAnswer; ++column) {
        const QString header = table->horizontalHeaderItem(column)->text();
        QVERIFY2(
            headerMargins + table->horizontalHeader()->fontMetrics().horizontalAdvance(header) <=
                table->columnWidth(column),
            qPrintable(header));
    }
}

// "変更" pressed by key: it is disabled at once, and the focus goes on to the
// write, visibly, not to nowhere.
void TestWindowKeys::changeHandsTheFocusToTheWrite() {
    QWidget* window = Open(TWin::Main);
    QVERIFY(window != nullptr);
    TFormMain& form = *f_App->Form;
    // Called directly, since opening the port is only preparation; the key under test is the Space
    // on the change button.
    form.btnComPort_OpenClick();
    form.cmbPjSettingsList->setCurrentText(QStringLiteral("Sony"));
    form.ApplicationEvents1Idle();
    // Also proves that the button is enabled beforehand, without which its being disabled
    // afterwards would show nothing.
    Focus(window, form.btnPjSettingsList_ItemChange);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    form.ApplicationEvents1Idle();  // as the event loop does before it waits
    // The key did its work: the first port setting now carries the id of Sony. Without this a
    // button that was merely disabled could pass.
    QCOMPARE(form.RsPortSettingsList().Items(0)->PjSettingId(),
             form.PjSettingsList().GetItem(QStringLiteral("Sony"))->PjSettingId());
    QVERIFY(!form.btnPjSettingsList_ItemChange->isEnabled());
    QCOMPARE(QApplication::focusWidget(), form.btnRsPortSettings_Write);
    QVERIFY(form.btnRsPortSettings_Write->hasFocus());
}

// Makes the QApplication and runs the private slots. The moc file is included after it because the
// class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestWindowKeys)
#include "tst_windowkeys.moc"
