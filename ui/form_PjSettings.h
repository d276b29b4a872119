#pragma once

#include "LogPane.h"
#include "form_PjProbe.h"
#include "wf_PjSettingsEdit.h"

#include <QDialog>
#include <QList>
#include <QMetaObject>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TDialogSeam;
class TFormPjProbe;
class TPjSettings;
class Tmod_IF_Pj;

// A match of "自動判定..." taken for an RS port; the caller assigns it once the
// dialog has saved ("OK").
struct TPjProbeAssignment {
    int PjSettingId = 0;  // 0: none
    int RsPortIndex = -1;
};

// "プロジェクター通信設定": the library of projector settings. It edits a
// working list of its own, loaded at each opening; "OK" saves it, Cancel
// drops it. Presets are shown but inert.
class TFormPjSettings : public QDialog {
    Q_OBJECT
  public:
    explicit TFormPjSettings(TDialogSeam& a_Dialogs, QWidget* a_Parent = nullptr);

    // The direct projector link and the COM port chosen in the main window,
    // for the command test.
    void SetModules(Tmod_IF_Pj* a_IF_Pj, std::function<QString()> a_ComPortNum);
    // Handed to every "自動判定..." run: keeps the work record.
    void SetProbeEnded(TFormPjProbe::TProbeEnded a_ProbeEnded) {
        f_ProbeEnded = std::move(a_ProbeEnded);
    }
    // The device's RS ports a match of "自動判定..." may be assigned to, and
    // the one chosen in the main window.
    void SetRsPorts(const QStringList& a_RsPorts, int a_RsPortIndex);

    // Before each modal showing. a_PjSettings_Read: a read-back entry to add
    // as a user entry (mode 1), or null (mode 0). False when the settings
    // file cannot be read (the error has been shown; do not open).
    bool Init_BeforeFormShow(const TPjSettings* a_PjSettings_Read, int a_Type_Open_PjSetting_From);
    // Ids of the settings deleted in this opening; valid after "OK".
    const QList<int>& DeletedIdList() const { return f_Editor.DeletedIdList(); }
    TLogPane* memoLog() const { return f_memoLog; }
    // Where the program's log lines go while the dialog shows: the probe's
    // pane while that runs on top, else memoLog.
    TLogPane* ActiveLogPane() const;
    // After OK: the match taken in "自動判定...", to be assigned.
    const TPjProbeAssignment& ProbeAssignment() const { return f_ProbeAssignment; }
    // After OK: the save's line for the log, or empty.
    QString SaveNote() const { return f_Editor.SaveNote(); }
    const TPjSettingsEditor& Editor() const { return f_Editor; }

    // --- controls ---------------------------------------------------------
    QComboBox* cmbPjSettingsList;
    QPushButton* btnAdd;
    QPushButton* btnDel;
    QPushButton* btnProbe;
    QLabel* txtEditDeleted;
    QWidget* panelMain;
    QLineEdit* edtPjSettingName;
    QPushButton* btnPjSettingNameEdit;
    QLabel* txtEditDisabled;
    QComboBox* cmbBaudrate;
    QComboBox* cmbParity;
    QComboBox* cmbFlowControl;
    QSpinBox* edtCmdResponseCheckInterval;
    QSpinBox* edtCmdReceieveTimeout;
    QTableWidget* lvCmdList;
    QPushButton* btnCmdEdit;
    QPushButton* btnCmdTest;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // --- handlers -----------------------------------------------------------
    void btnAddClick();
    void btnDelClick();
    void btnPjSettingNameEditClick();
    void btnCmdEditClick();
    void btnCmdTestClick();
    // "自動判定...": the probe over the working list; a match taken is made
    // current, its time-out raised where suggested, and saved as OK does.
    void btnProbeClick();
    void btnOkClick();
    void ApplicationEvents1Idle();

  public slots:
    void done(int a_Result) override;
    void setVisible(bool a_Visible) override;

  protected:
    void showEvent(QShowEvent* a_Event) override;
    void hideEvent(QHideEvent* a_Event) override;
    // Enter in the name box confirms the name instead of closing the dialog.
    bool eventFilter(QObject* a_Watched, QEvent* a_Event) override;

  private:
    void DoProcess_FillChooser(const TPjSettings* a_PjSettings);
    void DoProcess_ShowCurrent();
    void DoProcess_ClearEditors();
    void cmbPjSettingsListChange(int a_Index);
    void DoProcess_StoreParams();
    void DoProcess_StoreCmds();
    int SelectedCmdRow() const;

    TDialogSeam& f_Dialogs;
    Tmod_IF_Pj* f_IF_Pj = nullptr;
    std::function<QString()> f_ComPortNum;
    TFormPjProbe::TProbeEnded f_ProbeEnded;
    TPjSettingsEditor f_Editor;
    TMyComPortSettings f_ComSettings;
    TLogPane* f_memoLog;
    QStringList f_RsPorts;
    int f_RsPortIndex = 0;
    TFormPjProbe* f_Probe = nullptr;  // while it shows
    TPjProbeAssignment f_ProbeAssignment;
    QMetaObject::Connection f_IdleConnection;
    bool f_Showing = false;  // controls are being filled, not edited
};
