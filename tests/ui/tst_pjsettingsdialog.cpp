// The projector settings dialog and the command edit dialog, offscreen, with
// the dialog seam answering; the direct test against a pseudo-terminal.
#include "CL_cls_PjSettings.h"
#include "ComPort.h"
#include "IniFile.h"
#include "MyAppData.h"
#include "StatusLamp.h"
#include "WidgetDialogs.h"
#include "cls_RsPortSettings.h"
#include "form_CmdEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <memory>

#include "LogLines.h"
#include "ProgramUnderTest.h"
#include "TestFiles.h"

namespace {

// Runs a_Act on the modal dialog that the next call opens.
void OnNextModal(std::function<void(QWidget*)> a_Act) {
    // The zero timer fires only once an event loop runs, so this must be called before the call
    // that opens the dialog; the nested loop of that dialog then runs the action. The action is
    // moved into the closure because this function has long returned by then.
    QTimer::singleShot(0, [a_Act = std::move(a_Act)] {
        QWidget* modal = QApplication::activeModalWidget();
        // A failure here leaves the lambda only: the test is marked as failed, but the caller
        // carries on.
        QVERIFY(modal != nullptr);
        a_Act(modal);
    });
}

}  // namespace

// Qt Test calls init() and cleanup() around every test function and around every data row, so no
// test sees the settings file, log or queued answers of another. Tests that need the main program
// call StartMain() first; the two tests of the command edit dialog use only the dialog seam.
class TestPjSettingsDialog : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void cmdEditFiltersAndChecks();
    void messageBoxShowsNamesAsTheyAre();
    void cmdEditOkRules();
    void presetsAreInert();
    void addThroughThePromptUntilTheLimit();
    void deleteAddAndOkResetsThePort();
    void cancelChangesNothing();
    void reopenAfterTheDialogThatFailsSaysWhy();
    void portCorrectionThatCannotBeSaved();
    void okWithAFullDiskKeepsTheDialogOpen();
    void readBackEntryIsAddedAsUserEntry();
    void editCommandThroughTheDialog();
    void directTestSendsAndLogs();
    void directTestPortThatWillNotOpen();
    void directTestRefusesCommandThatIsNoHex_data();
    void directTestRefusesCommandThatIsNoHex();

  private:
    // Must come before anything that uses the form or the settings dialog.
    void StartMain(const QByteArray& a_Ini);
    // Gives one preset with id 1, followed by a_Users user entries whose ids count up from 2.
    QByteArray Ini(int a_Users) const;

    // Holds the program, the simulated device and the recorded dialogs of the running test; it is
    // not null between init() and cleanup().
    std::unique_ptr<TProgramUnderTest> f_App;
};

void TestPjSettingsDialog::init() {
    f_App = std::make_unique<TProgramUnderTest>();
    // When init() fails, Qt Test does not run the test function, so the tests can rely on the
    // device being there.
    QVERIFY2(f_App->OpenDevice(), qPrintable(f_App->Pty.ErrorString()));
}

void TestPjSettingsDialog::cleanup() {
    // Tears the program down right after its test instead of leaving it alive until the next
    // init() replaces it.
    f_App.reset();
}

QByteArray TestPjSettingsDialog::Ini(int a_Users) const {
    // Type=0 makes this entry a preset, which the dialog shows but does not let the user edit; the
    // entries added below have Type=1.
    QString text =
        QStringLiteral("[PJ_01]\r\nID=1\r\nName=Sony\r\nType=0\r\nCmd_PowerOn=A9,17\r\n");
    for (int i = 0; i < a_Users; ++i) {
        // Section number and id run together: i = 0 gives [PJ_02], ID=2 and Name=U2, and i = 13
        // gives [PJ_15], ID=15 and Name=U15. The section number is padded to two digits, the id is
        // not.
        text += QStringLiteral(
                    "[PJ_%1]\r\nID=%2\r\nName=U%2\r\nType=1\r\nBaudrate=9600\r\n"
                    "Cmd_PowerOn=50,4F,4E,**,**\r\n")
                    .arg(i + 2, 2, 10, QChar(u'0'))
                    .arg(i + 2);
    }
    return text.toUtf8();
}

