// "作業記録...": the place box, the record newest first with its filters and
// exports, driven by keys as the user does; the place in the main window's
// title and on the next entry.
#include "IniFile.h"
#include "MyAppData.h"
#include "ProgramUnderTest.h"
#include "TestFiles.h"
#include "WorkRecord.h"
#include "WorkRecordCsv.h"
#include "form_WorkRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// Makes a failed write on port 1 where only the time and the place vary. The outcome holds two
// lines parted by CR LF, which the tests of the one-line cell, the tooltip and the detail box rely
// on. An empty a_Place makes an entry without a place.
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

// Entries are counted in days from here, while the checks compare with written-out times such as
// "2026/03/07 09:00:00", which is kDay plus 3. Moving this day means changing those texts and the
// filter dates too.
const QDateTime kDay(QDate(2026, 3, 4), QTime(9, 0));

}  // namespace

// Qt Test runs init before and cleanup after each test function, and again for each data row, so
// typedDateFilters starts the program three times. The tests share nothing but f_App, and each one
// begins with the same four entries.
class TestWorkRecordWindow : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void listsNewestFirstAndFilters();
    void placeTakenByEnterGoesOnTheNextEntry();
    void exportsWhatIsShown();
    void saysWhenNothingIsShown();
    void showsWhenAndHowEachEnded();
    void tabLeavesTheTable();
    void typedDateFilters_data();
    void typedDateFilters();
    void standsBesideTheMainWindow();
    void followsEntriesAddedElsewhere();
    void exportsStartInTheDocumentsAndRemember();

  private:
    TFormWorkRecord* Open();
    std::unique_ptr<TProgramUnderTest> f_App;
};

