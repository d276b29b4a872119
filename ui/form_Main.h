#pragma once

#include "CL_cls_HardwareStatus.h"
#include "CL_cls_PjSettings.h"
#include "LogPane.h"
#include "SystemPorts.h"
#include "cls_EnvSettings.h"
#include "cls_RsPortSettings.h"
#include "wf_Compare.h"
#include "wf_MainView.h"
#include "wf_PortChoice.h"
#include "wf_SettingsTransfer.h"
#include "wf_WorkRecorder.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TDialogSeam;
class TFormCmdTest_ForHardware;
class TFormPjSettings;
class TFormWorkRecord;
class TStatusLamp;
struct TPjProbeAssignment;
class Tmod_IF_ForHardware;
class Tmod_IF_Pj;

// The main window: the COM port of the device link, the log, and the tab
// "通信ポート設定" with the RS-port assignments and the read and write
// dialogues. It owns the settings and status objects for the whole run.
class TFormMain : public QMainWindow, private TSettingsTransferHost {
    Q_OBJECT
  public:
    explicit TFormMain(TDialogSeam& a_Dialogs, QWidget* a_Parent = nullptr);
    ~TFormMain() override;

    // The initialisation before the window first shows: settings file,
    // "/debug", caption, settings and status objects, COM port list, views.
    // On failure it shows the one message and returns false; the program
    // then ends without showing the window.
    bool FormCreate(const QStringList& a_Arguments, const QString& a_ExeFullPath,
                    const QStringList& a_ComPorts);
    // From now on the COM port list is read again from a_Source each time
    // its drop-down opens, while the device link is closed.
    void SetComPortSource(TComPortSource a_Source);
    // The modules created after the window, in the program's start order.
    // The dialogs may be null here and come later through SetDialogs.
    void SetModules(Tmod_IF_ForHardware* a_IF_ForHardware, TFormPjSettings* a_FormPjSettings,
                    TFormCmdTest_ForHardware* a_FormCmdTest, Tmod_IF_Pj* a_IF_Pj);
    // The settings dialog and the console, which the program builds after
    // the window's first paint (the window needs neither to show).
    void SetDialogs(TFormPjSettings* a_FormPjSettings, TFormCmdTest_ForHardware* a_FormCmdTest);

    // One log line, from any thread, to the pane of the dialog showing.
    void DoProcess_WriteDebugMemo(const QString& a_LogStr);
    void DoProcess_ShowPjSettingsForm(const TPjSettings* a_PjSettings_Read,
                                      int a_Type_Open_PjSetting_From);

    bool DebugMode() const { return f_DebugMode; }
    // The product name: the caption of the program's own error boxes.
    const QString& ApplicationTitle() const { return f_ApplicationTitle; }
    QString ComPortNum() const;
    const TMyComPortSettings& ComSettings() const { return f_ComSettings; }
    const TEnvSettings& EnvSettings() const { return f_EnvSettings; }
    THardwareStatus& HardwareStatus() { return f_HardwareStatus; }
    TCslBoxStatus& CslBoxStatus() { return f_CslBoxStatus; }
    TPjSettings_ReadTemp& PjSettings_ReadTemp() { return f_PjSettings_ReadTemp; }
    const TPjSettingsList& PjSettingsList() const { return f_PjSettingsList; }
    const TPjSettingsList& PjSettingsList_Read() const { return f_PjSettingsList_Read; }
    const TRsPortSettingsList& RsPortSettingsList() const { return f_RsPortSettingsList; }
    bool IsComPortOpenBtnOn() const { return f_IsComPortOpenBtnOn; }
    const TSettingsTransfer& Transfer() const { return *f_Transfer; }
    TWorkRecorder& Recorder() { return f_Recorder; }

    // --- controls, reached by name as the handlers and tests need them ----
    QComboBox* cmbComPortList;
    QPushButton* btnComPort_Open;
    QPushButton* btnComPort_Close;
    TStatusLamp* ComLed_Conn;
    TStatusLamp* ComLed_Cts;
    QTabWidget* pcMain;
    QLabel* txt_Model;
    QComboBox* cmbRsPortSettings_Port;
    QPushButton* btnRsPortSettings_Read;
    QPushButton* btnRsPortSettings_Write;
    QLabel* txtEditDisabled;
    QComboBox* cmbPjSettingsList;
    QPushButton* btnPjSettingsList_ItemChange;
    QPushButton* btnAddReadSettings;
    QTreeWidget* lvPjSettings;
    // Beside a read-back entry: what its comparison shows, in one line.
    QLabel* txtCompareNote;
    QPlainTextEdit* memoRsPortSettings_CmdStr;
    TLogPane* memoLog;
    QAction* menuFile_SaveLog;
    QAction* menuFile_WorkRecord;
    QAction* menuTools_PjSettings;
    QAction* menuTools_CmdTest_ForHardware;

