#include "wf_SettingsTransfer.h"

#include "CL_cls_HardwareStatus.h"
#include "CL_cls_PjSettings.h"
#include "cls_EnvSettings.h"
#include "cls_RsPortSettings.h"
#include "dm_IF_ForHardware.h"
#include "wf_Messages.h"
#include "wf_SettingIds.h"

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
const QString kEraseDone = QStringLiteral(
    "削除が完了しました。\r\n対象機器の %1 のプロジェクター通信設定を削除しました。\r\n"
    "［対象機器から設定を読み込む］により結果を確認してください。");
const QString kLogWritten = QStringLiteral("%1 に「%2」を書き込みました。");
const QString kLogErased =
    QStringLiteral("%1 のプロジェクター通信設定を対象機器から削除しました（未設定を書き込み）。");

// Mode start, communication settings, five commands.
constexpr int kAllSteps = 7;
constexpr int kStepsWithoutSetting = 2;

// Goes below a failure when the port went away during the dialogue, with
// the link's advice on what to do.
const QString kPortLost = QStringLiteral("通信ポートが切断されました。");

const QString kReadInterrupted = QStringLiteral("読み込みを中断しました。\r\n");
const QString kWriteInterrupted = QStringLiteral("書き込みを中断しました。\r\n");
const QString kNothingSent = QStringLiteral("対象機器には何も送信していません。");
const QString kModeEnded =
    QStringLiteral("対象機器はプロジェクター通信設定モードを更新せずに終了しました。");
const QString kSettingUnchanged = QStringLiteral("対象機器の設定は書き込み前のままです。");
const QString kModeMayRemain = QStringLiteral(
    "対象機器から応答がないため、プロジェクター通信設定モードのままの可能性があります。"
    "接続を確認し、もう一度読み込みを行ってください。");

using TStep = std::function<bool()>;
// Step number (the mode start is 1) and its name.
using TProgress = std::function<void(int, const QString&)>;

