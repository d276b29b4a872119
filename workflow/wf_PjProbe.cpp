/*
 * Tries a list of projector settings one after another on one serial port and works out which of
 * them the connected device answers to. PlanProbe turns the settings into rows and groups those
 * that would send the same thing. DoProcess_Probe then takes each group through send, judge, an
 * optional confirming send, and report. The waits are nested event loops, so received bytes,
 * timers, a lost port and Cancel() arrive as callbacks that change the shared state of the send in
 * flight and end the loop through f_Wait. That state is reset at each send, so whatever is needed
 * of an earlier send has to be saved before the next.
 */
#include "wf_PjProbe.h"

#include "CL_Funcs.h"
#include "ComPort.h"
#include "dm_IF_ForHardware.h"
#include "dm_IF_Pj.h"
#include "wf_Messages.h"

#include <QEventLoop>
#include <QScopeGuard>

#include <algorithm>
#include <optional>

const QString kProbeRuleText =
    QStringLiteral(
        "各設定の待ち時間はコマンド受信タイムアウト（最大 %1 "
        "秒）です。推奨タイムアウトは応答時間の "
        "2 倍に 0.5 秒を足して秒に切り上げた値で、登録値より短くはしません。")
        .arg(kProbeWaitCapMSec / 1000);

namespace {

const QString kLogPrefix = QStringLiteral("自動判定: ");

// Time-out and notifications are left out on purpose of the comparison: rows that differ just in
// those can share one send, and each is still judged by its own values.
bool SameSend(const TPjProbeRow& a_A, const TPjProbeRow& a_B) {
    const TMyComPortSettings& a = a_A.ComPortSettings;
    const TMyComPortSettings& b = a_B.ComPortSettings;
    return a.Baudrate() == b.Baudrate() && a.Parity() == b.Parity() &&
           a.FlowControl() == b.FlowControl() && a_A.Request == a_B.Request;
}

// What to do about a late answer, after its log line.
QString LateNote(const TPjProbeRow& a_Row) {
    return QStringLiteral("。コマンド受信タイムアウトを %1 秒以上にしてください")
        .arg(a_Row.SuggestedTimeout);
}

QString ParamsText(const TMyComPortSettings& a_Com) {
    return QStringLiteral("%1 bps、パリティ %2、フロー制御 %3")
        .arg(GetBaudRateStr(a_Com.Baudrate()), GetParityCaption(a_Com.Parity()),
             GetFlowControlCaption(a_Com.FlowControl()));
}

}  // namespace

// Clamped in seconds before the multiplication, so a huge stored value cannot overflow. 2 gives
// 2000, 10 gives 3000, and a negative value gives 0.
int ProbeWaitMSec(int a_CmdReceiveTimeoutSec) {
    return std::clamp(a_CmdReceiveTimeoutSec, 0, kProbeWaitCapMSec / 1000) * 1000;
}

// Adding 999 before the integer division rounds up. An answer after 1200 ms gives 2900, then 3899
// / 1000 = 3 seconds; with 5 stored it stays 5. A negative time counts as 0, and the result is at
// least 1 even when 0 is stored.
int SuggestedReceiveTimeout(int a_StoredSec, int a_AnswerMSec) {
    const int roomMSec = 2 * std::max(a_AnswerMSec, 0) + 500;
    const int suggested = (roomMSec + 999) / 1000;
    return std::clamp(std::max(suggested, a_StoredSec), 1, 99);
}

QString ProbeOutcomeText(TPjProbeOutcome a_Outcome) {
    switch (a_Outcome) {
        case TPjProbeOutcome::NotProbed:
            return {};
        case TPjProbeOutcome::Cancelled:
            return QStringLiteral("中止");
        case TPjProbeOutcome::NoRequest:
            return QStringLiteral("スキップ（状態要求なし）");
        case TPjProbeOutcome::BadCommand:
            return QStringLiteral("スキップ（コマンドが不正）");
        case TPjProbeOutcome::MatchStandby:
            return QStringLiteral("一致（待機中）");
        case TPjProbeOutcome::MatchRunning:
            return QStringLiteral("一致（電源オン）");
        case TPjProbeOutcome::Mismatch:
            return QStringLiteral("応答あり・不一致");
        case TPjProbeOutcome::NoAnswer:
            return QStringLiteral("応答なし");
        case TPjProbeOutcome::LateAnswer:
            return QStringLiteral("応答が遅れました");
    }
    return {};
}

