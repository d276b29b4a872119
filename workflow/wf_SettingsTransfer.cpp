#include "wf_SettingsTransfer.h"

#include "CL_cls_HardwareStatus.h"
#include "CL_cls_PjSettings.h"
#include "cls_EnvSettings.h"
#include "cls_RsPortSettings.h"
#include "dm_IF_ForHardware.h"
#include "wf_Messages.h"

#include <QScopeGuard>

#include <functional>
#include <utility>
#include <vector>

namespace {

const QString kReadFailed = QStringLiteral("読み込みに失敗しました。\r\n");
const QString kWriteFailed = QStringLiteral("書き込みに失敗しました。\r\n");
const QString kNoPjConfigMode = QStringLiteral("プロジェクター通信設定モードを実行できません。");
const QString kSendFailed = QStringLiteral("設定値の送信に失敗しました。%1");
const QString kDip_1_5 =
    QStringLiteral("接続の確認と本体DIPスイッチ1-5がONになっているかを確認してください。");
const QString kDip_1_2 =
    QStringLiteral("接続の確認と本体DIPスイッチ1-2がONになっているかを確認してください。");
// A model without DIP switches for the mode: still a failure, never silence.
const QString kCheckConnection = QStringLiteral("接続を確認してください。");

const QString kReadDone = QStringLiteral("読み込みが完了しました。");
const QString kReadDoneNoSetting =
    QStringLiteral("読み込みが完了しました。\r\nプロジェクター通信設定がありません。");
const QString kWriteDone = QStringLiteral(
    "書き込みが完了しました。\r\n［対象機器から設定を読み込む］により結果を確認してください。");

using TStep = std::function<bool()>;

// The first step that fails names itself: "（1）" for the communication
// settings, "（2-1）" to "（2-5）" for the five commands.
QString RunSteps(const QString& a_FailurePrefix, const TStep& a_ComStep,
                 const std::function<bool()>& a_HasSetting, const std::vector<TStep>& a_CmdSteps) {
    if (!a_ComStep()) {
        return a_FailurePrefix + kSendFailed.arg(QStringLiteral("（1）"));
    }
    if (!a_HasSetting()) {
        return {};
    }
    for (std::size_t i = 0; i < a_CmdSteps.size(); ++i) {
        if (!a_CmdSteps[i]()) {
            return a_FailurePrefix + kSendFailed.arg(QStringLiteral("（2-%1）").arg(i + 1));
        }
    }
    return {};
}

}  // namespace

TSettingsTransfer::TSettingsTransfer(const TSettingsTransferData& a_Data,
                                     TSettingsTransferHost& a_Host)
    : f_Data(a_Data), f_Host(a_Host) {}

TSettingsTransfer::TResult TSettingsTransfer::DoProcess_ReadRsPortSettings() {
    return DoProcess_Transfer(TKind::Read);
}

TSettingsTransfer::TResult TSettingsTransfer::DoProcess_WriteRsPortSettings() {
    return DoProcess_Transfer(TKind::Write);
}

QString TSettingsTransfer::StartFailureText(TKind a_Kind) const {
    const QString& model = f_Data.EnvSettings->Model();
    const QString& prefix = a_Kind == TKind::Read ? kReadFailed : kWriteFailed;
    if (model == kModel_KTR_PV72B || model == kModel_KTR_PV72C) {
        return prefix + kDip_1_5;
    }
    if (model == kModel_KTR_PV71A) {
        return prefix + kDip_1_2;
    }
    return prefix + kCheckConnection;
}

TSettingsTransfer::TResult TSettingsTransfer::DoProcess_Transfer(TKind a_Kind) {
    // Two dialogues on one link would interleave their requests.
    if (f_Running) {
        return TResult::Busy;
    }
    f_Running = true;
    // However the dialogue ends, a later one can start.
    const auto running = qScopeGuard([this] { f_Running = false; });
    f_Cancelled = false;
    f_FailureText.clear();
    // The last dialogue's mode end was not awaited; on a slow device its
    // answer is still on the way, and this dialogue's mode start would take
    // it for its own.
    f_Data.Link->DoProcess_WaitPendingAck();
    const int rsPortNum = f_Host.RsPortIndex() + 1;
    if (a_Kind == TKind::Write) {
        // Before anything goes out: a refused setting leaves the device as
        // it was, not half written.
        f_FailureText = WriteRefusalText(AssignedSetting(rsPortNum));
        if (!f_FailureText.isEmpty()) {
            f_Host.ShowErrorMessage(f_FailureText);
            return TResult::Failed;
        }
    }
    if (a_Kind == TKind::Read) {
        f_Data.PjSettings_ReadTemp->SetRsPortNum(rsPortNum);
    }
    Tmod_IF_ForHardware& link = *f_Data.Link;
    bool startFailed = false;
    try {
        f_Data.HardwareStatus->SetRunMode(rmNone);
        if (link.IsPortOpen()) {
            link.CloseComPort();
            f_Host.DoProcess_ComPortOpen();
        }
        const QString& prefix = a_Kind == TKind::Read ? kReadFailed : kWriteFailed;
        if (!link.SendCmd_ForRun_SetPjConfigExecType(pjcExecType_Start, true)) {
            startFailed = true;
            f_FailureText = StartFailureText(a_Kind);
        } else if (f_Data.HardwareStatus->RunMode() != rmPjConfig) {
            f_FailureText = prefix + kNoPjConfigMode;
        } else {
            f_FailureText = a_Kind == TKind::Read ? DoProcess_ReadSteps(rsPortNum)
                                                  : DoProcess_WriteSteps(rsPortNum);
        }
    } catch (...) {
        // The mode is still ended and the operator still told; an unknown
        // error is never reported as a success.
        if (f_FailureText.isEmpty()) {
            f_FailureText = (a_Kind == TKind::Read ? kReadFailed : kWriteFailed) + kCheckConnection;
        }
        DoProcess_Finish(a_Kind, rsPortNum, startFailed);
        throw;
    }
    DoProcess_Finish(a_Kind, rsPortNum, startFailed);
    if (f_Cancelled) {
        return TResult::Cancelled;
    }
    return f_FailureText.isEmpty() ? TResult::Done : TResult::Failed;
}

