/*
 * Shows the work record from the recorder's folder as a filtered list with the selected entry's
 * detail below, and exports what is listed as CSV or PDF. Entries go from the folder into f_Model,
 * which filters them, and through TRecordLook, which adds colours and marks, to the view.
 * DoProcess_Load has to be called to fill the list; after that f_Watch reports changes and
 * DoProcess_Follow brings them in. Status, detail and export read f_Model directly, so they speak
 * of the same rows the list shows.
 */
#include "form_WorkRecord.h"

#include "AppVersion.h"
#include "DialogSeam.h"
#include "FileReplace.h"
#include "IniFile.h"
#include "PlainText.h"
#include "WorkRecordCsv.h"
#include "WorkReport.h"
#include "WorkReportPdf.h"
#include "wf_WorkRecorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <limits>

namespace {
// This and the next are just labels in the filter's list. The code goes by an item's index and
// data, so a real place with the same text is not mistaken for them.
const QString kAllPlaces = QStringLiteral("（すべての場所）");
const QString kNoPlace = QStringLiteral("（場所なし）");
constexpr int kMaxPlaceLength = 100;
// The rows looked at for the columns' widths: a screenful and more.
constexpr int kFitRows = 200;
// A value column is never widened past this many characters; its tooltip
// holds the rest.
constexpr int kMaxColumnChars = 40;

// The date of the filter, typed as it is shown ("2026/12/19"): where the
// digits filled a part and moved on by themselves, the separator typed
// after them is that same step, not one more.
class TDateBox : public QDateEdit {
  public:
    using QDateEdit::QDateEdit;

  protected:
    // Typing 2026 fills the year and moves to the month by itself; f_MovedOn is then true and the
    // slash that follows is swallowed. Passed on, it would move once more, and the month's digits
    // would land in the day. After a part left unfilled, such as a single 1 for the month, the
    // flag is false and the separator moves on as usual.
    void keyPressEvent(QKeyEvent* a_Event) override {
        const QString text = a_Event->text();
        const bool separator = text == QStringLiteral("/") || text == QStringLiteral("-") ||
                               text == QStringLiteral(".");
        // Cleared with the first separator, so a second one in a row does its normal work.
        if (separator && f_MovedOn) {
            f_MovedOn = false;
            a_Event->accept();
            return;
        }
        // Taken before the base class handles the key: comparing it afterwards is how a digit's
        // own step to the next part is noticed.
        const int section = currentSectionIndex();
        QDateEdit::keyPressEvent(a_Event);
        f_MovedOn = !text.isEmpty() && text.front().isDigit() && currentSectionIndex() != section;
    }
    // A step made before the box lost the focus has nothing to do with what is typed now.
    void focusInEvent(QFocusEvent* a_Event) override {
        f_MovedOn = false;
        QDateEdit::focusInEvent(a_Event);
    }

  private:
    // True just between a digit that moved to the next part and the key after it; a key passed to
    // the base class sets it anew.
    bool f_MovedOn = false;
};

// The record as the list draws it: a failed or interrupted entry in a
// colour of its own with a mark beside its outcome (a mark, so that it
// shows without colour too), and the tooltips as plain text.
class TRecordLook : public QIdentityProxyModel {
  public:
    TRecordLook(QAbstractItemModel* a_Source, QObject* a_Parent) : QIdentityProxyModel(a_Parent) {
        setSourceModel(a_Source);
    }