void TestPjSettingsDialog::StartMain(const QByteArray& a_Ini) {
    // The file has to be in place before the program starts, since the start is what loads it.
    WriteAll(f_App->IniPath(), a_Ini);
    QVERIFY(f_App->Start());
}

void TestPjSettingsDialog::cmdEditFiltersAndChecks() {
    TFormCmdEdit edit(f_App->Dialogs);
    edit.Init(QStringLiteral("状態要求"), QStringLiteral("50,57"));
    edit.show();
    QCOMPARE(edit.memoCmdStr_BeforeModify->toPlainText(), QStringLiteral("50,57"));
    // Start from an empty field, so that the text compared below consists of the typed keys alone.
    edit.memoCmdStr_AfterModify->clear();
    // Only hex digits, "*", "+" and "," come through, upper-cased; the
    // space, other letters and Enter are dropped.
    QTest::keyClicks(edit.memoCmdStr_AfterModify, "0d, 0a g\r");
    QCOMPARE(edit.memoCmdStr_AfterModify->toPlainText(), QStringLiteral("0D,0A"));
    QTest::keyClick(edit.memoCmdStr_AfterModify, Qt::Key_Backspace);
    QCOMPARE(edit.memoCmdStr_AfterModify->toPlainText(), QStringLiteral("0D,0"));
    QTest::keyClicks(edit.memoCmdStr_AfterModify, "a,");
    // The button adds its own trailing comma: "0D,0" plus the typed "a," gives "0D,0A,", and the
    // wildcard turns that into "0D,0A,**,".
    edit.btnInsertWildCardClick();
    QCOMPARE(edit.memoCmdStr_AfterModify->toPlainText(), QStringLiteral("0D,0A,**,"));

    // The trailing comma makes it invalid: an error, the dialog stays.
    edit.btnOkClick();
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error),
             QStringList{QStringLiteral(
                 "変更後のコマンドが不正です。\r\n入力例を参考に、再度入力してください。")});
    QVERIFY(edit.isVisible());
    // A refused OK must not count as an edit, or the caller would take over the invalid text.
    QVERIFY(!edit.IsCmdStrModified());

    // Pasted text with line breaks around it: trimmed, upper-cased, taken.
    edit.memoCmdStr_AfterModify->setPlainText("\r\n 0d,0a,** \r\n");
    edit.btnOkClick();
    QVERIFY(edit.IsCmdStrModified());
    QCOMPARE(edit.ModifiedCmdStr(), QStringLiteral("0D,0A,**"));
    QCOMPARE(edit.result(), int(QDialog::Accepted));
}

void TestPjSettingsDialog::cmdEditOkRules() {
    TFormCmdEdit edit(f_App->Dialogs);
    edit.Init(QStringLiteral("状態制御（電源ON）"), QStringLiteral("50,4F"));
    // After Init() the new text equals the old one, and OK stays disabled as long as there is
    // nothing to change.
    QVERIFY(!edit.btnOk->isEnabled());
    edit.memoCmdStr_AfterModify->setPlainText(" 50,4F\r\n");  // same once trimmed
    QVERIFY(!edit.btnOk->isEnabled());
    edit.memoCmdStr_AfterModify->setPlainText("");
    // Empty differs from "50,4F", so it counts as a change and OK becomes available.
    QVERIFY(edit.btnOk->isEnabled());
    edit.btnOkClick();  // an empty text clears the command
    QVERIFY(edit.IsCmdStrModified());
    QCOMPARE(edit.ModifiedCmdStr(), QString());

    TFormCmdEdit cancelled(f_App->Dialogs);
    cancelled.Init(QStringLiteral("状態要求"), QStringLiteral("50"));
    // A single digit is not a complete byte. Trying OK with it and then cancelling must leave the
    // dialog rejected and the command unmodified.
    cancelled.memoCmdStr_AfterModify->setPlainText("5");
    cancelled.btnOkClick();
    QTest::mouseClick(cancelled.btnCancel, Qt::LeftButton);
    QVERIFY(!cancelled.IsCmdStrModified());
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
}