// The rows hold what the run needs of the settings, so the pointers are used here and not again
// during the waits. They must not be null.
QList<TPjProbeRow> PlanProbe(const QList<const TPjSettings*>& a_Settings) {
    QList<TPjProbeRow> rows;
    for (const TPjSettings* setting : a_Settings) {
        TPjProbeRow row;
        row.PjSettingId = setting->PjSettingId();
        row.PjSettingName = setting->PjSettingName();
        row.IsPreset = setting->PjSettingType() == pjtPreset;
        row.ComPortSettings = setting->ComPortSettings();
        row.CmdReceiveTimeout = setting->CmdSettings().CmdReceiveTimeout();
        row.WaitMSec = ProbeWaitMSec(row.CmdReceiveTimeout);
        const TCmdList& cmds = setting->CmdList();
        const std::optional<QByteArray> request = CmdStrToBytes(cmds.PowerStatusRequest);
        const std::optional<TCmdPattern> standby = CmdStrToPattern(cmds.PowerStatusNotify_Standby);
        const std::optional<TCmdPattern> running = CmdStrToPattern(cmds.PowerStatusNotify_Running);
        // One rule for what a command is, the editor's: "D", "0x0D" or 40
        // values must not go out as something else.
        const bool valid = IsValidCmdStr(cmds.PowerStatusRequest) &&
                           IsValidCmdStr(cmds.PowerStatusNotify_Standby) &&
                           IsValidCmdStr(cmds.PowerStatusNotify_Running);
        // Tested before validity, so a setting without a request is reported as that, even when
        // its notifications are malformed too.
        if (cmds.PowerStatusRequest.isEmpty()) {
            row.Outcome = TPjProbeOutcome::NoRequest;
        } else if (!valid || !request || !standby || !running) {
            row.Outcome = TPjProbeOutcome::BadCommand;
        } else {
            row.Request = *request;
            row.Standby = *standby;
            row.Running = *running;
            // The index this row gets when it is appended below. The search accepts just rows that
            // send for themselves, so a shared row points straight at the sender and never at
            // another sharer: with rows 0 and 2 alike, the three get 0, 1, 0. Skipped rows keep -1
            // and cannot be picked.
            row.SendRow = static_cast<int>(rows.size());
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (rows[i].SendRow == i && SameSend(rows[i], row)) {
                    row.SendRow = static_cast<int>(i);
                    break;
                }
            }
        }
        rows.append(row);
    }
    return rows;
}

TPjProbeOutcome ClassifyProbeAnswer(const QByteArray& a_Answer, const TCmdPattern& a_Standby,
                                    const TCmdPattern& a_Running) {
    // Callers that test for "not Mismatch" must rule out empty bytes themselves, because those
    // come back as NoAnswer. When both notifications fit, standby wins, as it is tried first.
    if (a_Answer.isEmpty()) {
        return TPjProbeOutcome::NoAnswer;
    }
    if (CmdPatternMatches(a_Standby, a_Answer)) {
        return TPjProbeOutcome::MatchStandby;
    }
    if (CmdPatternMatches(a_Running, a_Answer)) {
        return TPjProbeOutcome::MatchRunning;
    }
    return TPjProbeOutcome::Mismatch;
}