// The first step that fails names itself: "（1）" for the communication
// settings, "（2-1）" to "（2-5）" for the five commands.
QString RunSteps(const QString& a_FailurePrefix, const TStep& a_ComStep,
                 const std::function<bool()>& a_HasSetting, const std::vector<TStep>& a_CmdSteps,
                 const TProgress& a_Progress) {
    a_Progress(2, QStringLiteral("1"));
    if (!a_ComStep()) {
        return a_FailurePrefix + kSendFailed.arg(QStringLiteral("（1）"));
    }
    if (!a_HasSetting()) {
        return {};
    }
    for (std::size_t i = 0; i < a_CmdSteps.size(); ++i) {
        a_Progress(static_cast<int>(i) + 3, QStringLiteral("2-%1").arg(i + 1));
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
    const auto running = qScopeGuard([this] {
        f_Running = false;
        f_Data.Link->SetWaitsAborted(false);
        f_Host.DoProcess_ShowProgress(QString());
    });
    f_Cancelled = false;
    f_Interrupted = false;
    f_StartSent = false;
    f_Ending = false;
    f_Kind = a_Kind;
    f_FailureText.clear();
    f_InterruptedState.clear();
    const int rsPortNum = f_Host.RsPortIndex() + 1;
    f_RsPortNum = rsPortNum;
    // The last dialogue's mode end was not awaited; on a slow device its
    // answer is still on the way, and this dialogue's mode start would take
    // it for its own.
    f_Data.Link->DoProcess_WaitPendingAck();
    if (a_Kind == TKind::Write) {
        // Before anything goes out: a refused setting leaves the device as
        // it was, not half written.
        f_FailureText = WriteRefusalText(*f_Data.PjSettingsList, AssignedSetting(rsPortNum));
        if (!f_FailureText.isEmpty()) {
            f_Host.ShowErrorMessage(f_FailureText);
            return TResult::Failed;
        }
    }
    if (a_Kind == TKind::Read) {
        // Nothing of an earlier read (of either port) may pass for this one's.
        f_Data.PjSettings_ReadTemp->DoProcess_StartRead(rsPortNum);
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
        const int total = a_Kind == TKind::Write && AssignedSetting(rsPortNum) == nullptr
                              ? kStepsWithoutSetting
                              : kAllSteps;
        DoProcess_Progress(a_Kind, rsPortNum, 1, total, QStringLiteral("開始"));
        // Stopped before anything went out: nothing to end.
        f_StartSent = !f_Cancelled && !f_Interrupted && link.IsPortOpen();
        if (!f_StartSent || !link.SendCmd_ForRun_SetPjConfigExecType(pjcExecType_Start, true)) {
            startFailed = true;
            f_FailureText = StartFailureText(a_Kind);
        } else if (f_Data.HardwareStatus->RunMode() != rmPjConfig) {
            f_FailureText = prefix + kNoPjConfigMode;
        } else {
            f_FailureText = a_Kind == TKind::Read ? DoProcess_ReadSteps(rsPortNum)
                                                  : DoProcess_WriteSteps(rsPortNum);
        }
        // The step failed because the port went away (the adapter pulled):
        // the message says so, and what to do.
        if (!f_FailureText.isEmpty() && f_StartSent && !f_Cancelled && !f_Interrupted &&
            !link.IsPortOpen()) {
            f_FailureText += QStringLiteral("\r\n") + kPortLost + link.PortLostAdvice();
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
    if (f_Interrupted) {
        return TResult::Interrupted;
    }
    return f_FailureText.isEmpty() ? TResult::Done : TResult::Failed;
}

void TSettingsTransfer::Cancel() {
    if (!f_Running || f_Cancelled || f_Ending) {
        return;
    }
    f_Cancelled = true;
    if (f_StartSent && !f_Interrupted) {
        f_Data.Link->SendCmd_ForRun_SetPjConfigExecType(pjcExecType_Quit_WithoutUpdate, false);
    }
    f_Host.DoProcess_TransferEnded(f_Kind == TKind::Write, f_RsPortNum, {}, true);
}

void TSettingsTransfer::Interrupt() {
    if (!f_Running || f_Cancelled || f_Ending) {
        return;
    }
    f_Interrupted = true;
    f_Data.Link->SetWaitsAborted(true);
}

void TSettingsTransfer::DoProcess_Progress(TKind a_Kind, int a_RsPortNum, int a_Step, int a_Total,
                                           const QString& a_Name) const {
    f_Host.DoProcess_ShowProgress(QStringLiteral("%1 %2：手順 %3 / %4（%5）…")
                                      .arg(a_Kind == TKind::Read ? QStringLiteral("読み込み中")
                                                                 : QStringLiteral("書き込み中"),
                                           RsPortName(a_RsPortNum))
                                      .arg(a_Step)
                                      .arg(a_Total)
                                      .arg(a_Name));
}

std::function<bool()> TSettingsTransfer::Guarded(std::function<bool()> a_Send) const {
    // After Cancel() or Interrupt() no request goes out any more.
    return
        [this, a_Send = std::move(a_Send)] { return !f_Cancelled && !f_Interrupted && a_Send(); };
}

QString TSettingsTransfer::DoProcess_InterruptedText(TKind a_Kind) {
    Tmod_IF_ForHardware& link = *f_Data.Link;
    const QString& head = a_Kind == TKind::Read ? kReadInterrupted : kWriteInterrupted;
    if (!f_StartSent) {
        return head + kNothingSent;
    }
    // Without update, after a write too: half a setting must not become the
    // device's. The device says which mode it is in now.
    link.SetWaitsAborted(false);
    f_Data.HardwareStatus->SetRunMode(rmNone);
    if (link.SendCmd_ForRun_SetPjConfigExecType(pjcExecType_Quit_WithoutUpdate, true) &&
        f_Data.HardwareStatus->RunMode() == rmRunning) {
        f_InterruptedState = kModeEnded;
        return head + kModeEnded + (a_Kind == TKind::Write ? kSettingUnchanged : QString());
    }
    f_InterruptedState = kModeMayRemain;
    return head + kModeMayRemain;
}

QString TSettingsTransfer::DoProcess_ReadSteps(int a_RsPortNum) {
    Tmod_IF_ForHardware& link = *f_Data.Link;
    TPjSettings_ReadTemp& readTemp = *f_Data.PjSettings_ReadTemp;
    const int n = a_RsPortNum;
    // The acknowledgement looks at the operation's first four characters
    // only; a step is done when its answer was also stored for this port
    // (not "=PONX", not port 2's answer, not the other channel's).
    const auto stored = [&readTemp](TPjSettings_ReadTemp::TItem a_Item, bool a_Acknowledged) {
        return a_Acknowledged && readTemp.IsStored(a_Item);
    };
    using R = TPjSettings_ReadTemp;
    return RunSteps(
        kReadFailed, Guarded([&] {
            return stored(R::riComSettings, link.SendCmd_ForPjConfig_RequestComSettings(n, true));
        }),
        [&readTemp] { return readTemp.PjSettings().PjSettingId() != 0; },
        {
            Guarded([&] {
                return stored(R::riPowerOn, link.SendCmd_ForPjConfig_RequestPowerOnCmd(n, true));
            }),
            Guarded([&] {
                return stored(R::riPowerOff, link.SendCmd_ForPjConfig_RequestPowerOffCmd(n, true));
            }),
            Guarded([&] {
                return stored(R::riPowerStatusRequest,
                              link.SendCmd_ForPjConfig_RequestPowerStatRequestCmd(n, true));
            }),
            Guarded([&] {
                return stored(
                    R::riPowerStatusNotify_Standby,
                    link.SendCmd_ForPjConfig_RequestPowerStatNotifyCmd(n, pjpsStandby, true));
            }),
            Guarded([&] {
                return stored(
                    R::riPowerStatusNotify_Running,
                    link.SendCmd_ForPjConfig_RequestPowerStatNotifyCmd(n, pjpsRunning, true));
            }),
        },
        [this, n](int a_Step, const QString& a_Name) {
            DoProcess_Progress(TKind::Read, n, a_Step, kAllSteps, a_Name);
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
        },
        [this, n, setting](int a_Step, const QString& a_Name) {
            DoProcess_Progress(TKind::Write, n, a_Step,
                               setting != nullptr ? kAllSteps : kStepsWithoutSetting, a_Name);
        });
}

const TPjSettings* TSettingsTransfer::AssignedSetting(int a_RsPortNum) const {
    const int id = f_Data.RsPortSettingsList->Items(a_RsPortNum - 1)->PjSettingId();
    return f_Data.PjSettingsList->GetItem(id);
}

bool TSettingsTransfer::WriteErases() const {
    return AssignedSetting(f_Host.RsPortIndex() + 1) == nullptr;
}

QString TSettingsTransfer::WriteRefusalText(const TPjSettingsList& a_List,
                                            const TPjSettings* a_Setting) {
    if (a_Setting == nullptr) {
        return {};
    }
    // The device keeps the id: it must name this setting and no other.
    const QString idProblem = PjSettingIdProblem(a_List, *a_Setting);
    if (!idProblem.isEmpty()) {
        return kWriteFailed + idProblem;
    }
    const int invalid = a_Setting->CmdList().FirstInvalidIndex();
    if (invalid < 0) {
        return {};
    }
    return kWriteFailed + CmdNotSendableText(a_Setting->PjSettingName(), invalid);
}

void TSettingsTransfer::DoProcess_Finish(TKind a_Kind, int a_RsPortNum, bool a_StartFailed) {
    if (f_Cancelled) {
        return;  // Cancel() ended the mode and told the host
    }
    // From here the dialogue ends as it stands: a stop that comes while the
    // mode end goes out or the message shows changes nothing on the device.
    f_Ending = true;
    if (f_Interrupted) {
        f_FailureText = DoProcess_InterruptedText(a_Kind);
        f_Host.DoProcess_TransferEnded(a_Kind == TKind::Write, a_RsPortNum, f_FailureText, false);
        f_Host.ShowErrorMessage(f_FailureText);
        return;
    }
    // Whenever the device took the start, it leaves the mode again; its
    // answer is not awaited.
    if (!a_StartFailed) {
        f_Data.Link->SendCmd_ForRun_SetPjConfigExecType(
            a_Kind == TKind::Read ? pjcExecType_Quit_WithoutUpdate : pjcExecType_Quit_WithUpdate,
            false);
    }
    // Nothing waits any more: the message box is no busy time.
    f_Host.DoProcess_ShowProgress(QString());
    f_Host.DoProcess_TransferEnded(a_Kind == TKind::Write, a_RsPortNum, f_FailureText, false);
    if (!f_FailureText.isEmpty()) {
        f_Host.ShowErrorMessage(f_FailureText);
    } else if (a_Kind == TKind::Write) {
        const TPjSettings* written = AssignedSetting(a_RsPortNum);
        const QString port = RsPortName(a_RsPortNum);
        if (written == nullptr) {
            f_Host.DoProcess_WriteLog(kLogErased.arg(port));
            f_Host.ShowInformationMessage(kEraseDone.arg(port));
        } else {
            f_Host.DoProcess_WriteLog(
                kLogWritten.arg(port, EscapeControls(written->PjSettingName())));
            f_Host.ShowInformationMessage(kWriteDone);
        }
    } else {
        // Found or not, what the port held at an earlier read no longer
        // stands: a read that found none shows that.
        const bool found = f_Data.PjSettings_ReadTemp->PjSettings().PjSettingId() != 0;
        DoProcess_StoreReadSettings(a_RsPortNum);
        f_Host.ShowInformationMessage(found ? kReadDone : kReadDoneNoSetting);
    }
}

void TSettingsTransfer::DoProcess_StoreReadSettings(int a_RsPortNum) {
    f_Data.PjSettings_ReadTemp->PjSettings().Clone(
        *f_Data.PjSettingsList_Read->Items(a_RsPortNum - 1));
    f_Data.PjSettings_ReadTemp->SetRsPortNum(0);
    f_Host.DoProcess_ShowReadSettings(a_RsPortNum);
}