    // Changes three roles and passes the others through. Colour and mark depend on how the entry
    // ended, which the source model gives under a role of its own.
    QVariant data(const QModelIndex& a_Index, int a_Role) const override {
        if (a_Role == Qt::ToolTipRole) {
            // An empty tip becomes an invalid QVariant, which the view takes as no tooltip.
            const QString tip = QIdentityProxyModel::data(a_Index, a_Role).toString();
            return tip.isEmpty() ? QVariant() : QVariant(PlainToolTip(tip));
        }
        if (a_Role != Qt::ForegroundRole && a_Role != Qt::DecorationRole) {
            return QIdentityProxyModel::data(a_Index, a_Role);
        }
        const auto kind = static_cast<TWorkOutcomeKind>(
            QIdentityProxyModel::data(a_Index, TWorkRecordTableModel::kOutcomeKindRole).toInt());
        // An invalid value lets the view draw its default colour and no icon.
        if (kind == TWorkOutcomeKind::Done) {
            return {};
        }
        // Failed is dark red with the critical icon; whatever is neither done nor failed gets
        // brown with the warning icon.
        const bool failed = kind == TWorkOutcomeKind::Failed;
        if (a_Role == Qt::ForegroundRole) {
            return failed ? QColor(0xB0, 0x00, 0x00) : QColor(0x9A, 0x52, 0x00);
        }
        // The colour covers the whole row, the mark stands in one column.
        if (a_Index.column() != TWorkRecordTableModel::kOutcomeColumn) {
            return {};
        }
        return QApplication::style()->standardIcon(failed ? QStyle::SP_MessageBoxCritical
                                                          : QStyle::SP_MessageBoxWarning);
    }
};

}  // namespace