void TestPjSettingsDialog::presetsAreInert() {
    StartMain(Ini(1));
    // Tests that do not open the dialog through the main window prepare it themselves: this call
    // fills it and has to succeed before show().
    QVERIFY(f_App->PjSettings->Init_BeforeFormShow(nullptr, 0));
    f_App->PjSettings->show();
    QCOMPARE(f_App->PjSettings->cmbPjSettingsList->currentText(), QStringLiteral("Sony"));
    // The enabled and hidden states are refreshed in the idle handler. Calling it directly makes
    // the checks independent of when the event loop becomes idle.
    f_App->PjSettings->ApplicationEvents1Idle();
    QVERIFY(!f_App->PjSettings->txtEditDeleted->isHidden());
    QVERIFY(!f_App->PjSettings->txtEditDisabled->isHidden());
    QVERIFY(!f_App->PjSettings->panelMain->isEnabled());
    QVERIFY(!f_App->PjSettings->btnDel->isEnabled());
    // The chooser has to stay usable on a preset, otherwise the user could not move on to an entry
    // that can be edited.
    QVERIFY(f_App->PjSettings->cmbPjSettingsList->isEnabled());

    // Index 1 is U2, the first user entry, so the same controls must now be live.
    f_App->PjSettings->cmbPjSettingsList->setCurrentIndex(1);
    f_App->PjSettings->ApplicationEvents1Idle();
    QVERIFY(f_App->PjSettings->txtEditDeleted->isHidden());
    QVERIFY(f_App->PjSettings->panelMain->isEnabled());
    QVERIFY(f_App->PjSettings->btnDel->isEnabled());
    QCOMPARE(f_App->PjSettings->cmbBaudrate->currentText(), QStringLiteral("9600"));
    f_App->PjSettings->reject();
}

void TestPjSettingsDialog::addThroughThePromptUntilTheLimit() {
    // The preset and 14 user entries make 15, one below the limit of 16, and the names U2 to U15
    // are taken.
    StartMain(Ini(14));
    QVERIFY(f_App->PjSettings->Init_BeforeFormShow(nullptr, 0));
    f_App->PjSettings->show();
    // A rejected name asks again; the prompt is cancelled the second time.
    f_App->Dialogs.QueueText(QStringLiteral(" U2"));
    f_App->Dialogs.QueueText(QStringLiteral("U2"));
    // An empty optional stands for a cancelled prompt. It ends the repeated asking, and the list
    // stays at 15.
    f_App->Dialogs.QueueText(std::nullopt);
    f_App->PjSettings->btnAddClick();
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Information),
             (QStringList{"設定名の前後に半角スペースは使用できません。",
                          "指定した設定名は登録済です。"}));
    QCOMPARE(f_App->PjSettings->cmbPjSettingsList->count(), 15);

    f_App->Dialogs.QueueText(QStringLiteral("sixteenth"));
    f_App->PjSettings->btnAddClick();
    QCOMPARE(f_App->PjSettings->cmbPjSettingsList->count(), 16);
    QCOMPARE(f_App->PjSettings->cmbPjSettingsList->currentText(), QStringLiteral("sixteenth"));
    // Ids 1 to 15 are in use, so the new entry gets 16.
    QCOMPARE(f_App->PjSettings->Editor().Current()->PjSettingId(), 16);

    // Forget the two messages from above, so that the next comparison sees only what the full list
    // causes.
    f_App->Dialogs.Clear();
    f_App->PjSettings->btnAddClick();
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Information),
             QStringList{"登録数の上限に達しています。"});
    // The limit is checked before the name is asked for, so no prompt may appear.
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::TextInput), QStringList());
    QCOMPARE(f_App->Dialogs.UnansweredCount(), 0);
    f_App->PjSettings->reject();
}