    // --- handlers ----------------------------------------------------------
    void btnComPort_OpenClick();
    void btnComPort_CloseClick();
    void btnRsPortSettings_ReadClick();
    void btnRsPortSettings_WriteClick();
    void btnPjSettingsList_ItemChangeClick();
    void btnAddReadSettingsClick();
    // Writes the log pane of the window that shows to a file the operator
    // chooses.
    void menuFile_SaveLogClick();
    // "作業記録...": the place and the record, in a window that stays open
    // beside this one.
    void menuFile_WorkRecordClick();
    TFormWorkRecord* FormWorkRecord() const { return f_FormWorkRecord.get(); }
    // Takes a_Place for the work at hand: kept in the settings file, shown in
    // the title. False (after the error box) when the file would not take it.
    bool DoProcess_SetWorkPlace(const QString& a_Place);
    void menuTools_PjSettingsClick();
    void menuTools_CmdTest_ForHardwareClick();
    // The enabling rules. They run at the end of the event-loop turn of any
    // change of what they read (RequestEnabling), not on every turn: under
    // a chatty device those are hundreds a second.
    void ApplicationEvents1Idle();

    // --- display operations of the tab -------------------------------------
    void DoProcess_UpdateGui_cmbPjSettingsList();
    void DoProcess_SelectGui_cmbPjSettingsList(const TPjSettings* a_PjSettings);
    void DoProcess_UpdateGui_lvPjSettings(const TPjSettings* a_PjSettings);
    void DoProcess_ShowRsPortSettings(int a_PortIndex);
    // Beside a read-back entry: the assigned setting's values, differing
    // rows marked; otherwise the third column is hidden.
    void DoProcess_UpdateGui_lvPjSettings_Compared(const TPjSettings* a_PjSettings);
    // Assigns a setting to an RS port and saves it at once, as "変更" does;
    // false (after the error box) when the file would not take it.
    bool DoProcess_AssignPjSetting(int a_PortIndex, int a_PjSettingId);

  public slots:
    void setVisible(bool a_Visible) override;

  protected:
    void showEvent(QShowEvent* a_Event) override;
    // A drop-down list opening or closing changes what the rules give.
    bool eventFilter(QObject* a_Watched, QEvent* a_Event) override;
    void closeEvent(QCloseEvent* a_Event) override;

  private:
    void Init_Controls();
    QWidget* Init_PortSettingsTab();
    void DoProcess_UpdateGui_cmbComPortList(const QList<TComPortEntry>& a_ComPorts);
    void DoProcess_RefreshComPortList();
    void DoProcess_ApplyModel();
    void DoProcess_RebuildPortSettingsView();
    // A match the settings dialog's "自動判定..." took, after its OK.
    void DoProcess_AssignProbeMatch(const TPjProbeAssignment& a_Assignment);
    void DoProcess_AppendLogLine(const QString& a_LogStr);
    // Adds an entry to the work record; an open record window shows it.
    void DoProcess_AppendWorkRecord(const TWorkRecordEntry& a_Entry);
    void DoProcess_UpdateCaption();
    // Has the enabling rules run once at the end of this event-loop turn.
    void RequestEnabling();
    // The log of the window that shows: the console, else the settings
    // dialog, else the main window's.
    TLogPane* VisibleLogPane() const;
    void cmbRsPortSettings_PortChange(int a_Index);
    void cmbPjSettingsListChange(int a_Index);
    void lvPjSettingsSelectItem();
    const TPjSettings* ChooserSetting() const;
    bool IsDropDownOpen() const;

    // TSettingsTransferHost
    int RsPortIndex() const override;
    bool DoProcess_ComPortOpen() override;
    void ShowErrorMessage(const QString& a_Text) override;
    void ShowInformationMessage(const QString& a_Text) override;
    void DoProcess_ShowReadSettings(int a_RsPortNum) override;
    // The step in the status line and a busy cursor while a dialogue waits.
    void DoProcess_ShowProgress(const QString& a_Text) override;
    void DoProcess_WriteLog(const QString& a_Text) override;
    void DoProcess_TransferEnded(bool a_IsWrite, int a_RsPortNum, const QString& a_FailureText,
                                 bool a_Cancelled) override;

    TDialogSeam& f_Dialogs;
    Tmod_IF_ForHardware* f_IF_ForHardware = nullptr;
    TFormPjSettings* f_FormPjSettings = nullptr;
    TFormCmdTest_ForHardware* f_FormCmdTest = nullptr;
    Tmod_IF_Pj* f_IF_Pj = nullptr;

    TMyComPortSettings f_ComSettings;
    TEnvSettings f_EnvSettings;
    TPjSettingsList f_PjSettingsList;
    TPjSettings_ReadTemp f_PjSettings_ReadTemp;
    TPjSettingsList f_PjSettingsList_Read;
    TRsPortSettingsList f_RsPortSettingsList;
    THardwareStatus f_HardwareStatus;
    TCslBoxStatus f_CslBoxStatus;
    bool f_IsComPortOpenBtnOn = false;
    bool f_DebugMode = false;
    bool f_FirstShown = false;
    QString f_IniFileFullPath;
    QString f_ApplicationTitle;
    TComPortSource f_ComPortSource;
    TLogLineClock f_LogLineClock;
    TPortChoice f_PortChoice;
    // What the settings view shows beside a read-back entry; no rows otherwise.
    TReadBackComparison f_Comparison;
    bool f_FillingComPortList = false;
    bool f_BusyCursor = false;

    std::unique_ptr<TSettingsTransfer> f_Transfer;
    TWorkRecorder f_Recorder;
    // A window of its own (no parent, so never kept above this one), closed
    // and deleted with this one.
    std::unique_ptr<TFormWorkRecord> f_FormWorkRecord;
    QTimer* tmrCtsLamp;
    bool f_EnablingRequested = false;
};