// Builds the window but reads no entries; DoProcess_Load does that. a_SetPlace applies a new place
// and returns whether it was accepted. It may be empty, and the place then cannot be changed here.
TFormWorkRecord::TFormWorkRecord(TDialogSeam& a_Dialogs, TWorkRecorder& a_Recorder,
                                 std::function<bool(const QString&)> a_SetPlace, QWidget* a_Parent)
    : QDialog(a_Parent),
      f_Dialogs(a_Dialogs),
      f_Recorder(a_Recorder),
      f_SetPlace(std::move(a_SetPlace)),
      f_Model(this),
      f_Look(new TRecordLook(&f_Model, this)) {
    setWindowTitle(QStringLiteral("作業記録"));
    auto* layout = new QVBoxLayout(this);

    auto* placeRow = new QHBoxLayout;
    placeRow->addWidget(new QLabel(QStringLiteral("作業中の場所:"), this));
    edtPlace = new QLineEdit(f_Recorder.Place(), this);
    edtPlace->setMaxLength(kMaxPlaceLength);
    edtPlace->setPlaceholderText(QStringLiteral("例: 3F 会議室A"));
    edtPlace->setToolTip(QStringLiteral(
        "これから行う読み込み・書き込み・自動判定の記録に付く場所です。変更するまで続きます。"));
    placeRow->addWidget(edtPlace, 1);
    btnPlaceSet = new QPushButton(QStringLiteral("設定"), this);
    placeRow->addWidget(btnPlaceSet);
    layout->addLayout(placeRow);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("表示する場所:"), this));
    cmbPlaceFilter = new QComboBox(this);
    cmbPlaceFilter->setMinimumContentsLength(16);
    filterRow->addWidget(cmbPlaceFilter);
    chkSince = new QCheckBox(QStringLiteral("この日以降:"), this);
    filterRow->addWidget(chkSince);
    // One month back is a starting value; it has no effect until chkSince is ticked.
    edtSince = new TDateBox(QDate::currentDate().addMonths(-1), this);
    edtSince->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    edtSince->setCalendarPopup(true);
    // The whole date beside the calendar's button, whatever the font.
    edtSince->setMinimumWidth(edtSince->sizeHint().width() +
                              edtSince->fontMetrics().averageCharWidth() * 2);
    filterRow->addWidget(edtSince);
    filterRow->addStretch(1);
    layout->addLayout(filterRow);

    lvRecord = new QTableView(this);
    // The view runs on the proxy. An identity proxy keeps rows and columns in place, so a row
    // number from the view is also the row in f_Model, which DoProcess_ShowDetail relies on.
    lvRecord->setModel(f_Look);
    lvRecord->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvRecord->setSelectionMode(QAbstractItemView::SingleSelection);
    lvRecord->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the buttons; the arrows move inside it.
    lvRecord->setTabKeyNavigation(false);
    lvRecord->verticalHeader()->hide();
    // One line per entry at a fixed height: a year of entries lays out at once.
    lvRecord->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lvRecord->setWordWrap(false);
    lvRecord->horizontalHeader()->setStretchLastSection(true);
    // When, where, what and how it ended first; the values after (the CSV
    // keeps its own order).
    const int firstColumns[] = {0, 1, 5, 4, 6, 17, 19, 20, 18, 2, 3};
    // Works from left to right, so a place once filled is not disturbed. The position is asked
    // afresh because each move shifts others: after column 5 has gone to place 2, column 4 stands
    // at place 5 and is moved from there to place 3. Column numbers in the models stay the same,
    // and columns not named follow in their old order.
    for (int visual = 0; visual < static_cast<int>(std::size(firstColumns)); ++visual) {
        QHeaderView* header = lvRecord->horizontalHeader();
        header->moveSection(header->visualIndex(firstColumns[visual]), visual);
    }
    layout->addWidget(lvRecord, 1);

    txtDetail = new QPlainTextEdit(this);
    txtDetail->setReadOnly(true);
    txtDetail->setTabChangesFocus(true);
    // Read with the eyes, not a stop on the way to the buttons.
    txtDetail->setFocusPolicy(Qt::ClickFocus);
    txtDetail->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Four lines of text plus what surrounds them: the frame and the document's margin, each above
    // and below.
    txtDetail->setFixedHeight(txtDetail->fontMetrics().lineSpacing() * 4 +
                              2 * txtDetail->frameWidth() +
                              static_cast<int>(2 * txtDetail->document()->documentMargin()));
    layout->addWidget(txtDetail);

    txtStatus = new QLabel(this);
    // A folder name or warning with < or & in it is shown as it is, not read as markup.
    txtStatus->setTextFormat(Qt::PlainText);
    txtStatus->setWordWrap(true);
    layout->addWidget(txtStatus);

    auto* buttons = new QHBoxLayout;
    btnExportCsv = new QPushButton(QStringLiteral("CSV に書き出す..."), this);
    btnExportPdf = new QPushButton(QStringLiteral("報告書（PDF）を書き出す..."), this);
    btnClose = new QPushButton(QStringLiteral("閉じる"), this);
    buttons->addWidget(btnExportCsv);
    buttons->addWidget(btnExportPdf);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    // Push buttons in a QDialog are auto-default, and Enter in the place box would press one of
    // them besides setting the place.
    for (QPushButton* button : {btnPlaceSet, btnExportCsv, btnExportPdf, btnClose}) {
        button->setAutoDefault(false);
    }
    connect(btnPlaceSet, &QPushButton::clicked, this, &TFormWorkRecord::btnPlaceSetClick);
    // Enter in the place box takes the place, and leaves the window open.
    connect(edtPlace, &QLineEdit::returnPressed, this, &TFormWorkRecord::btnPlaceSetClick);
    connect(btnExportCsv, &QPushButton::clicked, this, &TFormWorkRecord::btnExportCsvClick);
    connect(btnExportPdf, &QPushButton::clicked, this, &TFormWorkRecord::btnExportPdfClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmbPlaceFilter, &QComboBox::currentIndexChanged, this,
            &TFormWorkRecord::DoProcess_ApplyFilter);
    connect(chkSince, &QCheckBox::toggled, this, &TFormWorkRecord::DoProcess_ApplyFilter);
    connect(edtSince, &QDateEdit::dateChanged, this, &TFormWorkRecord::DoProcess_ApplyFilter);
    // Connected after setModel, which gives the view a new selection model; setting another model
    // later would lose this connection.
    connect(lvRecord->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFormWorkRecord::DoProcess_ShowDetail);
    connect(&f_Watch, &TWorkRecordWatch::Changed, this, &TFormWorkRecord::DoProcess_Follow);
    resize(1200, 640);
}