std::function<bool()> TSettingsTransfer::Guarded(std::function<bool()> a_Send) const {
    // After Cancel() no request goes out any more.
    return [this, a_Send = std::move(a_Send)] { return !f_Cancelled && a_Send(); };
}

QString TSettingsTransfer::DoProcess_ReadSteps(int a_RsPortNum) {
    Tmod_IF_ForHardware& link = *f_Data.Link;
    const int n = a_RsPortNum;
    return RunSteps(
        kReadFailed, Guarded([&] { return link.SendCmd_ForPjConfig_RequestComSettings(n, true); }),
        [this] { return f_Data.PjSettings_ReadTemp->PjSettings().PjSettingId() != 0; },
        {
            Guarded([&] { return link.SendCmd_ForPjConfig_RequestPowerOnCmd(n, true); }),
            Guarded([&] { return link.SendCmd_ForPjConfig_RequestPowerOffCmd(n, true); }),
            Guarded([&] { return link.SendCmd_ForPjConfig_RequestPowerStatRequestCmd(n, true); }),
            Guarded([&] {
                return link.SendCmd_ForPjConfig_RequestPowerStatNotifyCmd(n, pjpsStandby, true);
            }),
            Guarded([&] {
                return link.SendCmd_ForPjConfig_RequestPowerStatNotifyCmd(n, pjpsRunning, true);
            }),
        });
}

QString TSettingsTransfer::DoProcess_WriteSteps(int a_RsPortNum) {
    Tmod_IF_ForHardware& link = *f_Data.Link;
    const int n = a_RsPortNum;
    const TPjSettings* setting = AssignedSetting(n);
    const TCmdList empty;
    const TCmdList& cmds = setting != nullptr ? setting->CmdList() : empty;
    return RunSteps(
        kWriteFailed,
        Guarded([&] { return link.SendCmd_ForPjConfig_SetComSettings(n, setting, true); }),
        [setting] { return setting != nullptr; },
        {
            Guarded([&] { return link.SendCmd_ForPjConfig_SetPowerOnCmd(n, cmds.PowerOn, true); }),
            Guarded(
                [&] { return link.SendCmd_ForPjConfig_SetPowerOffCmd(n, cmds.PowerOff, true); }),
            Guarded([&] {
                return link.SendCmd_ForPjConfig_SetPowerStatRequestCmd(n, cmds.PowerStatusRequest,
                                                                       true);
            }),
            Guarded([&] {
                return link.SendCmd_ForPjConfig_SetPowerStatNotifyCmd(
                    n, pjpsStandby, cmds.PowerStatusNotify_Standby, true);
            }),
            Guarded([&] {
                return link.SendCmd_ForPjConfig_SetPowerStatNotifyCmd(
                    n, pjpsRunning, cmds.PowerStatusNotify_Running, true);
            }),
        });
}

const TPjSettings* TSettingsTransfer::AssignedSetting(int a_RsPortNum) const {
    const int id = f_Data.RsPortSettingsList->Items(a_RsPortNum - 1)->PjSettingId();
    return f_Data.PjSettingsList->GetItem(id);
}

QString TSettingsTransfer::WriteRefusalText(const TPjSettings* a_Setting) {
    const int invalid = a_Setting != nullptr ? a_Setting->CmdList().FirstInvalidIndex() : -1;
    if (invalid < 0) {
        return {};
    }
    return kWriteFailed + CmdNotSendableText(a_Setting->PjSettingName(), invalid);
}

void TSettingsTransfer::DoProcess_Finish(TKind a_Kind, int a_RsPortNum, bool a_StartFailed) {
    if (f_Cancelled) {
        f_Host.DoProcess_TransferEnded(a_Kind == TKind::Write, a_RsPortNum, {}, true);
        return;
    }
    // Whenever the device took the start, it leaves the mode again; its
    // answer is not awaited.
    if (!a_StartFailed) {
        f_Data.Link->SendCmd_ForRun_SetPjConfigExecType(
            a_Kind == TKind::Read ? pjcExecType_Quit_WithoutUpdate : pjcExecType_Quit_WithUpdate,
            false);
    }
    f_Host.DoProcess_TransferEnded(a_Kind == TKind::Write, a_RsPortNum, f_FailureText, false);
    if (!f_FailureText.isEmpty()) {
        f_Host.ShowErrorMessage(f_FailureText);
    } else if (a_Kind == TKind::Write) {
        f_Host.ShowInformationMessage(kWriteDone);
    } else if (f_Data.PjSettings_ReadTemp->PjSettings().PjSettingId() != 0) {
        DoProcess_StoreReadSettings(a_RsPortNum);
        f_Host.ShowInformationMessage(kReadDone);
    } else {
        f_Host.ShowInformationMessage(kReadDoneNoSetting);
    }
}

void TSettingsTransfer::DoProcess_StoreReadSettings(int a_RsPortNum) {
    f_Data.PjSettings_ReadTemp->PjSettings().Clone(
        *f_Data.PjSettingsList_Read->Items(a_RsPortNum - 1));
    f_Data.PjSettings_ReadTemp->SetRsPortNum(0);
    f_Host.DoProcess_ShowReadSettings(a_RsPortNum);
}