// With the notifications 06 and 06 01, the byte 06 matches but may still grow, so the answer
// settles; a following 01 completes it. With 06 01 alone, 06 means wait on, while 07 can become
// nothing and settles.
TProbeAnswerState ProbeAnswerState(const QByteArray& a_Answer, bool a_Cut,
                                   const QList<TCmdPattern>& a_Notifications) {
    // Once bytes have been dropped, the kept ones are not the whole answer, so they must not count
    // as a notification.
    if (a_Cut) {
        return TProbeAnswerState::Settling;
    }
    if (a_Answer.isEmpty()) {
        return TProbeAnswerState::Waiting;
    }
    bool matches = false;
    bool grows = false;
    for (const TCmdPattern& notification : a_Notifications) {
        matches = matches || CmdPatternMatches(notification, a_Answer);
        grows = grows || CmdPatternContinues(notification, a_Answer);
    }
    if (matches) {
        return grows ? TProbeAnswerState::Settling : TProbeAnswerState::Complete;
    }
    return grows ? TProbeAnswerState::Waiting : TProbeAnswerState::Settling;
}

TProbeTimeoutTake TakeSuggestedTimeout(TPjSettings& a_Setting, const TPjProbeRow& a_Row) {
    const int stored = a_Setting.CmdSettings().CmdReceiveTimeout();
    // Compared with what the setting holds now, not with the row's copy from the start of the run.
    // A late answer carries a suggestion too, but it is no match and changes nothing here.
    if (!a_Row.IsMatch() || a_Row.SuggestedTimeout <= stored) {
        return TProbeTimeoutTake::Unchanged;
    }
    if (a_Setting.PjSettingType() == pjtPreset) {
        return TProbeTimeoutTake::PresetKept;
    }
    a_Setting.CmdSettings().SetCmdReceiveTimeout(a_Row.SuggestedTimeout);
    return TProbeTimeoutTake::Raised;
}

QString ProbeTakeNote(const TPjProbeRow& a_Row) {
    if (a_Row.SuggestedTimeout <= a_Row.CmdReceiveTimeout) {
        return QStringLiteral("コマンド受信タイムアウトは %1 秒のままです。")
            .arg(a_Row.CmdReceiveTimeout);
    }
    if (a_Row.IsPreset) {
        return QStringLiteral(
                   "プリセットのため、コマンド受信タイムアウトは %1 秒のままです（推奨 %2 秒）。")
            .arg(a_Row.CmdReceiveTimeout)
            .arg(a_Row.SuggestedTimeout);
    }
    return QStringLiteral("コマンド受信タイムアウトを %1 秒から %2 秒にします。")
        .arg(a_Row.CmdReceiveTimeout)
        .arg(a_Row.SuggestedTimeout);
}

// ---------------------------------------------------------------- the run

TPjProbe::TPjProbe(Tmod_IF_Pj& a_Link, TPjProbeHost& a_Host) : f_Link(a_Link), f_Host(a_Host) {
    // Restarting a running QTimer begins its interval anew. That is how each further byte pushes
    // the end of the quiet spell back.
    f_QuietTimer.setSingleShot(true);
    // A coarse timer may end the quiet spell before a send early.
    f_QuietTimer.setTimerType(Qt::PreciseTimer);
    f_QuietTimer.setInterval(kProbeQuietMSec);
    QObject::connect(&f_QuietTimer, &QTimer::timeout, &f_Context, [this] { QuitWait(); });
}

TPjProbe::~TPjProbe() = default;

// f_Wait points at a loop on the stack of DoProcess_Send or DoProcess_ListenUntilQuiet and is null
// outside their waits, so a late timer or signal does nothing.
void TPjProbe::QuitWait() {
    if (f_Wait != nullptr) {
        f_Wait->quit();
    }
}

// Just sets a flag and wakes the wait; the run itself closes the port and marks the rows when it
// next tests the flag. Without a run the call has no effect.
void TPjProbe::Cancel() {
    if (f_Running) {
        f_Cancelled = true;
        QuitWait();
    }
}

// Indexes into Rows(), in ascending order. There can be several, as rows sharing a send may all
// match; late answers are not among them.
QList<int> TPjProbe::MatchedRows() const {
    QList<int> rows;
    for (qsizetype i = 0; i < f_Rows.size(); ++i) {
        if (f_Rows[i].IsMatch()) {
            rows << static_cast<int>(i);
        }
    }
    return rows;
}