// Order counts here: the places are filled in first because the filter reads the chosen one, and
// the widths come last because they are measured on the filtered rows.
void TFormWorkRecord::DoProcess_Load() {
    // Watched before it is read: nothing added in between goes unseen.
    f_Watch.Watch(f_Recorder.Folder());
    f_Model.SetRecord(IndexWorkRecord(f_Recorder.Folder()));
    DoProcess_FillPlaces();
    DoProcess_ApplyFilter();
    DoProcess_FitColumns(true);
}

// Runs when the watch reports a change. A reindexed record is treated like a new load, with
// filter, current row and widths set again; for other changes this method leaves the current row
// and the detail alone, and columns can just grow.
void TFormWorkRecord::DoProcess_Follow() {
    // Copied before Follow, which brings the model up to date, so that old and new can be
    // compared.
    const QStringList places = f_Model.Places();
    const TWorkRecordChange change = f_Model.Follow(f_Recorder.Folder());
    if (change == TWorkRecordChange::None) {
        return;
    }
    // An entry with a place already listed does not rebuild the filter's list under the user.
    if (f_Model.Places() != places) {
        DoProcess_FillPlaces();
    }
    if (change == TWorkRecordChange::Reindexed) {
        // The place chosen may be gone with the file that held it.
        DoProcess_ApplyFilter();
        DoProcess_FitColumns(true);
        return;
    }
    DoProcess_ShowStatus();
    DoProcess_FitColumns(false);
}

// Rebuilds the filter's list and keeps the chosen place by its data, since its index may have
// changed. The first item stands for all places and carries no data.
void TFormWorkRecord::DoProcess_FillPlaces() {
    const QString chosen =
        cmbPlaceFilter->currentIndex() > 0 ? cmbPlaceFilter->currentData().toString() : QString();
    // Clearing and filling would otherwise apply the filter with half a list. Callers apply it
    // themselves where that is needed.
    const QSignalBlocker blocker(cmbPlaceFilter);
    cmbPlaceFilter->clear();
    cmbPlaceFilter->addItem(kAllPlaces);
    for (const QString& place : f_Model.Places()) {
        cmbPlaceFilter->addItem(place.isEmpty() ? kNoPlace : place, place);
    }
    if (!chosen.isNull()) {
        // findData gives -1 for a place that is gone; max turns that into 0, all places.
        cmbPlaceFilter->setCurrentIndex(std::max(0, cmbPlaceFilter->findData(chosen)));
    }
}

// Builds the filter from the controls, hands it to the model and brings status and detail in line
// with it. The first place item or an unticked date leaves that part of the filter at its default.
void TFormWorkRecord::DoProcess_ApplyFilter() {
    TWorkRecordFilter filter;
    if (cmbPlaceFilter->currentIndex() > 0) {
        filter.Place = cmbPlaceFilter->currentData().toString();
    }
    edtSince->setEnabled(chkSince->isChecked());
    if (chkSince->isChecked()) {
        filter.Since = edtSince->date();
    }
    f_Model.SetFilter(filter);
    if (f_Model.rowCount() > 0) {
        // The newest entry, whole, below the list.
        lvRecord->setCurrentIndex(f_Look->index(0, TWorkRecordTableModel::kTimeColumn));
    }
    DoProcess_ShowStatus();
    // Called outright and not left to the row change signal: with no rows left nothing is made
    // current here, and the detail must not keep an entry that is no longer listed.
    DoProcess_ShowDetail();
}

