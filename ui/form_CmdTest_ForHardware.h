#pragma once

#include "LogPane.h"
#include "cls_EnvSettings.h"

#include <QAbstractSpinBox>
#include <QDialog>
#include <QList>
#include <QStringList>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TCslBoxStatus;
class TDialogSeam;
class THardwareStatus;
class TThrottledCall;
class Tmod_IF_ForHardware;
struct TCmdTestCall;

// A spin field as the console's fields behave: typing takes digits, signs
// and the decimal point only, but any text may stand in it (a pasted one
// too), since the console checks the text itself. Every value stored is
// clamped into the range; reading gives the text as a whole number, else
// the minimum.
class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
  public:
    TSpinEdit(int a_Min, int a_Max, int a_Value, int a_MaxLength, QWidget* a_Parent = nullptr);

    int MinValue() const { return f_Min; }
    int MaxValue() const { return f_Max; }
    int Value() const;
    void SetValue(int a_Value);
    QLineEdit* Edit() const { return lineEdit(); }

    void stepBy(int a_Steps) override;
    QValidator::State validate(QString& a_Input, int& a_Pos) const override;

  signals:
    // The text changed, by the operator or by the program.
    void TextChange();

  protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* a_Event) override;

  private:
    int f_Min;
    int f_Max;
};

// The command test console: sends the device's run-time commands one at a
// time through the device link and shows the status the device answers. The
// model and debug mode are fixed when it is created; closing only hides it.
class TFormCmdTest_ForHardware : public QDialog {
    Q_OBJECT
  public:
    // The model comes from the settings file, IniFileFullPath().
    explicit TFormCmdTest_ForHardware(bool a_DebugMode, QWidget* a_Parent = nullptr);
    TFormCmdTest_ForHardware(bool a_DebugMode, QWidget* a_Parent, const QString& a_IniFileFullPath);
    ~TFormCmdTest_ForHardware() override;

    // What the console works with, all owned elsewhere: the link it sends
    // through, the status objects the answers go into, the message boxes.
    void SetModules(Tmod_IF_ForHardware* a_Link, const THardwareStatus* a_HardwareStatus,
                    const TCslBoxStatus* a_CslBoxStatus, TDialogSeam* a_Dialogs);

    // Rewrites every value text of the status list from the status objects.
    // From any thread: another thread waits until the GUI thread has done it.
    void DoProcess_UpdateGui_lvHardwareStatus_RunningStatus();
    // The same for every answer of a chatty device: now after a quiet
    // spell, otherwise at most every kStatusRefreshMSec.
    void RequestStatusRefresh();
    static constexpr int kStatusRefreshMSec = 100;

    TLogPane* memoLog() const { return f_memoLog; }
    bool DebugMode() const { return f_DebugMode; }
    const QString& Model() const { return f_EnvSettings.Model(); }
    // Row numbers of the status list in display order.
    const QStringList& ListItem_HardwareStatus() const { return f_ListItem_HardwareStatus; }

    // --- controls, reached by name as the handlers and tests need them ----
    QTabWidget* pcCmdTest;
    QWidget* tabRun_General;
    QWidget* tabRun_Av;
    QWidget* tabCslDebug;

    QGroupBox* grpCmdTest_MOD;
    QComboBox* cmbMode_CmdType;
    QPushButton* btnMode_Exec;
    QGroupBox* grpCmdTest_PWR;
    QComboBox* cmbPower_CmdType;
    QPushButton* btnPower_Exec;
    std::array<QCheckBox*, 8> chkDsw;  // chkDsw_1 ... chkDsw_8
    QGroupBox* grpCmdTest_GPO;
    QComboBox* cmbGpo_PortNum;
    QComboBox* cmbGpo_CmdType;
    QPushButton* btnGpo_Exec;
    TSpinEdit* spinGpo_1ShotTimeMSec;
    QGroupBox* grpCmdTest_PJP;
    QComboBox* cmbPjPower_PortNum;
    QComboBox* cmbPjPower_CmdType;
    QPushButton* btnPjPower_Exec;