TPjProbe::TResult TPjProbe::DoProcess_Probe(const QString& a_ComPort,
                                            const QList<const TPjSettings*>& a_Settings) {
    // The waits run the event loop, so a click can lead back here in the middle of a run.
    // Returning before anything is touched keeps the rows of that run intact.
    if (f_Running) {
        return TResult::Busy;
    }
    f_Running = true;
    f_Cancelled = false;
    f_FailureText.clear();
    f_Rows = PlanProbe(a_Settings);
    const auto connection =
        QObject::connect(&f_Link, &Tmod_IF_Pj::BytesReceived, &f_Context,
                         [this](const QByteArray& a_Bytes) { DoProcess_Received(a_Bytes); });
    // A port that goes away ends the wait at once, not at its deadline.
    const auto lost = QObject::connect(f_Link.ComPort(), &TComPort::ConnectionLost, &f_Context,
                                       [this] { QuitWait(); });
    // Runs on every way out. f_Running falls last, after the host's final calls, so a probe
    // started from inside one of those gets Busy.
    const auto cleanup = qScopeGuard([&] {
        QObject::disconnect(connection);
        QObject::disconnect(lost);
        f_Link.CloseComPort();
        f_Running = false;
    });
    if (f_Link.IsPortOpen()) {
        f_Link.CloseComPort();
    }

    QList<int> sends;
    for (qsizetype i = 0; i < f_Rows.size(); ++i) {
        // Rows that share another row's send are in neither branch: they are shown together with
        // their sender.
        if (f_Rows[i].SendRow == i) {
            sends << static_cast<int>(i);
        } else if (f_Rows[i].SendRow < 0) {
            f_Host.DoProcess_ShowProbeRow(static_cast<int>(i), f_Rows[i]);
        }
    }
    TResult result = TResult::Done;
    // Runs on through all sends, so that times of different sends can be compared; f_SentClock
    // starts again with each one.
    f_RunClock.start();
    // The send before, and whether it got a whole answer: if not, its answer
    // may still come, and must not pass for the next one's.
    int prevRow = -1;
    bool prevWhole = true;
    qint64 prevSentAtNSec = 0;
    for (qsizetype done = 0; done < sends.size(); ++done) {
        f_Host.DoProcess_ShowProbeProgress(static_cast<int>(done), static_cast<int>(sends.size()),
                                           sends[done]);
        // Tested after the progress call, since the host may call Cancel() from within it.
        if (f_Cancelled) {
            result = TResult::Cancelled;
            break;
        }
        const int nextRow = done + 1 < sends.size() ? sends[done + 1] : -1;
        // False means the port failed; a cancelled send returns true and is caught by the next
        // test. If both happened, the cancel decides the result.
        if (!DoProcess_Send(a_ComPort, sends[done], nextRow)) {
            result = f_Cancelled ? TResult::Cancelled : TResult::Failed;
            break;
        }
        if (f_Cancelled) {
            result = TResult::Cancelled;  // its answer may not be whole
            break;
        }
        DoProcess_Judge(sends[done]);
        // The bytes are suspect when the send before got no whole answer and they fit one of its
        // notifications as well. If they match here too, a second send decides; if not, they can
        // be credited to the earlier send at once.
        const bool prevMayAnswer = prevRow >= 0 && !prevWhole && IsAnswerOfRow(prevRow, f_Answer);
        if (prevMayAnswer && IsGroupMatched()) {
            if (!DoProcess_Confirm(a_ComPort, sends[done], nextRow, prevRow, prevSentAtNSec)) {
                result = f_Cancelled ? TResult::Cancelled : TResult::Failed;
                break;
            }
            if (f_Cancelled) {
                result = TResult::Cancelled;
                break;
            }
        } else if (prevMayAnswer) {
            // The send before's answer, come during this one's wait: it
            // answers none of these rows, which heard nothing of their own.
            DoProcess_CreditLate(prevRow, f_Answer, AnswerLateMSec(prevSentAtNSec));
            for (const int index : std::as_const(f_Group)) {
                TPjProbeRow& row = f_Rows[index];
                row.Outcome = TPjProbeOutcome::NoAnswer;
                row.Answer.clear();
                row.AnswerCut = false;
                row.AnswerMSec = -1;
                row.SuggestedTimeout = 0;
            }
        }
        // Reported after any confirming send, so the host is not shown a match that is then
        // withdrawn.
        DoProcess_Classify(sends[done]);
        prevRow = sends[done];
        // After a confirming send these two describe that second send, which is the one whose
        // answer could still be outstanding.
        prevWhole = f_AnswerComplete;
        prevSentAtNSec = f_SentAtNSec;
    }
    f_Link.CloseComPort();
    if (result == TResult::Done) {
        f_Host.DoProcess_ShowProbeProgress(static_cast<int>(sends.size()),
                                           static_cast<int>(sends.size()), -1);
        return result;
    }
    if (result == TResult::Cancelled) {
        f_Link.WriteLog(kLogPrefix + QStringLiteral("中止しました。"));
        for (qsizetype i = 0; i < f_Rows.size(); ++i) {
            // Skipped rows and rows already judged keep their outcome. Bytes that came in before
            // the cancel are dropped, as they may be part of an answer.
            if (f_Rows[i].SendRow >= 0 && f_Rows[i].Outcome == TPjProbeOutcome::NotProbed) {
                f_Rows[i].Outcome = TPjProbeOutcome::Cancelled;
                f_Rows[i].Answer.clear();
                f_Rows[i].AnswerMSec = -1;
                f_Host.DoProcess_ShowProbeRow(static_cast<int>(i), f_Rows[i]);
            }
        }
    }
    return result;
}