// Brings up the device end before the program starts, then writes the record before a test opens
// the window, so the window finds four entries at its first reading. A failed check returns from
// here, and Qt Test then skips the test function itself.
void TestWorkRecordWindow::init() {
    f_App = std::make_unique<TProgramUnderTest>();
    QVERIFY2(f_App->OpenDevice(), qPrintable(f_App->Pty.ErrorString()));
    QVERIFY(f_App->Start());
    f_App->Link->SetAnswerTimeoutMSec(500);
    f_App->Form->show();
    // Oldest first, on 4, 5, 6 and 7 March 2026, so the newest-first order in the list cannot
    // simply be the order of writing. The places give the place filter 2 rows for A, 1 for B and 1
    // without a place.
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

// Drives the menu by keys and hands back the exposed window, or null when a step fails. QVERIFY
// cannot be used here, since its bare return does not fit a function with a result, so each caller
// verifies the pointer. A second call while the window is open is expected to give the same
// pointer.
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
    // Steps down until the wanted action is the active one, so items may be added or moved in the
    // menu without a change here. A Down that leaves the active action as it was ends the search
    // with null instead of repeating for good.
    while (menu->activeAction() != f_App->Form->menuFile_WorkRecord) {
        QAction* before = menu->activeAction();
        QTest::keyClick(menu, Qt::Key_Down);
        if (menu->activeAction() == before) {
            return nullptr;
        }
    }
    QTest::keyClick(menu, Qt::Key_Return);
    TFormWorkRecord* form = f_App->Form->FormWorkRecord();
    // A null form skips the wait and is handed back as it is. Otherwise the wait makes sure that
    // the window is on screen, since callers go on to read its geometry, focus and column widths.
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
    // A closed combo box changes its choice at each key. The first item filters nothing, so one
    // Down reaches the first place, A, and leaves the entries of 6 and 4 March.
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
    // The chosen day counts too: from 6 March on leaves 6 and 7 March.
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
    // An input method delivers finished text as a commit string, not as key presses. It is
    // inserted at the cursor, so the box holds "2F " and the committed word together.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("研修室"));
    QCoreApplication::sendEvent(form->edtPlace, &commit);
    QTest::keyClick(form->edtPlace, Qt::Key_Return);
    QVERIFY(form->isVisible());  // Enter takes the place, the window stays
    QVERIFY2(f_App->Form->windowTitle().endsWith(QStringLiteral("場所: 2F 研修室")),
             qPrintable(f_App->Form->windowTitle()));
    // The settings file is read while the program still runs: the place is stored when it is
    // taken, not at closing.
    QCOMPARE(TIniFileImage::FromFile(f_App->IniPath()).ReadString("WorkRecord", "Place", {}),
             QStringLiteral("2F 研修室"));

    // The next operation carries it, and the open window lists it at once.
    f_App->Form->btnComPort_OpenClick();
    f_App->Dialogs.QueueYesNo(true);
    f_App->Form->btnRsPortSettings_ReadClick();
    // No wait is needed: the read has written its entry and the open list shows it by the time the
    // click returns. Four seeded entries and this one make five.
    QCOMPARE(form->lvRecord->model()->rowCount(), 5);
    QCOMPARE(form->lvRecord->model()->index(0, 1).data().toString(), QStringLiteral("2F 研修室"));
    QCOMPARE(form->lvRecord->model()->index(0, 5).data().toString(), QStringLiteral("読み込み"));

    // A new start keeps the place.
    f_App->Form->close();
    // A second program with its own settings path. The settings have to be copied before Start,
    // which is when the place is taken from them; f_App stays alive until cleanup, so its path can
    // still be asked for.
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
    // Byte for byte what WorkRecordCsv makes of the shown entries. The next check gives this its
    // force: one entry of four is shown, so an export of the whole record would differ.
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

namespace {

// What a tooltip shows: rich text as its text, plain text as it is.
QString ShownToolTip(const QVariant& a_Tip) {
    const QString tip = a_Tip.toString();
    // Qt tooltips make the same guess between rich and plain text. A setting name with tags in it,
    // put unescaped into a rich text tip, would lose its tags here and fail the check in
    // showsWhenAndHowEachEnded; an escaped one comes back letter for letter.
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

// The row of the entry made at a_Time, or -1.
int RowAt(const QAbstractItemModel* a_Model, const QString& a_Time) {
    for (int row = 0; row < a_Model->rowCount(); ++row) {
        if (a_Model->index(row, 0).data().toString() == a_Time) {
            return row;
        }
    }
    return -1;
}

}  // namespace

void TestWorkRecordWindow::showsWhenAndHowEachEnded() {
    TWorkRecordEntry done = Entry(kDay.addDays(4), QStringLiteral("3F 会議室A"));
    done.Outcome = kWorkOutcomeDone;
    // A name that looks like markup, to show that the tooltip gives it as typed instead of as bold
    // text.
    done.Setting = QStringLiteral("<b>x</b>");
    TWorkRecordEntry cancelled = Entry(kDay.addDays(5), QStringLiteral("3F 会議室A"));
    cancelled.Outcome = kWorkOutcomeCancelled;
    for (const TWorkRecordEntry& entry : {done, cancelled}) {
        QCOMPARE(AppendWorkRecord(f_App->Dir.path(), entry), QString());
    }
    TFormWorkRecord* form = Open();
    QVERIFY(form != nullptr);
    QTableView* view = form->lvRecord;
    QAbstractItemModel* model = view->model();
    QCOMPARE(model->rowCount(), 6);
    // Newest first: cancelled on 9 March, done on 8 March, then the failed entry of 7 March, the
    // last one from init.
    const int cancelledRow = 0, doneRow = 1, failedRow = 2;
    const int timeColumn = 0, outcomeColumn = 17;

    // Every heading whole; the time and the outcome's first line whole.
    QHeaderView* header = view->horizontalHeader();
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString heading = model->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(header->sectionSize(column) > header->fontMetrics().horizontalAdvance(heading),
                 qPrintable(heading));
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString time = model->index(row, timeColumn).data().toString();
        QVERIFY2(view->columnWidth(timeColumn) > view->fontMetrics().horizontalAdvance(time),
                 qPrintable(time));
    }
    const QString firstLine = QStringLiteral("書き込みに失敗しました。");
    // A view with no icon size set reports a width of -1; 16 pixels are assumed then, so the
    // outcome column must have room for its mark beside the text.
    const int iconRoom = view->iconSize().width() > 0 ? view->iconSize().width() : 16;
    QVERIFY(view->columnWidth(outcomeColumn) >
            view->fontMetrics().horizontalAdvance(firstLine) + iconRoom);

    // A failure and an interruption stand out, by colour and by a mark.
    const auto colour = [model](int a_Row) {
        return model->index(a_Row, outcomeColumn).data(Qt::ForegroundRole);
    };
    const auto mark = [model](int a_Row) {
        return model->index(a_Row, outcomeColumn).data(Qt::DecorationRole);
    };
    QVERIFY(!mark(doneRow).isValid() || mark(doneRow).value<QIcon>().isNull());
    for (const int row : {failedRow, cancelledRow}) {
        QVERIFY(!mark(row).value<QIcon>().isNull());
        QVERIFY(colour(row).isValid());
        QVERIFY(colour(row) != colour(doneRow));
    }
    QVERIFY(mark(failedRow).value<QIcon>().cacheKey() !=
            mark(cancelledRow).value<QIcon>().cacheKey());

    // The whole outcome from any cell of the row, and a name as it is.
    QCOMPARE(ShownToolTip(model->index(failedRow, timeColumn).data(Qt::ToolTipRole))
                 .contains(QStringLiteral("設定値の送信に失敗しました。（1）")),
             true);
    QVERIFY(ShownToolTip(model->index(doneRow, 6).data(Qt::ToolTipRole))
                .contains(QStringLiteral("<b>x</b>")));

    // And below the list for the row chosen by keys.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->currentIndex().row(), failedRow);
    const QString detail = form->txtDetail->toPlainText();
    QVERIFY2(detail.contains(firstLine) &&
                 detail.contains(QStringLiteral("設定値の送信に失敗しました。（1）")) &&
                 detail.contains(QStringLiteral("2026/03/07 09:00:00")),
             qPrintable(detail));
}

// By default a table view keeps Tab for moving from cell to cell, which would hold a keyboard user
// in the list. Here Tab has to follow the window's order: list, CSV, PDF, Close.
void TestWorkRecordWindow::tabLeavesTheTable() {
    TFormWorkRecord* form = Open();
    QVERIFY(form != nullptr);
    QTableView* view = form->lvRecord;
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Home);
    // The arrows move inside the list...
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->currentIndex().row(), 1);
    QTest::keyClick(view, Qt::Key_Right);
    QVERIFY(view->hasFocus());
    // ...Tab and Shift+Tab out of it.
    QTest::keyClick(view, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->btnExportCsv);
    QTest::keyClick(form->btnExportCsv, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->btnExportPdf);
    QTest::keyClick(form->btnExportPdf, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->btnClose);
    view->setFocus();
    // Shift+Tab arrives as Backtab. It passes over the date box, which takes no focus while its
    // tick is off; with the tick on, typedDateFilters gets there by Tab.
    QTest::keyClick(view, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form->chkSince);  // the date box is off
}