void TestPjSettingsDialog::deleteAddAndOkResetsThePort() {
    // Port 1 uses id 2, which is about to be deleted, and port 2 uses id 3, which must survive.
    StartMain(Ini(2) + "[RsPortSettings]\r\nRsPort_1=2\r\nRsPort_2=3\r\n");
    QCOMPARE(f_App->Form->RsPortSettingsList().Items(0)->PjSettingId(), 2);
    // The dialog runs modally from the menu; the script acts in it.
    OnNextModal([this](QWidget*) {
        f_App->PjSettings->cmbPjSettingsList->setCurrentIndex(1);  // U2, id 2
        // The seam answers at once when the dialog asks, so each answer is queued before the click
        // that needs it.
        f_App->Dialogs.QueueYesNo(true);
        f_App->PjSettings->btnDelClick();
        f_App->Dialogs.QueueText(QStringLiteral("reuses 2"));
        f_App->PjSettings->btnAddClick();
        // With ids 1 and 3 left, the gap at 2 is filled again. That makes this case tricky:
        // looking up id 2 afterwards finds an entry, but not the one the port was meant for.
        QCOMPARE(f_App->PjSettings->Editor().Current()->PjSettingId(), 2);
        f_App->PjSettings->btnOkClick();
    });
    f_App->Form->menuTools_PjSettingsClick();
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Question), QStringList{"「U2」を削除しますか？"});
    // The id stays in the list of deleted ids although the new entry has taken it over; this is
    // how the port can still be recognised as orphaned.
    QCOMPARE(f_App->PjSettings->DeletedIdList(), QList<int>{2});
    // The port that had the deleted id is unassigned, in memory and file,
    // although the new entry now has that id.
    QCOMPARE(f_App->Form->RsPortSettingsList().Items(0)->PjSettingId(), 0);
    QCOMPARE(f_App->Form->RsPortSettingsList().Items(1)->PjSettingId(), 3);
    const TIniFileImage ini = TIniFileImage::FromFile(f_App->IniPath());
    // The default of -1 differs from the expected 0, so a missing key would fail here instead of
    // passing as unassigned.
    QCOMPARE(ini.ReadInteger("RsPortSettings", "RsPort_1", -1), 0);
    // Sections are numbered by position, not by id: after the preset and U3 the new entry is
    // third, so it is in PJ_03 although its id is 2.
    QCOMPARE(ini.ReadString("PJ_03", "Name", ""), QStringLiteral("reuses 2"));
    QCOMPARE(f_App->Form->PjSettingsList().Count(), 3);
}

void TestPjSettingsDialog::cancelChangesNothing() {
    const QByteArray ini = Ini(2) + "[RsPortSettings]\r\nRsPort_1=2\r\nRsPort_2=0\r\n";
    StartMain(ini);
    // Works together with WasWritten() below: a rewrite with the same bytes would be noticed too,
    // which comparing the content alone cannot show.
    AgeFile(f_App->IniPath());
    OnNextModal([this](QWidget*) {
        f_App->PjSettings->cmbPjSettingsList->setCurrentIndex(1);
        f_App->Dialogs.QueueYesNo(true);
        f_App->PjSettings->btnDelClick();
        f_App->PjSettings->cmbBaudrate->setCurrentIndex(2);
        // Escape takes the path of a real key press, so the test covers what a user does to drop
        // the changes.
        QTest::keyClick(f_App->PjSettings.get(), Qt::Key_Escape);
    });
    f_App->Form->menuTools_PjSettingsClick();
    QVERIFY(!WasWritten(f_App->IniPath()));
    QCOMPARE(ReadAll(f_App->IniPath()), ini);
    QCOMPARE(f_App->Form->RsPortSettingsList().Items(0)->PjSettingId(), 2);
    QCOMPARE(f_App->Form->PjSettingsList().Count(), 3);
}