    QGroupBox* grpCmdTest_HOP;
    QComboBox* cmbHdmiOutput_PortNum;
    QComboBox* cmbHdmiOutput_CmdType;
    QPushButton* btnHdmiOutput_Exec;
    QCheckBox* chkHdmiOutput_Blackout;
    QGroupBox* grpCmdTest_PiP;
    QComboBox* cmbPiP_PortNum;
    QComboBox* cmbPiP_CmdType;
    QPushButton* btnPiP_Exec;
    QRadioButton* rdoPiP_StandardMode;
    QGroupBox* grpPiP_StandardMode;
    QCheckBox* chkPiP_Enable;
    TSpinEdit* spinPiP_Size;
    TSpinEdit* spinPiP_PositionX;
    TSpinEdit* spinPiP_PositionY;
    QRadioButton* rdoPiP_DivisionMode;
    QGroupBox* grpPiP_DivisionMode;
    QComboBox* cmbPiP_Division;
    QGroupBox* grpCmdTest_AOP;
    QComboBox* cmbAudioOutput_CmdType;
    QPushButton* btnAudioOutput_Exec;
    QGroupBox* grpCmdTest_VLI;
    QComboBox* cmbVol_InputSource_CmdType;
    QPushButton* btnVol_InputSource_Exec;
    std::array<TSpinEdit*, 5> spinVol_InputSource;  // spinVol_InputSource_1 ... _5
    QCheckBox* chkVol_InputSource_Mute;
    QGroupBox* grpCmdTest_VLM;
    QComboBox* cmbVol_Mic_CmdType;
    QPushButton* btnVol_Mic_Exec;
    TSpinEdit* spinVol_Mic;
    QCheckBox* chkVol_Mic_Mute;

    QGroupBox* grpCmdTest_VLT;
    QComboBox* cmbBatteryLevel_CmdType;
    QPushButton* btnBatteryLevel_Exec;

    QTreeWidget* lvHardwareStatus;

    // --- handlers ----------------------------------------------------------
    // Each time the window is shown.
    void FormShow();
    // The enabling rules of the active tab; run whenever the event queue
    // runs empty while the console shows.
    void ApplicationEvents1Idle();
    void btnMode_ExecClick();
    void btnPower_ExecClick();
    void btnGpo_ExecClick();
    void btnPjPower_ExecClick();
    void btnHdmiOutput_ExecClick();
    void btnPiP_ExecClick();
    void btnAudioOutput_ExecClick();
    void btnVol_InputSource_ExecClick();
    void btnVol_Mic_ExecClick();
    void btnBatteryLevel_ExecClick();
    void rdoPiP_ModeClick();
    // The check of a changed spin field (not the picture-in-picture ones).
    void spinValue_Change(TSpinEdit* a_Spin);

  public slots:
    void setVisible(bool a_Visible) override;

  protected:
    void showEvent(QShowEvent* a_Event) override;
    void keyPressEvent(QKeyEvent* a_Event) override;

  private:
    void Init_Controls();
    QWidget* Init_RunGeneralTab();
    QWidget* Init_RunAvTab();
    QWidget* Init_CslDebugTab();
    void Init_ModelLists();
    void Init_StatusRows();
    TSpinEdit* NewCheckedSpin(int a_Min, int a_Max, int a_Value, int a_MaxLength,
                              QWidget* a_Parent);
    void DoProcess_UpdateStatusTexts();
    void DoProcess_Exec(const TCmdTestCall& a_Call);

    TLogPane* f_memoLog;
    TThrottledCall* f_StatusRefresh;
    bool f_DebugMode;
    TEnvSettings f_EnvSettings;
    QStringList f_ListItem_HardwareStatus;
    // The list's rows, parallel to f_ListItem_HardwareStatus.
    QList<QTreeWidgetItem*> f_StatusItems;

    Tmod_IF_ForHardware* f_Link = nullptr;
    const THardwareStatus* f_HardwareStatus = nullptr;
    const TCslBoxStatus* f_CslBoxStatus = nullptr;
    TDialogSeam* f_Dialogs = nullptr;
    QMetaObject::Connection f_IdleConnection;
};