void TestWorkRecordWindow::typedDateFilters_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("rows");
    // Rows count from the typed day inclusive: 6 March leaves 6 and 7, 5 March leaves 5, 6 and 7,
    // and a day in 2027 lies after every seeded entry.
    QTest::newRow("as shown") << QStringLiteral("2026/03/06") << QDate(2026, 3, 6) << 2;
    QTest::newRow("without separators") << QStringLiteral("20260305") << QDate(2026, 3, 5) << 3;
    QTest::newRow("a later year") << QStringLiteral("2027/01/15") << QDate(2027, 1, 15) << 0;
}

void TestWorkRecordWindow::typedDateFilters() {
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(int, rows);
    TFormWorkRecord* form = Open();
    QVERIFY(form != nullptr);
    form->chkSince->setFocus();
    QTest::keyClick(form->chkSince, Qt::Key_Space);
    QTest::keyClick(form->chkSince, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->edtSince);
    QTest::keyClicks(form->edtSince, typed);
    QCOMPARE(form->edtSince->date(), date);
    QCOMPARE(form->lvRecord->model()->rowCount(), rows);
    // The arrows step the part where the typing ended: the day.
    QTest::keyClick(form->edtSince, Qt::Key_Down);
    QCOMPARE(form->edtSince->date(), date.addDays(-1));
    // Two Ups from the day before end one day after the typed date: 6 March has gone to 5, then
    // goes to 6 and 7.
    QTest::keyClick(form->edtSince, Qt::Key_Up);
    QTest::keyClick(form->edtSince, Qt::Key_Up);
    QCOMPARE(form->edtSince->date(), date.addDays(1));
}