void TestPjSettingsDialog::reopenAfterTheDialogThatFailsSaysWhy() {
    // The adapter went away while the port was open; closing the dialog
    // still tries the port the user opened, and the log says it was that.
    StartMain(Ini(1));
    f_App->Form->btnComPort_OpenClick();
    QVERIFY(f_App->Form->IsComPortOpenBtnOn());
    f_App->Pty.HangUp();
    // The link notices the hang-up through the event loop, so this has to be waited for.
    QTRY_VERIFY(!f_App->Link->IsPortOpen());
    // Without the device path the reopening after the dialog is bound to fail.
    QFile::remove(f_App->Pty.PortPath());
    // Only lines logged after this point belong to closing the dialog; the earlier ones come from
    // opening the port.
    const qsizetype before = LogTexts(f_App->Form->memoLog).size();
    OnNextModal([this](QWidget*) { f_App->PjSettings->reject(); });
    f_App->Form->menuTools_PjSettingsClick();
    QVERIFY(!f_App->Form->IsComPortOpenBtnOn());
    const QStringList log = LogTexts(f_App->Form->memoLog).mid(before);
    QCOMPARE(log.size(), 2);  // the open's failure, then whose it was
    QCOMPARE(log[1], QStringLiteral("プロジェクター通信設定を閉じたため通信ポート %1 を自動で開き"
                                    "直しましたが、開けませんでした。USB アダプターなどをつなぎ直し"
                                    "てから［Open］を押してください。")
                         .arg(f_App->Pty.PortPath()));
}

void TestPjSettingsDialog::portCorrectionThatCannotBeSaved() {
#ifdef Q_OS_UNIX
    // The dialog saves; the unassigning of the deleted id's port afterwards
    // finds the disk full. It is said, and the window and link come back.
    StartMain(Ini(2) + "[RsPortSettings]\r\nRsPort_1=2\r\nRsPort_2=0\r\n");
    f_App->Form->show();
    f_App->Form->btnComPort_OpenClick();
    QVERIFY(f_App->Link->IsPortOpen());
    // Declared outside the lambda so that the limit outlives the dialog and is still in force when
    // the menu handler corrects the ports.
    std::unique_ptr<TFileSizeLimit> limit;
    OnNextModal([&](QWidget*) {
        f_App->PjSettings->cmbPjSettingsList->setCurrentIndex(1);  // U2, id 2
        f_App->Dialogs.QueueYesNo(true);
        f_App->PjSettings->btnDelClick();
        // This save happens with room to spare. The limit is set after it, so only the later write
        // of the port assignment fails.
        f_App->PjSettings->btnOkClick();
        // Room for the serial port's lock file, not for the settings file.
        QVERIFY(ReadAll(f_App->IniPath()).size() > 256);
        limit = std::make_unique<TFileSizeLimit>(256);
        QVERIFY(limit->IsActive());
    });
    f_App->Form->menuTools_PjSettingsClick();
    // Lifted as soon as the menu handler returns, so that nothing later in the test runs into it.
    limit.reset();
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error),
             QStringList{
                 QStringLiteral("設定ファイルを保存できませんでした。\r\n権限等を確認してください。"
                                "\r\n設定ファイルを書き込めません: %1 (%2)")
                     .arg(f_App->IniPath(), qt_error_string(EFBIG))});
    // The deletion stands even though the port correction could not be written: the preset and U3
    // remain.
    QCOMPARE(f_App->Form->PjSettingsList().Count(), 2);
    QCOMPARE(f_App->Form->cmbPjSettingsList->count(), 3);  // "未設定" and the two left
    QVERIFY(f_App->Link->IsPortOpen());
    // The file keeps the list the dialog saved.
    TPjSettingsList saved;
    // Loads the file into a separate list, so the check does not depend on what the program holds
    // in memory.
    saved.Load(f_App->IniPath());
    QCOMPARE(saved.Count(), 2);
#else
    QSKIP("needs a file-size limit");
#endif
}