bool TPjProbe::DoProcess_Send(const QString& a_ComPort, int a_Row, int a_NextRow) {
    const TPjProbeRow& first = f_Rows[a_Row];
    f_Group.clear();
    f_Notifications.clear();
    int waitMSec = 0;
    // Starting at a_Row is enough, because sharers always stand after their sender.
    for (qsizetype i = a_Row; i < f_Rows.size(); ++i) {
        TPjProbeRow& row = f_Rows[i];
        if (row.SendRow != a_Row) {
            continue;
        }
        f_Group << static_cast<int>(i);
        for (const TCmdPattern* notification : {&row.Standby, &row.Running}) {
            if (!notification->isEmpty() && !f_Notifications.contains(*notification)) {
                f_Notifications << *notification;
            }
        }
        // Needed for a confirming send, which goes through the same rows a second time.
        row.Answer.clear();
        row.AnswerCut = false;
        row.AnswerMSec = -1;
        // The group waits as long as its most patient row: with 1000 and 3000 it waits 3000, and
        // DoProcess_Received keeps later bytes from the first row.
        waitMSec = std::max(waitMSec, row.WaitMSec);
    }
    f_Answer.clear();
    f_AnswerLastMSec = -1;
    f_AnswerCut = false;
    f_AnswerComplete = false;
    f_Late.clear();
    f_LateMSec = -1;

    f_Link.WriteLog(kLogPrefix + QStringLiteral("%1（%2、待ち %3 ms）")
                                     .arg(first.PjSettingName, ParamsText(first.ComPortSettings))
                                     .arg(waitMSec));
    if (!f_Link.OpenComPort(a_ComPort, first.ComPortSettings)) {
        // Which port, and the system's reason: the operator can act on both.
        f_FailureText = kMsg_PjSendFailed + QStringLiteral("\r\n") +
                        Tmod_IF_ForHardware::ComPortOpenFailureText(
                            a_ComPort, f_Link.ComPort()->OpenError(),
                            f_Link.ComPort()->OpenErrorString(), QString());
        return false;
    }
    if (!f_Link.SendTestCmd(first.Request)) {
        f_FailureText = kMsg_PjSendFailed;
        return false;
    }
    f_SentClock.start();
    f_SentAtNSec = f_RunClock.nsecsElapsed();
    // The send counts as the last sound on the line, so a silent wait is counted as quiet from its
    // start.
    f_HeardAtNSec = f_SentAtNSec;
    QEventLoop wait;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &wait, &QEventLoop::quit);
    deadline.start(waitMSec);
    f_Wait = &wait;
    // quit() has no effect on a loop that is not running yet. A cancel or a lost port before this
    // point would otherwise go unnoticed until the deadline.
    if (!f_Cancelled && f_Link.IsPortOpen()) {
        wait.exec();
    }
    f_Wait = nullptr;
    // A quiet timer still pending from the wait would end the listening below too early.
    f_QuietTimer.stop();
    if (!f_Cancelled && f_Link.IsPortOpen()) {
        // The line was watched during the wait: what of the quiet spell it
        // already gave counts. But when the next send could take a late
        // answer to this one for its own match, that match would cost a
        // confirming send, a whole wait: a whole quiet spell is cheaper.
        const bool wholeSpell =
            !f_AnswerComplete && a_NextRow >= 0 && CouldTakeAnswerOf(a_NextRow, a_Row);
        const auto quietMSec =
            static_cast<int>((f_RunClock.nsecsElapsed() - f_HeardAtNSec) / 1000000);
        // After 3000 ms of silence nothing is left and the next send goes out at once. After an
        // answer that ended by 100 ms of quiet, about 400 ms remain.
        const int leftMSec =
            wholeSpell ? kProbeQuietBeforeSendMSec : kProbeQuietBeforeSendMSec - quietMSec;
        if (leftMSec > 0) {
            DoProcess_ListenUntilQuiet(leftMSec);
        }
    }
    // Read before the port is closed here, or every send would look like a lost port.
    const bool lost = !f_Link.IsPortOpen();
    f_Link.CloseComPort();
    if (lost && !f_Cancelled) {
        f_FailureText = kMsg_PjSendFailed;
        return false;
    }
    return true;
}

