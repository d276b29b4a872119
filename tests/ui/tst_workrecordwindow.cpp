// "作業記録...": the place box, the record newest first with its filters and
// exports, driven by keys as the user does; the place in the main window's
// title and on the next entry.
#include "IniFile.h"
#include "ProgramUnderTest.h"
#include "TestFiles.h"
#include "WorkRecord.h"
#include "WorkRecordCsv.h"
#include "form_WorkRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

TWorkRecordEntry Entry(const QDateTime& a_Time, const QString& a_Place) {
    TWorkRecordEntry entry;
    entry.Time = a_Time;
    entry.Place = a_Place;
    entry.Model = QStringLiteral("KTR-PV71A");
    entry.RsPort = 1;
    entry.Operation = TWorkOperation::Write;
    entry.Setting = QStringLiteral("Sony");
    entry.Outcome = QStringLiteral("書き込みに失敗しました。\r\n設定値の送信に失敗しました。（1）");
    return entry;
}

const QDateTime kDay(QDate(2026, 3, 4), QTime(9, 0));

}  // namespace

class TestWorkRecordWindow : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void listsNewestFirstAndFilters();
    void placeTakenByEnterGoesOnTheNextEntry();
    void exportsWhatIsShown();
    void saysWhenNothingIsShown();

  private:
    TFormWorkRecord* Open();
    std::unique_ptr<TProgramUnderTest> f_App;
};

void TestWorkRecordWindow::init() {
    f_App = std::make_unique<TProgramUnderTest>();
    QVERIFY2(f_App->OpenDevice(), qPrintable(f_App->Pty.ErrorString()));
    QVERIFY(f_App->Start());
    f_App->Link->SetAnswerTimeoutMSec(500);
    f_App->Form->show();
    for (const TWorkRecordEntry& entry : {Entry(kDay, QStringLiteral("3F 会議室A")),
                                          Entry(kDay.addDays(1), QStringLiteral("3F 会議室B")),
                                          Entry(kDay.addDays(2), QStringLiteral("3F 会議室A")),
                                          Entry(kDay.addDays(3), QString())}) {
        QCOMPARE(AppendWorkRecord(f_App->Dir.path(), entry), QString());
    }
}

void TestWorkRecordWindow::cleanup() {
    f_App.reset();
}

TFormWorkRecord* TestWorkRecordWindow::Open() {
    // As a keyboard user opens it: F10, "ファイル", down to "作業記録...", Enter.
    f_App->Form->activateWindow();
    if (!QTest::qWaitForWindowActive(f_App->Form.get())) {
        return nullptr;
    }
    f_App->Form->cmbComPortList->setFocus();
    QTest::keyClick(f_App->Form->cmbComPortList, Qt::Key_F10);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) {
        return nullptr;
    }
    while (menu->activeAction() != f_App->Form->menuFile_WorkRecord) {
        QAction* before = menu->activeAction();
        QTest::keyClick(menu, Qt::Key_Down);
        if (menu->activeAction() == before) {
            return nullptr;
        }
    }
    QTest::keyClick(menu, Qt::Key_Return);
    TFormWorkRecord* form = f_App->Form->FormWorkRecord();
    if (form != nullptr && !QTest::qWaitForWindowExposed(form)) {
        return nullptr;
    }
    return form;
}

void TestWorkRecordWindow::listsNewestFirstAndFilters() {
    TFormWorkRecord* form = Open();
    QVERIFY(form != nullptr);
    QAbstractItemModel* model = form->lvRecord->model();
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("2026/03/07 09:00:00"));
    QCOMPARE(model->index(3, 0).data().toString(), QStringLiteral("2026/03/04 09:00:00"));
    // One line in the list, the whole message in the tooltip.
    QCOMPARE(model->index(0, 17).data().toString(),
             QStringLiteral("書き込みに失敗しました。 設定値の送信に失敗しました。（1）"));
    QCOMPARE(model->index(0, 17).data(Qt::ToolTipRole).toString(), Entry(kDay, {}).Outcome);

    // By place, with the keys of the drop-down.
    form->cmbPlaceFilter->setFocus();
    QTest::keyClick(form->cmbPlaceFilter, Qt::Key_Down);
    QCOMPARE(form->cmbPlaceFilter->currentText(), QStringLiteral("3F 会議室A"));
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("3F 会議室A"));
    QTest::keyClick(form->cmbPlaceFilter, Qt::Key_End);
    QCOMPARE(form->cmbPlaceFilter->currentText(), QStringLiteral("（場所なし）"));
    QCOMPARE(model->rowCount(), 1);
    QTest::keyClick(form->cmbPlaceFilter, Qt::Key_Home);
    QCOMPARE(model->rowCount(), 4);

    // From a day on.
    form->edtSince->setDate(QDate(2026, 3, 6));
    form->chkSince->setFocus();
    QTest::keyClick(form->chkSince, Qt::Key_Space);
    QVERIFY(form->chkSince->isChecked());
    QCOMPARE(model->rowCount(), 2);
    QVERIFY(form->txtStatus->text().startsWith(QStringLiteral("2 件を表示")));

    // Escape closes the window; the main window stays.
    QTest::keyClick(form->lvRecord, Qt::Key_Escape);
    QVERIFY(!form->isVisible());
    QVERIFY(f_App->Form->isVisible());
}