void TestPjSettingsDialog::okWithAFullDiskKeepsTheDialogOpen() {
#ifdef Q_OS_UNIX
    StartMain(Ini(1));
    const QByteArray before = ReadAll(f_App->IniPath());
    QVERIFY(f_App->PjSettings->Init_BeforeFormShow(nullptr, 0));
    f_App->PjSettings->show();
    // Eight names of 15 characters are 120 bytes even without their keys, more than the 64 bytes
    // of room given below.
    for (int i = 0; i < 8; ++i) {
        f_App->Dialogs.QueueText(QStringLiteral("added setting %1").arg(i));
        f_App->PjSettings->btnAddClick();
    }
    {
        // The old file would still fit, the enlarged one does not. The write then fails with
        // EFBIG, which is the error text expected below.
        TFileSizeLimit limit(static_cast<rlim_t>(before.size()) + 64);
        QVERIFY(limit.IsActive());
        f_App->PjSettings->btnOkClick();
    }
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error),
             QStringList{
                 QStringLiteral("設定ファイルを保存できませんでした。\r\n権限等を確認してください。"
                                "\r\n設定ファイルを書き込めません: %1 (%2)")
                     .arg(f_App->IniPath(), qt_error_string(EFBIG))});
    QCOMPARE(f_App->Dialogs.Records().last().Caption, QStringLiteral("エラー"));
    QVERIFY(f_App->PjSettings->isVisible());
    // A failed save must leave the previous file as it was, byte for byte.
    QCOMPARE(ReadAll(f_App->IniPath()), before);
    // With room again the same working list saves.
    f_App->PjSettings->btnOkClick();
    QCOMPARE(f_App->PjSettings->result(), int(QDialog::Accepted));
    TPjSettingsList saved;
    saved.Load(f_App->IniPath());
    // The two entries from the file and the eight added ones.
    QCOMPARE(saved.Count(), 10);
#else
    QSKIP("needs a file-size limit");
#endif
}

void TestPjSettingsDialog::readBackEntryIsAddedAsUserEntry() {
    StartMain(Ini(1));
    // The device must hold the value before the read below asks for it.
    f_App->Sim.SetStoredComField(1, QStringLiteral("071010505"));
    f_App->Form->btnComPort_OpenClick();
    f_App->Dialogs.QueueYesNo(true);
    f_App->Form->btnRsPortSettings_ReadClick();
    QCOMPARE(f_App->Form->cmbPjSettingsList->currentText(),
             QStringLiteral("<ポート1から読み込んだ設定>"));

    OnNextModal([this](QWidget*) {
        // For a read-back entry the dialog works on that one entry: chooser, add and delete are
        // locked, and the name field is open until the name is confirmed.
        f_App->PjSettings->ApplicationEvents1Idle();
        QVERIFY(!f_App->PjSettings->cmbPjSettingsList->isEnabled());
        QVERIFY(!f_App->PjSettings->btnAdd->isEnabled());
        QVERIFY(!f_App->PjSettings->btnDel->isEnabled());
        QVERIFY(f_App->PjSettings->edtPjSettingName->isEnabled());
        QCOMPARE(f_App->PjSettings->btnPjSettingNameEdit->text(), QStringLiteral("確定"));
        f_App->PjSettings->btnOkClick();  // not named yet
        f_App->PjSettings->edtPjSettingName->setText(QStringLiteral("from the device"));
        // Confirming the name is what lets the second OK through; typing it into the field is not
        // enough.
        f_App->PjSettings->btnPjSettingNameEditClick();
        f_App->PjSettings->btnOkClick();
    });
    f_App->Form->btnAddReadSettingsClick();
    // The first message comes from the reading, the second from the OK that was refused for lack
    // of a confirmed name.
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Information),
             (QStringList{"読み込みが完了しました。", "設定名を確定してください。"}));
    QCOMPARE(f_App->Form->PjSettingsList().Count(), 3);
    const TPjSettings* added = f_App->Form->PjSettingsList().Items(2);
    QCOMPARE(added->PjSettingName(), QStringLiteral("from the device"));
    QCOMPARE(added->PjSettingType(), pjtUser);
    // Ids 1 and 2 are taken by the file's entries, so the added one gets 3 and stands at the end,
    // at index 2.
    QCOMPARE(added->PjSettingId(), 3);
    // The user entry in the file has 9600, so this speed shows that the settings read from the
    // device were taken over.
    QCOMPARE(added->ComPortSettings().Baudrate(), br19200);
    // The read-back entry itself stays in the chooser; the link is open again.
    QVERIFY(f_App->Form->PjSettingsList_Read().Items(0)->PjSettingType() == pjtRead);
    QVERIFY(f_App->Link->IsPortOpen());
}