void TPjProbe::DoProcess_ListenUntilQuiet(int a_FirstMSec) {
    // Same port, same parameters: an answer that missed its wait still reads
    // as what it is, and the next send goes out on a quiet line.
    QEventLoop wait;
    QTimer cap;
    cap.setSingleShot(true);
    QObject::connect(&cap, &QTimer::timeout, &wait, &QEventLoop::quit);
    cap.start(kProbeLateListenCapMSec);
    f_QuietTimer.start(a_FirstMSec);
    f_ListeningLate = true;
    f_Wait = &wait;
    if (!f_Cancelled && f_Link.IsPortOpen()) {
        wait.exec();
    }
    f_Wait = nullptr;
    f_ListeningLate = false;
    f_QuietTimer.stop();
    // start() with a time also changes the timer's interval, and DoProcess_Received relies on the
    // short one when it restarts the timer without a time.
    f_QuietTimer.setInterval(kProbeQuietMSec);
}

void TPjProbe::DoProcess_Received(const QByteArray& a_Bytes) {
    // Noted before any filter, so that bytes ignored below still count as noise on the line.
    f_HeardAtNSec = f_RunClock.nsecsElapsed();
    if (f_ListeningLate) {
        f_Late.append(a_Bytes.left(kProbeMaxAnswerBytes - f_Late.size()));
        f_LateMSec = qRound(static_cast<double>(f_SentClock.nsecsElapsed()) / 1e6);
        f_QuietTimer.start(kProbeQuietBeforeSendMSec);  // quiet again from now
        return;
    }
    // Between sends a byte answers no request of ours.
    if (f_Wait == nullptr || f_AnswerComplete) {
        return;
    }
    const double atMSec = static_cast<double>(f_SentClock.nsecsElapsed()) / 1e6;
    TProbeAnswerState state = TProbeAnswerState::Waiting;
    // Byte by byte: the answer ends with the byte that completes a
    // notification, however the line cut it into reads.
    for (const char byte : a_Bytes) {
        for (const int index : f_Group) {
            TPjProbeRow& row = f_Rows[index];
            // One row's time-out may be over while the group is still waiting; f_Answer below goes
            // on collecting for the whole send.
            if (atMSec > row.WaitMSec) {
                continue;  // too late for this row's time-out
            }
            if (row.Answer.size() < kProbeMaxAnswerBytes) {
                row.Answer.append(byte);
            } else {
                row.AnswerCut = true;
            }
            row.AnswerMSec = qRound(atMSec);
        }
        if (f_Answer.size() < kProbeMaxAnswerBytes) {
            f_Answer.append(byte);
            f_AnswerLastMSec = qRound(atMSec);
        } else {
            f_AnswerCut = true;
        }
        state = ProbeAnswerState(f_Answer, f_AnswerCut, f_Notifications);
        // Bytes left in the same read after the completing one are dropped.
        if (state == TProbeAnswerState::Complete) {
            f_AnswerComplete = true;
            QuitWait();
            return;
        }
    }
    if (state == TProbeAnswerState::Settling) {
        f_QuietTimer.start();  // again from now
    } else {
        // An earlier read may have started the timer. With 06 and 06 01 02, the 06 settles, but a
        // following 01 is again the start of a notification and must get the rest of the wait.
        f_QuietTimer.stop();
    }
}