void TestWorkRecordWindow::placeTakenByEnterGoesOnTheNextEntry() {
    TFormWorkRecord* form = Open();
    QVERIFY(form != nullptr);
    form->edtPlace->setFocus();
    form->edtPlace->selectAll();
    // Japanese comes through the input method, as it does when typed.
    QTest::keyClicks(form->edtPlace, QStringLiteral("2F "));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("研修室"));
    QCoreApplication::sendEvent(form->edtPlace, &commit);
    QTest::keyClick(form->edtPlace, Qt::Key_Return);
    QVERIFY(form->isVisible());  // Enter takes the place, the window stays
    QVERIFY2(f_App->Form->windowTitle().endsWith(QStringLiteral("場所: 2F 研修室")),
             qPrintable(f_App->Form->windowTitle()));
    QCOMPARE(TIniFileImage::FromFile(f_App->IniPath()).ReadString("WorkRecord", "Place", {}),
             QStringLiteral("2F 研修室"));

    // The next operation carries it, and the open window lists it at once.
    f_App->Form->btnComPort_OpenClick();
    f_App->Dialogs.QueueYesNo(true);
    f_App->Form->btnRsPortSettings_ReadClick();
    QCOMPARE(form->lvRecord->model()->rowCount(), 5);
    QCOMPARE(form->lvRecord->model()->index(0, 1).data().toString(), QStringLiteral("2F 研修室"));
    QCOMPARE(form->lvRecord->model()->index(0, 5).data().toString(), QStringLiteral("読み込み"));

    // A new start keeps the place.
    f_App->Form->close();
    TProgramUnderTest again;
    QVERIFY(again.OpenDevice());
    WriteAll(again.IniPath(), ReadAll(f_App->IniPath()));
    QVERIFY(again.Start());
    QVERIFY(again.Form->windowTitle().endsWith(QStringLiteral("場所: 2F 研修室")));
}

void TestWorkRecordWindow::exportsWhatIsShown() {
    TFormWorkRecord* form = Open();
    QVERIFY(form != nullptr);
    form->cmbPlaceFilter->setCurrentIndex(2);  // 3F 会議室B
    const QString csv = f_App->Dir.filePath(QStringLiteral("out.csv"));
    f_App->Dialogs.QueueFileName(csv);
    form->btnExportCsv->setFocus();
    QTest::keyClick(form->btnExportCsv, Qt::Key_Space);
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error), QStringList());
    QCOMPARE(ReadAll(csv), WorkRecordCsv(form->Model().ShownEntries()));
    QCOMPARE(form->Model().ShownEntries().size(), 1);

    const QString pdf = f_App->Dir.filePath(QStringLiteral("out.pdf"));
    f_App->Dialogs.QueueFileName(pdf);
    QTest::mouseClick(form->btnExportPdf, Qt::LeftButton);
    QVERIFY(ReadAll(pdf).startsWith("%PDF-"));
    // Never into a folder.
    f_App->Dialogs.QueueFileName(f_App->Dir.path());
    QTest::mouseClick(form->btnExportCsv, Qt::LeftButton);
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error).size(), 1);
    QVERIFY(f_App->Dialogs.Texts(TDialogKind::Error)[0].contains(QStringLiteral("フォルダーです")));
}

void TestWorkRecordWindow::saysWhenNothingIsShown() {
    TFormWorkRecord* form = Open();
    QVERIFY(form != nullptr);
    QVERIFY(form->btnExportCsv->isEnabled());
    QVERIFY(form->btnExportPdf->isEnabled());
    // From a day after the last entry: nothing to show, nothing to export.
    form->edtSince->setDate(QDate(2026, 4, 1));
    form->chkSince->setFocus();
    QTest::keyClick(form->chkSince, Qt::Key_Space);
    QCOMPARE(form->lvRecord->model()->rowCount(), 0);
    const QString status = form->txtStatus->text();
    QVERIFY2(status.contains(QStringLiteral("条件に合う作業記録はありません。")),
             qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("「3F 会議室B」")), qPrintable(status));
    QVERIFY(!form->btnExportCsv->isEnabled());
    QVERIFY(!form->btnExportPdf->isEnabled());

    QTest::keyClick(form->chkSince, Qt::Key_Space);
    QCOMPARE(form->lvRecord->model()->rowCount(), 4);
    QVERIFY(form->btnExportCsv->isEnabled());
    QVERIFY(form->btnExportPdf->isEnabled());
}

QTEST_MAIN(TestWorkRecordWindow)
#include "tst_workrecordwindow.moc"