void TestPjSettingsDialog::editCommandThroughTheDialog() {
    StartMain(Ini(1));
    QVERIFY(f_App->PjSettings->Init_BeforeFormShow(nullptr, 0));
    f_App->PjSettings->show();
    f_App->PjSettings->cmbPjSettingsList->setCurrentIndex(1);
    // The command rows are power on, power off and status request, from 0 to 2, so this selects
    // the status request.
    f_App->PjSettings->lvCmdList->selectRow(2);
    OnNextModal([](QWidget* a_Modal) {
        // The settings dialog is shown without being modal here, so the active modal widget has to
        // be the command edit dialog.
        auto* edit = qobject_cast<TFormCmdEdit*>(a_Modal);
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->edtCmdType->text(), QStringLiteral("状態要求"));
        edit->memoCmdStr_AfterModify->setPlainText("50,57,52,3F,0D");
        edit->btnOkClick();
    });
    f_App->PjSettings->btnCmdEditClick();
    QCOMPARE(f_App->PjSettings->lvCmdList->item(2, 1)->text(), QStringLiteral("50,57,52,3F,0D"));
    // The table and the working entry are both updated; only the entry would be saved, so checking
    // the table alone is not enough.
    QCOMPARE(f_App->PjSettings->Editor().Current()->CmdList().PowerStatusRequest,
             QStringLiteral("50,57,52,3F,0D"));
    // The neighbouring command must be untouched, which a mixed-up row would break.
    QCOMPARE(f_App->PjSettings->Editor().Current()->CmdList().PowerOn,
             QStringLiteral("50,4F,4E,**,**"));
    f_App->PjSettings->reject();
}

void TestPjSettingsDialog::directTestSendsAndLogs() {
    StartMain(Ini(1));
    QVERIFY(f_App->PjSettings->Init_BeforeFormShow(nullptr, 0));
    f_App->PjSettings->show();
    f_App->PjSettings->cmbPjSettingsList->setCurrentIndex(1);
    f_App->PjSettings->lvCmdList->selectRow(0);
    f_App->PjSettings->ApplicationEvents1Idle();
    QVERIFY(f_App->PjSettings->btnCmdTest->isEnabled());
    f_App->PjSettings->btnCmdTestClick();
    // The bytes travel through the pseudo-terminal, so they are waited for. Each "**" goes out as
    // two-digit wildcard byte 2A, the code of "*": "50,4F,4E,**,**" becomes five bytes.
    QTRY_COMPARE(f_App->Sim.ReceivedRaw(), QByteArray("\x50\x4F\x4E\x2A\x2A"));
    QVERIFY(f_App->IF_Pj->IsPortOpen());
    QCOMPARE(f_App->IF_Pj->ComPort()->BaudRate(), br9600);
    // The projector's answer in two parts: two lines.
    emit f_App->Sim.BytesToPc(QByteArray("\x01\x02\x03", 3));
    // Two lines: the command that was sent and the first part of the answer.
    QTRY_COMPARE(LogTexts(f_App->PjSettings->memoLog()).size(), 2);
    // The pause keeps the two parts apart; sent back to back they could be read together and
    // logged as one line.
    QTest::qWait(50);
    emit f_App->Sim.BytesToPc(QByteArray("\xFE\x0D", 2));
    QTRY_COMPARE(LogTexts(f_App->PjSettings->memoLog()),
                 (QStringList{"送-> 50 4F 4E 2A 2A ", "->受 01 02 03 ", "->受 FE 0D "}));

    // The notifications cannot be tested; closing the dialog closes the port.
    f_App->PjSettings->lvCmdList->selectRow(3);
    f_App->PjSettings->ApplicationEvents1Idle();
    QVERIFY(!f_App->PjSettings->btnCmdTest->isEnabled());
    f_App->PjSettings->reject();
    QVERIFY(!f_App->IF_Pj->IsPortOpen());
}

