#pragma once

#include "LogPane.h"
#include "wf_PjProbe.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TDialogSeam;
class TPjSettingsList;
class Tmod_IF_Pj;

// "プロジェクター通信設定の自動判定": which setting of the library the projector
// on the COM port speaks. Tick the settings, "開始", and the table fills in as
// each answer comes; a match can be taken for an RS port ("割り当て"), which
// closes the dialog with that choice. The probe itself lives below the
// windows (TPjProbe); this dialog holds its controls.
class TFormPjProbe : public QDialog, private TPjProbeHost {
    Q_OBJECT
  public:
    // Table columns.
    enum { kColName, kColBaudrate, kColResult, kColTime, kColTimeout, kColAnswer, kColCount };

    // a_List: the settings to offer, in order, read when "開始" is pressed;
    // a_RsPorts: the RS ports a match can be assigned to, a_RsPortIndex the
    // one chosen at first.
    TFormPjProbe(TDialogSeam& a_Dialogs, Tmod_IF_Pj& a_Link, const QString& a_ComPort,
                 const TPjSettingsList& a_List, const QStringList& a_RsPorts, int a_RsPortIndex,
                 QWidget* a_Parent = nullptr);
    ~TFormPjProbe() override;

    // After "割り当て": the probe's row taken and the RS port's index; -1
    // otherwise.
    int TakenRow() const { return f_TakenRow; }
    int TakenRsPortIndex() const { return f_TakenRsPortIndex; }
    const TPjProbe& Probe() const { return f_Probe; }
    // Told of every run that ended once the user has left its result (a new
    // run, "割り当て", the dialog closed): the probe, how it ended and the
    // index of the RS port its match was assigned to, -1 for none.
    using TProbeEnded = std::function<void(const TPjProbe&, TPjProbe::TResult, int)>;
    void SetProbeEnded(TProbeEnded a_ProbeEnded) { f_ProbeEnded = std::move(a_ProbeEnded); }
    TLogPane* memoLog() const { return f_memoLog; }

    // --- controls -----------------------------------------------------------
    QLabel* txtRule;
    QTableWidget* lvProbeResult;
    QProgressBar* pbProbe;
    QLabel* txtStatus;
    QLabel* txtTakeNote;
    QComboBox* cmbRsPort;
    QPushButton* btnStart;
    QPushButton* btnTake;
    QPushButton* btnCancel;  // "中止" while the probe runs, else "閉じる"

    // --- handlers -------------------------------------------------------------
    void btnStartClick();
    void btnTakeClick();

  public slots:
    // Escape, "中止" and the title bar's close while the probe runs cancel
    // it; the dialog stays, with what was found so far.
    void reject() override;
    void setVisible(bool a_Visible) override;

    // However it closes, the last run is told first.
    void done(int a_Result) override;

  protected:
    void showEvent(QShowEvent* a_Event) override;

  private:
    // TPjProbeHost
    void DoProcess_ShowProbeProgress(int a_SendsDone, int a_SendCount, int a_Row) override;
    void DoProcess_ShowProbeRow(int a_Row, const TPjProbeRow& a_Result) override;

    void DoProcess_ShowRow(int a_TableRow, const TPjProbeRow& a_Result);
    void DoProcess_UpdateGui();
    // The counter: rows with their result of the rows ticked for this run,
    // or, before a run, none of the rows ticked now.
    void DoProcess_ShowRowsDone();
    QList<int> TickedRows() const;
    // The probe's row shown in the table's selected row; -1 without one.
    int SelectedProbeRow() const;

    TDialogSeam& f_Dialogs;
    Tmod_IF_Pj& f_Link;
    TProbeEnded f_ProbeEnded;
    QString f_ComPort;
    const TPjSettingsList& f_List;
    TPjProbe f_Probe;
    TLogPane* f_memoLog;
    // Probe row -> table row, for the run that is going on or was last.
    QList<int> f_TableRowOf;
    QList<int> f_CountedTicks;  // the ticks the counter was last set for
    int f_TakenRow = -1;
    int f_TakenRsPortIndex = -1;
    // A run ended that f_ProbeEnded has not been told of yet.
    bool f_RunToRecord = false;
    TPjProbe::TResult f_RunResult = TPjProbe::TResult::Done;
    void DoProcess_RecordRun();
};
