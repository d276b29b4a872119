/*
 * Plays a projector on a serial line: it watches the incoming bytes for three commands, keeps a
 * running or standby state and replies to status requests alone. SimProjectorFromSetting builds
 * the command patterns it listens for from a stored projector setting. Power commands change the
 * state without a reply, and the next status answer reflects them.
 */
#include "ProjectorSimulator.h"

#include "CL_cls_PjSettings.h"

#include <QTimer>

#include <optional>

namespace {

// The bytes heard end with the pattern.
bool EndsWith(const QByteArray& a_Heard, const TCmdPattern& a_Pattern) {
    // Power commands may be empty, as only the status texts are required; without the first test
    // an empty pattern would be compared with an empty slice after each byte.
    return !a_Pattern.isEmpty() && a_Heard.size() >= a_Pattern.size() &&
           CmdPatternMatches(a_Pattern, a_Heard.right(a_Pattern.size()));
}

}  // namespace

// Use a_Projector only after a true result: on failure a_Error tells why, and some patterns may
// already have been overwritten.
bool SimProjectorFromSetting(const TPjSettings& a_Setting, TSimProjector& a_Projector,
                             QString& a_Error) {
    const TCmdList& l_Cmds = a_Setting.CmdList();
    const struct {
        const char* Key;
        const QString& Text;
        TCmdPattern* Pattern;
    } l_Commands[] = {
        {"Cmd_PowerOn", l_Cmds.PowerOn, &a_Projector.PowerOn},
        {"Cmd_PowerOff", l_Cmds.PowerOff, &a_Projector.PowerOff},
        {"Cmd_PowerStatusRequest", l_Cmds.PowerStatusRequest, &a_Projector.StatusRequest},
        {"Cmd_PowerStatusNotify_Standby", l_Cmds.PowerStatusNotify_Standby,
         &a_Projector.NotifyStandby},
        {"Cmd_PowerStatusNotify_Running", l_Cmds.PowerStatusNotify_Running,
         &a_Projector.NotifyRunning},
    };
    for (const auto& l_Command : l_Commands) {
        const std::optional<TCmdPattern> l_Pattern = CmdStrToPattern(l_Command.Text);
        if (!l_Pattern) {
            a_Error = QStringLiteral("%1 is no command text: %2")
                          .arg(QLatin1String(l_Command.Key), l_Command.Text);
            return false;
        }
        *l_Command.Pattern = *l_Pattern;
    }
    if (a_Projector.StatusRequest.isEmpty()) {
        a_Error = QStringLiteral("it has no status request");
        return false;
    }
    // Both are needed because Answer() sends one or the other depending on the power state.
    if (a_Projector.NotifyStandby.isEmpty() || a_Projector.NotifyRunning.isEmpty()) {
        a_Error = QStringLiteral("it lacks a status notification");
        return false;
    }
    const TMyComPortSettings& l_Com = a_Setting.ComPortSettings();
    a_Projector.Name = a_Setting.PjSettingName();
    a_Projector.BitsPerSec = BaudRateToBitsPerSec(l_Com.Baudrate());
    a_Projector.Parity = l_Com.Parity() == prOdd    ? TSimParity::Odd
                         : l_Com.Parity() == prEven ? TSimParity::Even
                                                    : TSimParity::None;
    return true;
}

TProjectorSimulator::TProjectorSimulator(const TSimProjector& a_Projector, QObject* a_Parent)
    : TSimFarEnd(a_Parent), f_Projector(a_Projector) {}

void TProjectorSimulator::ReceiveBytes(const QByteArray& a_Bytes) {
    f_ReceivedRaw += a_Bytes;
    if (f_ReceivedRaw.size() > kMaxReceivedRaw) {
        f_ReceivedRaw.remove(0, f_ReceivedRaw.size() - kMaxReceivedRaw);
    }
    // Byte by byte: a command is acted on as soon as its last byte is in,
    // whatever else came in the same write.
    for (const char l_Byte : a_Bytes) {
        f_Heard.append(l_Byte);
        // Only the newest kHeardWindow bytes are kept, so a longer pattern could never be matched.
        if (f_Heard.size() > kHeardWindow) {
            f_Heard.remove(0, f_Heard.size() - kHeardWindow);
        }
        // The order decides when several patterns fit the same ending: the status request wins,
        // then power on. Clearing the window after a match keeps those bytes from counting towards
        // a later command.
        if (EndsWith(f_Heard, f_Projector.StatusRequest)) {
            f_Heard.clear();
            emit CommandHeard(QStringLiteral("status request"));
            if (!f_Faults.Silent) {
                // The state of now, told after the delay.
                QTimer::singleShot(f_Faults.AnswerDelayMSec, Qt::PreciseTimer, this,
                                   [this, l_Answer = Answer()] { DoProcess_SendAnswer(l_Answer); });
            }
        } else if (EndsWith(f_Heard, f_Projector.PowerOn)) {
            f_Heard.clear();
            f_Running = true;
            emit CommandHeard(QStringLiteral("power on"));
        } else if (EndsWith(f_Heard, f_Projector.PowerOff)) {
            f_Heard.clear();
            f_Running = false;
            emit CommandHeard(QStringLiteral("power off"));
        }
    }
}

QByteArray TProjectorSimulator::Answer() const {
    const TCmdPattern& l_Notify = f_Running ? f_Projector.NotifyRunning : f_Projector.NotifyStandby;
    QByteArray l_Answer = CmdPatternBytes(l_Notify, kWildcardFill);
    if (!f_Faults.WrongByte) {
        return l_Answer;
    }
    // The last byte that is no wildcard, turned into one that makes neither
    // notification.
    for (qsizetype l_Pos = l_Answer.size() - 1; l_Pos >= 0; --l_Pos) {
        // A wildcard position accepts any byte, so changing it would not spoil the answer.
        if (l_Notify[l_Pos] == kCmdWildcard) {
            continue;
        }
        QByteArray l_Wrong = l_Answer;
        // Inverts all bits, so 0x30 becomes 0xCF. The result is tested against both notifications,
        // since spoiling one could happen to produce the other; if it does, an earlier byte is
        // tried.
        l_Wrong[l_Pos] = static_cast<char>(~l_Wrong[l_Pos]);
        if (!CmdPatternMatches(f_Projector.NotifyStandby, l_Wrong) &&
            !CmdPatternMatches(f_Projector.NotifyRunning, l_Wrong)) {
            return l_Wrong;
        }
    }
    // Reached when no single changed byte gives a wrong answer, for instance if the pattern is all
    // wildcards; the correct answer is then sent.
    return l_Answer;
}

void TProjectorSimulator::DoProcess_SendAnswer(const QByteArray& a_Answer) {
    // Read when the answer goes out, not when the request was heard, so a rate changed during the
    // delay takes effect. AnswerSent reports the bytes before BytesAtLineSpeed() is applied, and a
    // rate of 0 or less sends them unaltered.
    const int l_PcRate = PcBitsPerSec();
    emit AnswerSent(a_Answer, l_PcRate);
    emit BytesToPc(l_PcRate > 0 ? BytesAtLineSpeed(a_Answer, f_Projector.BitsPerSec, l_PcRate,
                                                   f_Projector.Parity)
                                : a_Answer);
}