// Puts the status together line by line: count and folder, a hint when nothing is listed, the
// model's warnings, and the note of the last export if there is one. It also sets the export
// buttons, so it has to run after the rows have changed.
void TFormWorkRecord::DoProcess_ShowStatus() {
    const bool shown = f_Model.rowCount() > 0;
    // Nothing to hand over: no empty export.
    btnExportCsv->setEnabled(shown);
    btnExportPdf->setEnabled(shown);
    // The number is put in first and the path last, so a % sign in a folder name is not taken for
    // a place marker by a later arg().
    QString status = QStringLiteral("%1 件を表示（記録は %2 のフォルダー）")
                         .arg(f_Model.rowCount())
                         .arg(DisplayFilePath(f_Recorder.Folder()));
    // The hint's CR LF breaks become plain line feeds, like those that join the label's other
    // lines.
    if (!shown) {
        status += u'\n' + WorkRecordNoMatchText(f_Model.Places())
                              .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    for (const QString& warning : f_Model.Warnings()) {
        status += u'\n' + warning;
    }
    if (!f_ExportNote.isEmpty()) {
        status += u'\n' + f_ExportNote;
    }
    txtStatus->setText(status);
}

// Without a current row the index is invalid and its row is -1, so DetailText has to cope with -1.
void TFormWorkRecord::DoProcess_ShowDetail() {
    txtDetail->setPlainText(f_Model.DetailText(lvRecord->currentIndex().row()));
}

// Measures the headings and the first rows. a_First sets the measured width outright; otherwise a
// column is just widened, so following new entries does not undo a width the user has made larger.
void TFormWorkRecord::DoProcess_FitColumns(bool a_First) {
    QHeaderView* header = lvRecord->horizontalHeader();
    const QFontMetrics headerFont = header->fontMetrics();
    const QFontMetrics cellFont = lvRecord->fontMetrics();
    // Room around a text as the style draws a heading and a cell, and a
    // little more, so that nothing touches the next column.
    const int headerRoom = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                           headerFont.averageCharWidth() * 2;
    const int cellRoom = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvRecord) +
                         cellFont.averageCharWidth() * 2;
    const int iconRoom = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, lvRecord) +
                         cellFont.averageCharWidth();
    // Later rows are not measured, which bounds the work for a long record.
    const int rows = std::min(f_Model.rowCount(), kFitRows);
    for (int column = 0; column < f_Model.columnCount(); ++column) {
        int width =
            headerFont.horizontalAdvance(f_Model.headerData(column, Qt::Horizontal).toString()) +
            headerRoom;
        // The time and how it ended whole; a long name or value is cut, its
        // tooltip and the detail below hold it.
        const bool whole = column == TWorkRecordTableModel::kTimeColumn ||
                           column == TWorkRecordTableModel::kOutcomeColumn;
        // The cap holds for cells, not for the heading, which width starts from. With an average
        // character of 7 pixels it is 280: a value 500 wide counts as 280, while a heading of 300
        // stays 300.
        const int cap =
            whole ? std::numeric_limits<int>::max() : cellFont.averageCharWidth() * kMaxColumnChars;
        for (int row = 0; row < rows; ++row) {
            // Taken from f_Model and not from the proxy, so the tooltip is the original text,
            // before PlainToolTip, and can be split at its CR LF breaks.
            const QModelIndex index = f_Model.index(row, column);
            int text = 0;
            if (column == TWorkRecordTableModel::kOutcomeColumn) {
                // The first line whole, and after it what room there is of
                // the rest, its cut shown by the ellipsis.
                const QString outcome = index.data(Qt::ToolTipRole).toString();
                const QString first = outcome.section(QStringLiteral("\r\n"), 0, 0);
                text = cellFont.horizontalAdvance(first);
                if (first.size() < outcome.size()) {
                    // With an average character of 7, a first line of 100 and an ellipsis of 12
                    // need 112; a full text of 400 is held to 280, so 280 wins. A first line of
                    // 350 needs 362 and goes past the 280.
                    text = std::max(text + cellFont.horizontalAdvance(QStringLiteral(" …")),
                                    std::min(cellFont.horizontalAdvance(index.data().toString()),
                                             cellFont.averageCharWidth() * kMaxColumnChars));
                }
                // TRecordLook puts a mark beside such an outcome, and the text needs its room next
                // to it.
                if (index.data(TWorkRecordTableModel::kOutcomeKindRole).toInt() !=
                    static_cast<int>(TWorkOutcomeKind::Done)) {
                    text += iconRoom;
                }
            } else {
                text = cellFont.horizontalAdvance(index.data().toString());
            }
            width = std::max(width, std::min(cap, text + cellRoom));
        }
        if (a_First || width > lvRecord->columnWidth(column)) {
            lvRecord->setColumnWidth(column, width);
        }
    }
}

