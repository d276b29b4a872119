#pragma once

#include "wf_WorkRecordView.h"
#include "wf_WorkRecorder.h"

#include <QDialog>

#include <functional>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TDialogSeam;
class TWorkRecorder;

// "作業記録": the place of the box at hand, and the record, newest first,
// filtered by place and day, with its exports. A window of its own beside
// the main window, never kept above it; it follows the record's files while
// it is open. The record and its files live below the windows; this window
// holds the controls.
class TFormWorkRecord : public QDialog {
    Q_OBJECT
  public:
    // a_SetPlace: takes a new place for the program (kept in the settings
    // file, shown in the main window); false when it could not be kept.
    TFormWorkRecord(TDialogSeam& a_Dialogs, TWorkRecorder& a_Recorder,
                    std::function<bool(const QString&)> a_SetPlace, QWidget* a_Parent = nullptr);

    // Reads the record afresh, keeping the filter, and follows its files
    // from then on.
    void DoProcess_Load();
    // Takes in what the files gained since (TWorkRecordIndex::Follow): new
    // entries at the top, the rows in sight and the one chosen kept.
    void DoProcess_Follow();
    const TWorkRecordTableModel& Model() const { return f_Model; }

    // --- controls -----------------------------------------------------------
    QLineEdit* edtPlace;
    QPushButton* btnPlaceSet;
    QComboBox* cmbPlaceFilter;
    QCheckBox* chkSince;
    QDateEdit* edtSince;
    QTableView* lvRecord;
    QPlainTextEdit* txtDetail;  // the chosen entry whole
    QLabel* txtStatus;
    QPushButton* btnExportCsv;
    QPushButton* btnExportPdf;
    QPushButton* btnClose;

    // --- handlers -------------------------------------------------------------
    void btnPlaceSetClick();
    void btnExportCsvClick();
    void btnExportPdfClick();

  private:
    void DoProcess_FillPlaces();
    void DoProcess_ApplyFilter();
    void DoProcess_ShowStatus();
    void DoProcess_ShowDetail();
    // Widens the columns to their headings and to the rows in sight: the
    // time and the outcome's first line whole. a_First: from scratch, else
    // only wider.
    void DoProcess_FitColumns(bool a_First);
    void DoProcess_Export(TWorkExport a_Export);

    TDialogSeam& f_Dialogs;
    TWorkRecorder& f_Recorder;
    std::function<bool(const QString&)> f_SetPlace;
    TWorkRecordTableModel f_Model;
    QAbstractItemModel* f_Look;  // f_Model as the list draws it
    TWorkRecordWatch f_Watch;
    QString f_ExportNote;  // a folder that could not be kept, and why
};