void TestPjSettingsDialog::directTestPortThatWillNotOpen() {
    StartMain(Ini(1));
    // A path in the test's own directory that nothing creates. It is added after the real port, so
    // it is at index 1.
    f_App->Form->cmbComPortList->addItem(f_App->Dir.filePath("no-such-port"));
    f_App->Form->cmbComPortList->setCurrentIndex(1);
    QVERIFY(f_App->PjSettings->Init_BeforeFormShow(nullptr, 0));
    f_App->PjSettings->show();
    f_App->PjSettings->cmbPjSettingsList->setCurrentIndex(1);
    f_App->PjSettings->lvCmdList->selectRow(0);
    f_App->PjSettings->btnCmdTestClick();
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error),
             QStringList{QStringLiteral(
                 "コマンド送信に失敗しました。\r\nCOMポートが使用可能か確認してください。")});
    // The log shows what was really sent, so a port that did not open leaves it empty.
    QCOMPARE(LogTexts(f_App->PjSettings->memoLog()), QStringList());
    f_App->PjSettings->reject();
}

void TestPjSettingsDialog::directTestRefusesCommandThatIsNoHex_data() {
    // A hand-edited file: each value would reach the projector as some byte,
    // but not as the command text says.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("power on of three digits") << 0 << "Cmd_PowerOn"
                                              << "50,1FF";
    // Cut down to its low byte, U+4E0D would be 0D, a valid command byte, just as 1FF above would
    // be FF.
    QTest::newRow("power off with its high bytes")
        << 1 << "Cmd_PowerOff" << QStringLiteral("50,\u4E0D");
    QTest::newRow("status request with a space") << 2 << "Cmd_PowerStatusRequest"
                                                 << "50 4F";
}

void TestPjSettingsDialog::directTestRefusesCommandThatIsNoHex() {
    QFETCH(int, row);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // With no generated user entries the preset stands alone, so the handwritten entry takes
    // section 2 and index 1.
    StartMain(Ini(0) + QStringLiteral("[PJ_02]\r\nID=2\r\nName=U2\r\nType=1\r\n%1=%2\r\n")
                           .arg(key, value)
                           .toUtf8());
    QVERIFY(f_App->PjSettings->Init_BeforeFormShow(nullptr, 0));
    f_App->PjSettings->show();
    f_App->PjSettings->cmbPjSettingsList->setCurrentIndex(1);
    f_App->PjSettings->lvCmdList->selectRow(row);
    f_App->PjSettings->ApplicationEvents1Idle();
    // The button does not look at the command text; the refusal comes only on the click.
    QVERIFY(f_App->PjSettings->btnCmdTest->isEnabled());
    f_App->PjSettings->btnCmdTestClick();
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error),
             QStringList{QStringLiteral("コマンド送信に失敗しました。\r\n設定「U2」の %1 は16進数の"
                                        "コマンドではないため送信できません。")
                             .arg(key)});
    // That nothing arrives cannot be polled for, so the test gives stray bytes a fixed time to
    // show up.
    QTest::qWait(200);
    QCOMPARE(f_App->Sim.ReceivedRaw(), QByteArray());
    QCOMPARE(LogTexts(f_App->PjSettings->memoLog()), QStringList());
    f_App->PjSettings->reject();
}

void TestPjSettingsDialog::messageBoxShowsNamesAsTheyAre() {
    // The delete confirmation names the setting; the log-save error a path.
    for (const QString& text :
         {QStringLiteral("「<b></b>NEC<!-- -->」を削除しますか？"),
          QStringLiteral("「<font color=red>x</font>」を削除しますか？"),
          QStringLiteral("ログをファイル /tmp/<i>a</i>.txt に保存できませんでした。")}) {
        const auto box = NewPlainMessageBox(QMessageBox::Question, QStringLiteral("確認"), text,
                                            QMessageBox::Yes | QMessageBox::No, nullptr);
        // This is the object name Qt itself gives the text label of a message box.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label != nullptr);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), text);
    }
}

// Creates the QApplication that the widgets need and runs the test slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPjSettingsDialog)
#include "tst_pjsettingsdialog.moc"
