#pragma once

#include "wf_WorkRecordView.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TDialogSeam;
class TWorkRecorder;

// "作業記録": the place of the box at hand, and the record, newest first,
// filtered by place and day, with its exports. The record and its files
// live below the windows; this window holds the controls.
class TFormWorkRecord : public QDialog {
    Q_OBJECT
  public:
    // a_SetPlace: takes a new place for the program (kept in the settings
    // file, shown in the main window); false when it could not be kept.
    TFormWorkRecord(TDialogSeam& a_Dialogs, TWorkRecorder& a_Recorder,
                    std::function<bool(const QString&)> a_SetPlace, QWidget* a_Parent = nullptr);

    // Reads the record afresh, keeping the filter.
    void DoProcess_Load();
    const TWorkRecordTableModel& Model() const { return f_Model; }

    // --- controls -----------------------------------------------------------
    QLineEdit* edtPlace;
    QPushButton* btnPlaceSet;
    QComboBox* cmbPlaceFilter;
    QCheckBox* chkSince;
    QDateEdit* edtSince;
    QTableView* lvRecord;
    QLabel* txtStatus;
    QPushButton* btnExportCsv;
    QPushButton* btnExportPdf;
    QPushButton* btnClose;

    // --- handlers -------------------------------------------------------------
    void btnPlaceSetClick();
    void btnExportCsvClick();
    void btnExportPdfClick();

  private:
    void DoProcess_ApplyFilter();
    void DoProcess_Export(bool a_Pdf);

    TDialogSeam& f_Dialogs;
    TWorkRecorder& f_Recorder;
    std::function<bool(const QString&)> f_SetPlace;
    TWorkRecordTableModel f_Model;
    QStringList f_Warnings;
};