bool TPjProbe::IsAnswerOfRow(int a_SendRow, const QByteArray& a_Answer) const {
    return std::any_of(f_Rows.cbegin(), f_Rows.cend(), [&](const TPjProbeRow& a_Row) {
        const TPjProbeOutcome outcome = ClassifyProbeAnswer(a_Answer, a_Row.Standby, a_Row.Running);
        return a_Row.SendRow == a_SendRow && (outcome == TPjProbeOutcome::MatchStandby ||
                                              outcome == TPjProbeOutcome::MatchRunning);
    });
}

// Compares patterns, not received bytes: 06 ** and 06 01 can fit the same answer, while 06 01 and
// 06 02, or patterns of different length, cannot. Empty patterns fit nothing.
bool TPjProbe::CouldTakeAnswerOf(int a_Row, int a_PrevRow) const {
    const auto fit = [](const TCmdPattern& a_A, const TCmdPattern& a_B) {
        if (a_A.isEmpty() || a_A.size() != a_B.size()) {
            return false;
        }
        for (qsizetype i = 0; i < a_A.size(); ++i) {
            if (a_A[i] != a_B[i] && a_A[i] != kCmdWildcard && a_B[i] != kCmdWildcard) {
                return false;
            }
        }
        return true;
    };
    for (const TPjProbeRow& row : f_Rows) {
        if (row.SendRow != a_Row) {
            continue;
        }
        for (const TPjProbeRow& prev : f_Rows) {
            if (prev.SendRow != a_PrevRow) {
                continue;
            }
            for (const TCmdPattern* mine : {&row.Standby, &row.Running}) {
                for (const TCmdPattern* theirs : {&prev.Standby, &prev.Running}) {
                    if (fit(*mine, *theirs)) {
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// Sent at 1000 ms, with the next send at 4200 and its last byte 150 ms later, the answer took 3350
// ms. It reads the send in flight, so it must be called before another send replaces those values.
int TPjProbe::AnswerLateMSec(qint64 a_PrevSentAtNSec) const {
    const qint64 atNSec = f_SentAtNSec + qint64(std::max(f_AnswerLastMSec, 0)) * 1000000;
    return static_cast<int>((atNSec - a_PrevSentAtNSec) / 1000000);
}

bool TPjProbe::IsGroupMatched() const {
    return std::any_of(f_Group.cbegin(), f_Group.cend(),
                       [this](int a_Index) { return f_Rows[a_Index].IsMatch(); });
}

void TPjProbe::DoProcess_Judge(int a_Row) {
    Q_UNUSED(a_Row)
    // Everything after the send: what came after a row's own wait (or after
    // every wait) and makes one of its notifications is a late answer.
    const QByteArray whole = (f_Answer + f_Late).left(kProbeMaxAnswerBytes);
    const int wholeMSec = f_Late.isEmpty() ? f_AnswerLastMSec : f_LateMSec;
    for (const int index : f_Group) {
        TPjProbeRow& row = f_Rows[index];
        // A cut answer is a mismatch even if the kept bytes would fit.
        row.Outcome = row.AnswerCut ? TPjProbeOutcome::Mismatch
                                    : ClassifyProbeAnswer(row.Answer, row.Standby, row.Running);
        row.SuggestedTimeout =
            row.IsMatch() ? SuggestedReceiveTimeout(row.CmdReceiveTimeout, row.AnswerMSec) : 0;
        // More bytes than the row kept means some came after its own wait. If a row waits 1000 ms
        // and its notification arrives at 1800 in a longer group wait, it becomes a late answer
        // with 5 seconds suggested (4100 ms rounded up).
        if (!row.IsMatch() && whole.size() > row.Answer.size() &&
            ClassifyProbeAnswer(whole, row.Standby, row.Running) != TPjProbeOutcome::Mismatch) {
            row.Outcome = TPjProbeOutcome::LateAnswer;
            row.Answer = whole;
            row.AnswerMSec = wholeMSec;
            row.SuggestedTimeout = SuggestedReceiveTimeout(row.CmdReceiveTimeout, wholeMSec);
        }
    }
}

bool TPjProbe::DoProcess_Confirm(const QString& a_ComPort, int a_Row, int a_NextRow, int a_PrevRow,
                                 qint64 a_PrevSentAtNSec) {
    // Saved first, with the delay, because DoProcess_Send clears the answer and sets a new send
    // time.
    const QByteArray first = f_Answer;
    const int lateMSec = AnswerLateMSec(a_PrevSentAtNSec);
    f_Link.WriteLog(kLogPrefix +
                    QStringLiteral("%1 の一致は前の設定への遅れた応答かもしれないため、もう一度"
                                   "送信して確かめます。")
                        .arg(f_Rows[a_Row].PjSettingName));
    if (!DoProcess_Send(a_ComPort, a_Row, a_NextRow)) {
        return false;
    }
    if (f_Cancelled) {
        return true;
    }
    DoProcess_Judge(a_Row);
    if (IsGroupMatched()) {
        return true;
    }
    // Not this request's answer: the previous request's, come late.
    DoProcess_CreditLate(a_PrevRow, first, lateMSec);
    return true;
}

void TPjProbe::DoProcess_CreditLate(int a_PrevRow, const QByteArray& a_Bytes, int a_LateMSec) {
    for (qsizetype i = 0; i < f_Rows.size(); ++i) {
        TPjProbeRow& row = f_Rows[i];
        // A row that already matched keeps its result. Empty bytes need their own test, as they
        // classify as NoAnswer and not as Mismatch.
        if (row.SendRow != a_PrevRow || row.IsMatch() ||
            ClassifyProbeAnswer(a_Bytes, row.Standby, row.Running) == TPjProbeOutcome::Mismatch ||
            a_Bytes.isEmpty()) {
            continue;
        }
        row.Outcome = TPjProbeOutcome::LateAnswer;
        row.Answer = a_Bytes;
        row.AnswerCut = false;
        row.AnswerMSec = a_LateMSec;
        row.SuggestedTimeout = SuggestedReceiveTimeout(row.CmdReceiveTimeout, a_LateMSec);
        f_Link.WriteLog(kLogPrefix + row.PjSettingName + QStringLiteral(" → ") +
                        ProbeOutcomeText(row.Outcome) +
                        QStringLiteral("（%1 ms）").arg(a_LateMSec) + LateNote(row));
        f_Host.DoProcess_ShowProbeRow(static_cast<int>(i), row);
    }
}

void TPjProbe::DoProcess_Classify(int a_Row) {
    for (const int index : f_Group) {
        TPjProbeRow& row = f_Rows[index];
        QString line =
            kLogPrefix + row.PjSettingName + QStringLiteral(" → ") + ProbeOutcomeText(row.Outcome);
        // -1 means nothing was heard for this row, so no time is logged.
        if (row.AnswerMSec >= 0) {
            line += QStringLiteral("（%1 ms）").arg(row.AnswerMSec);
        }
        if (row.Outcome == TPjProbeOutcome::LateAnswer) {
            line += LateNote(row);
        }
        if (index != a_Row) {
            line += QStringLiteral("（%1 と同じ送信）").arg(f_Rows[a_Row].PjSettingName);
        }
        f_Link.WriteLog(line);
        f_Host.DoProcess_ShowProbeRow(index, row);
    }
}
