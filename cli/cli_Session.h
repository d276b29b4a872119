#pragma once

#include "CL_cls_HardwareStatus.h"
#include "CL_cls_PjSettings.h"
#include "cli_Options.h"
#include "cls_EnvSettings.h"
#include "cls_RsPortSettings.h"
#include "dm_IF_ForHardware.h"
#include "wf_SettingsTransfer.h"
#include "wf_WorkRecorder.h"

#include <memory>
#include <optional>

// One run of pjconfig-cli: the settings objects the main window would own,
// the device link, and the read and write dialogues with this program as
// their host. Messages go to standard error, results to standard output.
class TCliSession : public TSettingsTransferHost {
  public:
    // Exit statuses.
    static constexpr int kExit_Done = 0;
    static constexpr int kExit_DeviceFailed = 1;
    static constexpr int kExit_NoMatch = 1;  // record: no entry to export
    static constexpr int kExit_Refused = 2;

    explicit TCliSession(const TCliOptions& a_Options);
    ~TCliSession() override;

    int Run();

    // --- TSettingsTransferHost ---------------------------------------------
    int RsPortIndex() const override { return f_Options.RsPortNum - 1; }
    bool DoProcess_ComPortOpen() override;
    void ShowErrorMessage(const QString& a_Text) override;
    void ShowInformationMessage(const QString& a_Text) override;
    void DoProcess_ShowReadSettings(int) override {}
    void DoProcess_TransferEnded(bool a_IsWrite, int a_RsPortNum, const QString& a_FailureText,
                                 bool a_Cancelled) override;

  private:
    int DoProcess_List();
    int DoProcess_Read();
    int DoProcess_Write();
    int DoProcess_Status();
    int DoProcess_Send();
    int DoProcess_Probe();
    int DoProcess_Record();
    // The setting the write of a_RsPortNum sends: the saved assignment.
    const TPjSettings* AssignedSetting(int a_RsPortNum) const;

    // The limit and the dialog's name checks for --add; the message and
    // false when the name cannot be added to a_PjSettingsList.
    bool CheckAddName(const TPjSettingsList& a_PjSettingsList);
    // Adds the read-back entry of the port as the user setting --add names
    // and saves the list; the new entry's position, 0 after a message.
    int DoProcess_AddReadSettings(const TPjSettings& a_Read);
    int DoProcess_Verify();
    // The read-back of --verify ended without comparing (a_ReadFailure, its
    // message): what the user is told instead, that the write is done but
    // not confirmed, and the device's state after a stop.
    QString UnverifiedText(const QString& a_ReadFailure) const;
    // The one entry of a write with verify that the device took but that
    // was not confirmed: a_Outcome as the user read it.
    void DoProcess_RecordUnverified(const QString& a_Outcome);
    // read --compare: the keys whose values differ, and the exit status.
    int DoProcess_PrintDifferences(const TPjSettings* a_Read, const TPjSettings& a_Library);
    // The RS port must exist on the model.
    bool CheckRsPort();
    // The entry at a_Position as "[a_Heading]" and its keys, or as JSON.
    void PrintSetting(const TPjSettingsList& a_List, int a_Position, const QString& a_Heading);
    // Warnings on standard error about a settings file the command can run
    // with but that is probably not what the user meant.
    void WarnAboutSettings();
    void WriteLog(const QString& a_Text);
    void ShowRefusal(const QString& a_Text);
    void ShowWarning(const QString& a_Text);
    // From the first SIGINT, SIGTERM or SIGHUP during a read or write: the
    // dialogue ends its mode without update and says so.
    void DoProcess_StopRequested(int a_Number);
    bool IsStopRequested() const { return f_StopNumber != 0; }
    // The exit status after a stop: as the signal would have given.
    int StopExitStatus() const { return 128 + f_StopNumber; }
    // The exit status of a dialogue that did not end done (the stop's when
    // it was interrupted); nothing for one that did.
    std::optional<int> FailedDialogueStatus(TSettingsTransfer::TResult a_Result) const;

    TCliOptions f_Options;
    QString f_IniFileFullPath;
    TEnvSettings f_EnvSettings;
    TPjSettingsList f_PjSettingsList;
    TPjSettingsList f_PjSettingsList_Read;
    TRsPortSettingsList f_RsPortSettingsList;
    TPjSettings_ReadTemp f_PjSettings_ReadTemp;
    THardwareStatus f_HardwareStatus;
    TCslBoxStatus f_CslBoxStatus;
    Tmod_IF_ForHardware f_Link;
    std::unique_ptr<TSettingsTransfer> f_Transfer;
    int f_StopNumber = 0;  // the request to stop, 0 for none
    TWorkRecorder f_Recorder;
    bool f_Verifying = false;    // the read of write --verify is running
    bool f_PrintFrames = false;  // send: every frame received goes to stdout
    int f_FramesPrinted = 0;
};
