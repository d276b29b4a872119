#pragma once

#include <QString>

#include <functional>

class TEnvSettings;
class THardwareStatus;
class TPjSettings;
class TPjSettingsList;
class TPjSettings_ReadTemp;
class TRsPortSettingsList;
class Tmod_IF_ForHardware;

// What the read and write dialogues need from the program that runs them:
// the main window, or the command-line front end.
class TSettingsTransferHost {
  public:
    virtual ~TSettingsTransferHost() = default;
    // Index of the chosen RS port: 0 for "RS-232C-1", 1 for "RS-232C-2".
    virtual int RsPortIndex() const = 0;
    // The "Open" action: opens the device link on the chosen COM port at
    // 38400 bit/s, no parity, RTS/CTS, and remembers the result.
    virtual bool DoProcess_ComPortOpen() = 0;
    // One outcome message: an error box ("エラー") or an information box
    // ("情報").
    virtual void ShowErrorMessage(const QString& a_Text) = 0;
    virtual void ShowInformationMessage(const QString& a_Text) = 0;
    // A read stored what it found as the read-back entry of a_RsPortNum (1
    // or 2): show it; an entry with id 0 says the port holds no setting.
    // Called before the completion message.
    virtual void DoProcess_ShowReadSettings(int a_RsPortNum) = 0;
    // The step a dialogue waits on, as a status line ("読み込み中 RS-232C-1：
    // 手順 5 / 7（2-3）…"); empty once it has ended, before its message. A
    // host without a status line ignores it.
    virtual void DoProcess_ShowProgress(const QString& /*a_Text*/) {}
    // A line for the log of what the dialogue did to the device; a host
    // whose messages already say it ignores it.
    virtual void DoProcess_WriteLog(const QString& /*a_Text*/) {}
    // A dialogue that went to the device has ended: a_FailureText is the
    // error message about to show (empty: success), a_Cancelled says that
    // Cancel() ended it. Called before the outcome message, so that a record
    // of it is kept first; a read's answers are still in PjSettings_ReadTemp.
    virtual void DoProcess_TransferEnded(bool /*a_IsWrite*/, int /*a_RsPortNum*/,
                                         const QString& /*a_FailureText*/, bool /*a_Cancelled*/) {}
};

// The objects the dialogues work on; the host owns them all.
struct TSettingsTransferData {
    Tmod_IF_ForHardware* Link = nullptr;
    THardwareStatus* HardwareStatus = nullptr;
    const TEnvSettings* EnvSettings = nullptr;
    TPjSettings_ReadTemp* PjSettings_ReadTemp = nullptr;
    TPjSettingsList* PjSettingsList_Read = nullptr;  // two entries, one per RS port
    const TPjSettingsList* PjSettingsList = nullptr;
    const TRsPortSettingsList* RsPortSettingsList = nullptr;
};

// Reading the projector setting the device holds for one RS port, and
// writing the assigned setting into it, as one dialogue each with the
// device's projector-configuration mode: start the mode, the requests, end
// the mode (without update after a read, with update after a write), then
// one message. Runs on the GUI thread; the acknowledgement waits keep the
// event loop going. The mode end is not awaited, but the next dialogue
// starts only once its answer has come or its answer time is over; a host
// that ends calls Tmod_IF_ForHardware::DoProcess_WaitPendingAck first.
class TSettingsTransfer {
  public:
    enum class TResult {
        Done,         // the success message was shown
        Failed,       // the error message was shown
        Busy,         // a dialogue was already running: nothing was done
        Cancelled,    // Cancel() ended it: no message
        Interrupted,  // Interrupt() ended it: the message says in what state
    };

    TSettingsTransfer(const TSettingsTransferData& a_Data, TSettingsTransferHost& a_Host);

    TResult DoProcess_ReadRsPortSettings();
    // A setting WriteRefusalText refuses is not written: the error message,
    // and nothing goes to the device.
    TResult DoProcess_WriteRsPortSettings();
    // Why a_Setting of a_List cannot be written into the device (its id
    // does not name it alone, or one of its commands is no command text), as
    // the write's error message; empty when it can. Null (no setting, which
    // erases the device's) can always be written.
    static QString WriteRefusalText(const TPjSettingsList& a_List, const TPjSettings* a_Setting);
    // Whether a write now would erase the device's setting for the host's
    // RS port: the port has no setting assigned, and "no setting" is sent.
    bool WriteErases() const;
    // Copies the collected answers into the read-back entry of a_RsPortNum,
    // stops taking projector-configuration answers and lets the host show it.
    void DoProcess_StoreReadSettings(int a_RsPortNum);

    bool IsRunning() const { return f_Running; }
    // Ends a running dialogue at once, as the program closes: no further
    // request and no message; once the mode start has gone out, the mode
    // ends without update now (its answer not awaited), so that the device
    // is not left in it, and the host hears of the end (a_Cancelled) before
    // this returns: a program ended by the session's end may never get back
    // to the dialogue. The caller then closes the link so that a pending
    // wait returns at once. Once the dialogue is ending (its mode end sent,
    // its message showing) it does nothing.
    void Cancel();
    // Ends a running dialogue at its next look (the user asked to stop): no
    // further request; once the mode start has gone out, the mode ends
    // without update and its answer is awaited; the error message says that
    // the dialogue was interrupted and in what state the device is. Once the
    // dialogue is ending it does nothing: it ends as it was going to.
    void Interrupt();
    // The error text of the last dialogue; empty after a success.
    const QString& FailureText() const { return f_FailureText; }
    // Whether Interrupt() ended the last dialogue, and then the state the
    // device was left in, as the error message ends ("対象機器は…"); empty
    // when nothing had gone out.
    bool IsInterrupted() const { return f_Interrupted; }
    const QString& InterruptedState() const { return f_InterruptedState; }

  private:
    enum class TKind { Read, Write };
    TResult DoProcess_Transfer(TKind a_Kind);
    // Tells the host which of a_Total steps is under way (1 for the mode
    // start) and names it as its failure message would ("1", "2-3").
    void DoProcess_Progress(TKind a_Kind, int a_RsPortNum, int a_Step, int a_Total,
                            const QString& a_Name) const;
    QString DoProcess_ReadSteps(int a_RsPortNum);
    QString DoProcess_WriteSteps(int a_RsPortNum);
    QString StartFailureText(TKind a_Kind) const;
    // The saved assignment of the port, never what a chooser shows; null
    // for none.
    const TPjSettings* AssignedSetting(int a_RsPortNum) const;
    std::function<bool()> Guarded(std::function<bool()> a_Send) const;
    void DoProcess_Finish(TKind a_Kind, int a_RsPortNum, bool a_StartFailed);
    // After Interrupt(): the mode end without update, awaited, and the text
    // that says how the dialogue ended.
    QString DoProcess_InterruptedText(TKind a_Kind);

    TSettingsTransferData f_Data;
    TSettingsTransferHost& f_Host;
    bool f_Running = false;
    bool f_Cancelled = false;
    bool f_Interrupted = false;
    bool f_StartSent = false;  // the mode start has gone out (or may have)
    bool f_Ending = false;     // DoProcess_Finish has begun
    TKind f_Kind = TKind::Read;
    int f_RsPortNum = 0;
    QString f_FailureText;
    QString f_InterruptedState;
};