void TestWorkRecordWindow::standsBesideTheMainWindow() {
    TFormWorkRecord* form = Open();
    QVERIFY(form != nullptr);
    // A window of its own: nothing keeps it above the main window.
    QVERIFY(form->isWindow());
    // A parent or a transient parent would let the window system hold the record above the main
    // window. The handle exists because Open has waited for the window to be shown.
    QVERIFY(form->parentWidget() == nullptr);
    QVERIFY(form->windowHandle()->transientParent() == nullptr);

    // On a 1280x1024 screen both are in sight: the record whole, the main
    // window's port and read/write controls beside it.
    const QRect area = form->screen()->availableGeometry();
    // The placement checks are made for this very screen; on another size the test stops here
    // rather than judge the positions by it.
    QCOMPARE(area.size(), QSize(1280, 1024));
    const QRect record = form->frameGeometry();
    QVERIFY2(area.contains(record), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                   .arg(record.x())
                                                   .arg(record.y())
                                                   .arg(record.width())
                                                   .arg(record.height())));
    QVERIFY(record.height() >= 400);
    TFormMain* main = f_App->Form.get();
    for (QWidget* control : std::initializer_list<QWidget*>{
             main->btnComPort_Open, main->btnRsPortSettings_Read, main->btnRsPortSettings_Write}) {
        const QRect shown(control->mapToGlobal(QPoint(0, 0)), control->size());
        QVERIFY2(!record.intersects(shown), qPrintable(control->objectName()));
    }
    // Asked for again, the same window comes up.
    QCOMPARE(Open(), form);
    QVERIFY(QTest::qWaitForWindowActive(form));

    // Closing the main window closes it too.
    main->close();
    // Without a parent, nothing in Qt closes the record along with the main window; the program
    // has to see to it.
    QVERIFY(!form->isVisible());
}

void TestWorkRecordWindow::followsEntriesAddedElsewhere() {
    TFormWorkRecord* form = Open();
    QVERIFY(form != nullptr);
    QAbstractItemModel* model = form->lvRecord->model();
    QCOMPARE(model->rowCount(), 4);
    form->lvRecord->setFocus();
    QTest::keyClick(form->lvRecord, Qt::Key_Home);
    QTest::keyClick(form->lvRecord, Qt::Key_Down);
    const QString chosen = QStringLiteral("2026/03/06 09:00:00");
    QCOMPARE(form->lvRecord->currentIndex().data().toString(), chosen);

    // Added by another program (pjconfig-cli) while the window is open.
    QCOMPARE(AppendWorkRecord(f_App->Dir.path(), Entry(kDay.addDays(10), QStringLiteral("5F"))),
             QString());
    // Nothing in the program asked for this entry, so its arrival is polled for and not compared
    // at once.
    QTRY_COMPARE(model->rowCount(), 5);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("2026/03/14 09:00:00"));
    // The list grew under the operator's choice, which stays.
    QCOMPARE(form->lvRecord->currentIndex().data().toString(), chosen);
    // The new top row pushed the choice from row 1 to row 2; the current cell and the selected row
    // must both move along.
    QVERIFY(form->lvRecord->selectionModel()->isRowSelected(form->lvRecord->currentIndex().row()));
    QVERIFY(form->cmbPlaceFilter->findText(QStringLiteral("5F")) > 0);

    // A new year's file.
    QCOMPARE(AppendWorkRecord(f_App->Dir.path(), Entry(kDay.addYears(1), QStringLiteral("5F"))),
             QString());
    QTRY_COMPARE(model->rowCount(), 6);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("2027/03/04 09:00:00"));

    // The year's file replaced by a shorter one: read again.
    const QString path = WorkRecordFilePath(f_App->Dir.path(), 2026);
    const QString replacement = path + QStringLiteral(".new");
    WriteAll(replacement, WorkRecordLine(Entry(kDay, QStringLiteral("3F 会議室A"))));
    QVERIFY(QFile::setPermissions(replacement, QFile::ReadOwner | QFile::WriteOwner));
    // QFile::rename refuses to overwrite an existing file, while std::rename replaces it here. The
    // path now leads to a different file than the one followed so far.
    QVERIFY(std::rename(QFile::encodeName(replacement).constData(),
                        QFile::encodeName(path).constData()) == 0);
    // One entry of 2026 is left beside the one of 2027. Rows from the replaced file must not
    // linger.
    QTRY_COMPARE(model->rowCount(), 2);
    // And it is followed as the one before was.
    QCOMPARE(AppendWorkRecord(f_App->Dir.path(), Entry(kDay.addDays(1), QStringLiteral("2F"))),
             QString());
    QTRY_COMPARE(model->rowCount(), 3);
    QCOMPARE(RowAt(model, QStringLiteral("2026/03/05 09:00:00")), 1);
}