// Takes the place without surrounding blanks. The box gets the trimmed text once the place is
// accepted; on a refusal the typed text stays for correction.
void TFormWorkRecord::btnPlaceSetClick() {
    const QString place = edtPlace->text().trimmed();
    if (f_SetPlace && f_SetPlace(place)) {
        edtPlace->setText(place);
    }
}

void TFormWorkRecord::btnExportCsvClick() {
    DoProcess_Export(TWorkExport::Csv);
}

void TFormWorkRecord::btnExportPdfClick() {
    DoProcess_Export(TWorkExport::Pdf);
}

// Exports the rows listed now, in either format. The bytes are built whole in memory before the
// file is written, and cancelling the file dialog ends it with nothing changed.
void TFormWorkRecord::DoProcess_Export(TWorkExport a_Export) {
    if (f_Model.rowCount() == 0) {
        return;  // the buttons are off while nothing is shown
    }
    const bool pdf = a_Export == TWorkExport::Pdf;
    // A proposal with today's date in the name, so a second export on the same day proposes the
    // same name. AskSaveFileName puts the chosen path into this same variable.
    QString path = QDir(WorkExportFolder(f_Recorder.IniFile(), a_Export))
                       .filePath(QStringLiteral("pjconfig-record-%1.%2")
                                     .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")),
                                          pdf ? QStringLiteral("pdf") : QStringLiteral("csv")));
    if (!f_Dialogs.AskSaveFileName(
            pdf ? QStringLiteral("報告書（PDF）を書き出す") : QStringLiteral("CSV に書き出す"),
            pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("CSV (*.csv)"), path)) {
        return;
    }
    // Taken once, after the file dialog, as the watch can bring in entries while that is open. The
    // file and the count in the final message then come from the same list.
    const QList<TWorkRecordEntry> entries = f_Model.ShownEntries();
    QByteArray bytes;
    if (pdf) {
        TWorkReportInfo info;
        info.Site = WorkReportSite(entries, f_Model.Filter().Place);
        info.Version = QStringLiteral(PJCONFIG_FILE_VERSION);
        info.Made = QDateTime::currentDateTime();
        bytes = WorkReportPdf(entries, info);
    } else {
        bytes = WorkRecordCsv(entries);
    }
    // An empty reason means written. On a failure the method ends before the folder is remembered.
    const QString reason = ReplaceRegularFile(path, bytes, TIfMissing::Create);
    if (!reason.isEmpty()) {
        f_Dialogs.ShowError(
            QStringLiteral("書き出せませんでした: %1\r\n%2").arg(DisplayFilePath(path), reason),
            QStringLiteral("エラー"));
        return;
    }
    // The next export of this kind starts where this one went.
    f_ExportNote.clear();
    // The export is already done here, so a settings file that cannot be written is told in the
    // status and does not turn the export into a failure. Without a settings file nothing is
    // remembered.
    if (!f_Recorder.IniFile().isEmpty()) {
        try {
            SaveWorkExportFolder(f_Recorder.IniFile(), a_Export, QFileInfo(path).absolutePath());
        } catch (const EIniFileError& e) {
            f_ExportNote =
                QStringLiteral("書き出し先のフォルダーは設定ファイルに残せませんでした: %1")
                    .arg(e.Message());
        }
    }
    // Shows the note set above, or takes away the one of the export before.
    DoProcess_ShowStatus();
    f_Dialogs.ShowInformation(
        QStringLiteral("%1 件を書き出しました: %2").arg(entries.size()).arg(DisplayFilePath(path)),
        QStringLiteral("情報"));
}
