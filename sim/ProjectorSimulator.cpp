#include "ProjectorSimulator.h"

#include "CL_cls_PjSettings.h"

#include <QTimer>

#include <optional>

namespace {

// The bytes heard end with the pattern.
bool EndsWith(const QByteArray& a_Heard, const TCmdPattern& a_Pattern) {
    return !a_Pattern.isEmpty() && a_Heard.size() >= a_Pattern.size() &&
           CmdPatternMatches(a_Pattern, a_Heard.right(a_Pattern.size()));
}

}  // namespace

bool SimProjectorFromSetting(const TPjSettings& a_Setting, TSimProjector& a_Projector,
                             QString& a_Error) {
    const TCmdList& cmds = a_Setting.CmdList();
    const struct {
        const char* Key;
        const QString& Text;
        TCmdPattern* Pattern;
    } commands[] = {
        {"Cmd_PowerOn", cmds.PowerOn, &a_Projector.PowerOn},
        {"Cmd_PowerOff", cmds.PowerOff, &a_Projector.PowerOff},
        {"Cmd_PowerStatusRequest", cmds.PowerStatusRequest, &a_Projector.StatusRequest},
        {"Cmd_PowerStatusNotify_Standby", cmds.PowerStatusNotify_Standby,
         &a_Projector.NotifyStandby},
        {"Cmd_PowerStatusNotify_Running", cmds.PowerStatusNotify_Running,
         &a_Projector.NotifyRunning},
    };
    for (const auto& command : commands) {
        const std::optional<TCmdPattern> pattern = CmdStrToPattern(command.Text);
        if (!pattern) {
            a_Error = QStringLiteral("%1 is no command text: %2")
                          .arg(QLatin1String(command.Key), command.Text);
            return false;
        }
        *command.Pattern = *pattern;
    }
    if (a_Projector.StatusRequest.isEmpty()) {
        a_Error = QStringLiteral("it has no status request");
        return false;
    }
    if (a_Projector.NotifyStandby.isEmpty() || a_Projector.NotifyRunning.isEmpty()) {
        a_Error = QStringLiteral("it lacks a status notification");
        return false;
    }
    const TMyComPortSettings& com = a_Setting.ComPortSettings();
    a_Projector.Name = a_Setting.PjSettingName();
    a_Projector.BitsPerSec = BaudRateToBitsPerSec(com.Baudrate());
    a_Projector.Parity = com.Parity() == prOdd    ? TSimParity::Odd
                         : com.Parity() == prEven ? TSimParity::Even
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
    for (const char byte : a_Bytes) {
        f_Heard.append(byte);
        if (f_Heard.size() > kHeardWindow) {
            f_Heard.remove(0, f_Heard.size() - kHeardWindow);
        }
        if (EndsWith(f_Heard, f_Projector.StatusRequest)) {
            f_Heard.clear();
            emit CommandHeard(QStringLiteral("status request"));
            if (!f_Faults.Silent) {
                // The state of now, told after the delay.
                QTimer::singleShot(f_Faults.AnswerDelayMSec, Qt::PreciseTimer, this,
                                   [this, answer = Answer()] { DoProcess_SendAnswer(answer); });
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
    const TCmdPattern& notify = f_Running ? f_Projector.NotifyRunning : f_Projector.NotifyStandby;
    QByteArray answer = CmdPatternBytes(notify, kWildcardFill);
    if (!f_Faults.WrongByte) {
        return answer;
    }
    // The last byte that is no wildcard, turned into one that makes neither
    // notification.
    for (qsizetype i = answer.size() - 1; i >= 0; --i) {
        if (notify[i] == kCmdWildcard) {
            continue;
        }
        QByteArray wrong = answer;
        wrong[i] = static_cast<char>(~wrong[i]);
        if (!CmdPatternMatches(f_Projector.NotifyStandby, wrong) &&
            !CmdPatternMatches(f_Projector.NotifyRunning, wrong)) {
            return wrong;
        }
    }
    return answer;
}

void TProjectorSimulator::DoProcess_SendAnswer(const QByteArray& a_Answer) {
    const int pcRate = PcBitsPerSec();
    emit AnswerSent(a_Answer, pcRate);
    emit BytesToPc(
        pcRate > 0 ? BytesAtLineSpeed(a_Answer, f_Projector.BitsPerSec, pcRate, f_Projector.Parity)
                   : a_Answer);
}