void TestWorkRecordWindow::exportsStartInTheDocumentsAndRemember() {
    QTemporaryDir home;
    const QString documents = QDir(home.path()).filePath(QStringLiteral("Documents"));
    QVERIFY(QDir().mkpath(documents));
    const TScopedDocumentsHome documentsHome(home.path(), "Documents");
    QVERIFY(documentsHome.Ok());
    QCOMPARE(LogSaveFolder(), documents);

    TFormWorkRecord* form = Open();
    QVERIFY(form != nullptr);
    // The folder of the name last offered in a save dialog; the dialogs keep what they were called
    // with even when the answer is no name.
    const auto suggested = [this] {
        return QFileInfo(f_App->Dialogs.Texts(TDialogKind::SaveFileName).last()).absolutePath();
    };
    const auto press = [form](QPushButton* a_Button) {
        a_Button->setFocus();
        QTest::keyClick(a_Button, Qt::Key_Space);
    };
    const auto saved = [this](const char* a_Key) {
        return TIniFileImage::FromFile(f_App->IniPath()).ReadString("WorkRecord", a_Key, {});
    };
    // First time: the documents folder, as "ログを保存..." does.
    f_App->Dialogs.QueueFileName(std::nullopt);
    press(form->btnExportCsv);
    QCOMPARE(suggested(), documents);
    // An answer without a name remembers nothing: PdfFolder is still empty further down.
    f_App->Dialogs.QueueFileName(std::nullopt);
    press(form->btnExportPdf);
    QCOMPARE(suggested(), documents);

    // Each remembers where it last wrote, in the settings file.
    const QString csvFolder = QDir(home.path()).filePath(QStringLiteral("現場 A"));
    QVERIFY(QDir().mkpath(csvFolder));
    f_App->Dialogs.QueueFileName(QDir(csvFolder).filePath(QStringLiteral("a.csv")));
    press(form->btnExportCsv);
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error), QStringList());
    // Only the CSV key is written; the PDF folder and the place keep their empty state.
    QCOMPARE(saved("CsvFolder"), csvFolder);
    QCOMPARE(saved("PdfFolder"), QString());
    QCOMPARE(saved("Place"), QString());
    f_App->Dialogs.QueueFileName(std::nullopt);
    press(form->btnExportCsv);
    QCOMPARE(suggested(), csvFolder);
    f_App->Dialogs.QueueFileName(std::nullopt);
    press(form->btnExportPdf);
    QCOMPARE(suggested(), documents);

    f_App->Dialogs.QueueFileName(QDir(home.path()).filePath(QStringLiteral("r.pdf")));
    press(form->btnExportPdf);
    QCOMPARE(saved("PdfFolder"), home.path());
    QCOMPARE(saved("CsvFolder"), csvFolder);
    f_App->Dialogs.QueueFileName(std::nullopt);
    press(form->btnExportPdf);
    QCOMPARE(suggested(), home.path());

    // A folder since removed: the documents folder again.
    QVERIFY(QDir(csvFolder).removeRecursively());
    f_App->Dialogs.QueueFileName(std::nullopt);
    press(form->btnExportCsv);
    QCOMPARE(suggested(), documents);
}

// Makes the QApplication that widgets need. The moc file is included below because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(TestWorkRecordWindow)
#include "tst_workrecordwindow.moc"
