#include "form_WorkRecord.h"

#include "AppVersion.h"
#include "DialogSeam.h"
#include "FileReplace.h"
#include "WorkRecordCsv.h"
#include "WorkReport.h"
#include "WorkReportPdf.h"
#include "wf_WorkRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

namespace {
const QString kAllPlaces = QStringLiteral("（すべての場所）");
const QString kNoPlace = QStringLiteral("（場所なし）");
constexpr int kMaxPlaceLength = 100;
}  // namespace

TFormWorkRecord::TFormWorkRecord(TDialogSeam& a_Dialogs, TWorkRecorder& a_Recorder,
                                 std::function<bool(const QString&)> a_SetPlace, QWidget* a_Parent)
    : QDialog(a_Parent),
      f_Dialogs(a_Dialogs),
      f_Recorder(a_Recorder),
      f_SetPlace(std::move(a_SetPlace)),
      f_Model(this) {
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
    edtSince = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    edtSince->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    edtSince->setCalendarPopup(true);
    filterRow->addWidget(edtSince);
    filterRow->addStretch(1);
    layout->addLayout(filterRow);

    lvRecord = new QTableView(this);
    lvRecord->setModel(&f_Model);
    lvRecord->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvRecord->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRecord->verticalHeader()->hide();
    // One line per entry at a fixed height: a year of entries lays out at once.
    lvRecord->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lvRecord->setWordWrap(false);
    lvRecord->horizontalHeader()->setStretchLastSection(true);
    // What was done and how it ended first; the values after (the CSV keeps
    // its own order).
    const int firstColumns[] = {0, 1, 5, 4, 6, 17, 19, 20, 18, 2, 3};
    for (int visual = 0; visual < static_cast<int>(std::size(firstColumns)); ++visual) {
        QHeaderView* header = lvRecord->horizontalHeader();
        header->moveSection(header->visualIndex(firstColumns[visual]), visual);
    }
    layout->addWidget(lvRecord, 1);

    txtStatus = new QLabel(this);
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
    resize(1200, 640);
}

void TFormWorkRecord::DoProcess_Load() {
    TWorkRecordIndex record = IndexWorkRecord(f_Recorder.Folder());
    f_Warnings = record.Warnings;
    f_Model.SetRecord(std::move(record));
    const QString chosen =
        cmbPlaceFilter->currentIndex() > 0 ? cmbPlaceFilter->currentData().toString() : QString();
    const QSignalBlocker blocker(cmbPlaceFilter);
    cmbPlaceFilter->clear();
    cmbPlaceFilter->addItem(kAllPlaces);
    for (const QString& place : f_Model.Places()) {
        cmbPlaceFilter->addItem(place.isEmpty() ? kNoPlace : place, place);
    }
    if (!chosen.isNull()) {
        cmbPlaceFilter->setCurrentIndex(std::max(0, cmbPlaceFilter->findData(chosen)));
    }
    DoProcess_ApplyFilter();
}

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
    const bool shown = f_Model.rowCount() > 0;
    // Nothing to hand over: no empty export.
    btnExportCsv->setEnabled(shown);
    btnExportPdf->setEnabled(shown);
    QString status = QStringLiteral("%1 件を表示（記録は %2 のフォルダー）")
                         .arg(f_Model.rowCount())
                         .arg(DisplayFilePath(f_Recorder.Folder()));
    if (!shown) {
        status += u'\n' + WorkRecordNoMatchText(f_Model.Places())
                              .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    for (const QString& warning : std::as_const(f_Warnings)) {
        status += u'\n' + warning;
    }
    txtStatus->setText(status);
}

void TFormWorkRecord::btnPlaceSetClick() {
    const QString place = edtPlace->text().trimmed();
    if (f_SetPlace && f_SetPlace(place)) {
        edtPlace->setText(place);
    }
}

void TFormWorkRecord::btnExportCsvClick() {
    DoProcess_Export(false);
}

void TFormWorkRecord::btnExportPdfClick() {
    DoProcess_Export(true);
}

void TFormWorkRecord::DoProcess_Export(bool a_Pdf) {
    if (f_Model.rowCount() == 0) {
        return;  // the buttons are off while nothing is shown
    }
    QString path =
        QDir::home().filePath(QStringLiteral("pjconfig-record-%1.%2")
                                  .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")),
                                       a_Pdf ? QStringLiteral("pdf") : QStringLiteral("csv")));
    if (!f_Dialogs.AskSaveFileName(
            a_Pdf ? QStringLiteral("報告書（PDF）を書き出す") : QStringLiteral("CSV に書き出す"),
            a_Pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("CSV (*.csv)"), path)) {
        return;
    }
    const QList<TWorkRecordEntry> entries = f_Model.ShownEntries();
    QByteArray bytes;
    if (a_Pdf) {
        TWorkReportInfo info;
        info.Site = WorkReportSite(entries, f_Model.Filter().Place);
        info.Version = QStringLiteral(PJCONFIG_FILE_VERSION);
        info.Made = QDateTime::currentDateTime();
        bytes = WorkReportPdf(entries, info);
    } else {
        bytes = WorkRecordCsv(entries);
    }
    const QString reason = ReplaceRegularFile(path, bytes, TIfMissing::Create);
    if (!reason.isEmpty()) {
        f_Dialogs.ShowError(
            QStringLiteral("書き出せませんでした: %1\r\n%2").arg(DisplayFilePath(path), reason),
            QStringLiteral("エラー"));
        return;
    }
    f_Dialogs.ShowInformation(
        QStringLiteral("%1 件を書き出しました: %2").arg(entries.size()).arg(DisplayFilePath(path)),
        QStringLiteral("情報"));
}
