#include "dm_IF_ForHardware.h"

#include "CL_CmdStr.h"
#include "CL_Funcs.h"
#include "ComPort.h"
#include "cls_EnvSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace {

constexpr QChar kEsc(0x1B);
constexpr QChar kCr(0x0D);

constexpr int kCtsWaitLimitMSec = 1000;
constexpr int kCtsPollMSec = 100;
// An unfinished frame whose CR never comes must not hold the flush forever.
constexpr int kFlushLimitMSec = 1000;
// The pause after a send before the first look for its answer: the
// protocol's step, so an acknowledged operation takes at least this long.
constexpr int kAnswerPauseMSec = 100;
constexpr int kMultiFrameGapMSec = 50;
constexpr int kMaxFramesSinceFlush = 256;

// Acknowledgement texts; only the first four characters are compared.
const QString kAck_MOD = QStringLiteral("=MOD");
const QString kAck_COM = QStringLiteral("=COM");
const QString kAck_PON = QStringLiteral("=PON");
const QString kAck_POF = QStringLiteral("=POF");
const QString kAck_PRQ = QStringLiteral("=PRQ");
const QString kAck_PNT = QStringLiteral("=PNT:%d");

// Answer formats the routers match answer tags against, in test order.
const QString kRef_RunMOD = QStringLiteral("@RUN =MOD %s");
const QString kRef_RunPWR = QStringLiteral("@RUN =PWR %d");
const QString kRef_RunGPO = QStringLiteral("@RUN =GPO:0 %s");
const QString kRef_RunPJP = QStringLiteral("@RUN =PJP:0 %d%d");
const QString kRef_RunHOP = QStringLiteral("@RUN =HOP:%d %d%d");
const QString kRef_RunPIP = QString::fromUtf16(kCmdFmt_RunPiP);
const QString kRef_RunPDS = QString::fromUtf16(kCmdFmt_RunPDS);
const QString kRef_RunSSC = QString::fromUtf16(kCmdFmt_RunSSC);
const QString kRef_RunAOP = QStringLiteral("@RUN =AOP %d");
const QString kRef_RunVLI = QStringLiteral("@RUN =VLI %.3d%.3d%.3d%.3d%.3d%d");
const QString kRef_RunVLM = QStringLiteral("@RUN =VLM %.3d%d");
const QString kRef_PjcCOM = QStringLiteral("@PJC:%d =COM ");
const QString kRef_PjcPON = QStringLiteral("@PJC:%d =PON %s");
const QString kRef_PjcPOF = QStringLiteral("@PJC:%d =POF %s");
const QString kRef_PjcPRQ = QStringLiteral("@PJC:%d =PRQ %s");
const QString kRef_PjcPNT = QStringLiteral("@PJC:%d =PNT:%d %s");
const QString kRef_CslVLT = QStringLiteral("@CSL =VLT %.4d");

// "=HOP:1" -> tag "=HOP", channel "1"; no colon -> empty channel.
void SplitTag(const QString& a_Op, QString& a_Tag, QString& a_Channel) {
    const QStringList parts = a_Op.split(u':');
    a_Tag = parts.value(0);
    a_Channel = parts.size() > 1 ? parts[1] : QString();
}

// An answer whose value the device cannot have meant (not printable ASCII,
// a command field that is no command): the whole answer is refused, stores
// nothing and acknowledges nothing. The message is the log line.
class EMalformedAnswer : public EConvertError {
  public:
    using EConvertError::EConvertError;
};

bool IsTwoDigits(const QString& a_Text) {
    return a_Text.size() == 2 && a_Text[0] >= u'0' && a_Text[0] <= u'9' && a_Text[1] >= u'0' &&
           a_Text[1] <= u'9';
}

// The protocol's text: one byte per character, 0x20 to 0x7E.
bool IsPrintableAscii(const QString& a_Text) {
    return std::all_of(a_Text.cbegin(), a_Text.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

bool Matches(const QString& a_Reference, const QString& a_Tag) {
    return a_Reference.contains(a_Tag, Qt::CaseInsensitive);
}

// One byte per character: the low 8 bits of its code.
QByteArray ToWire(const QString& a_Text) {
    QByteArray bytes;
    bytes.reserve(a_Text.size());
    for (const QChar c : a_Text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return bytes;
}

}  // namespace

Tmod_IF_ForHardware::Tmod_IF_ForHardware(QObject* a_Parent)
    : QObject(a_Parent), f_ComPort1(new TComPort(this)), tmrRxBuffCheck(new QTimer(this)) {
    f_ComPort1->SetPort(QStringLiteral("COM1"));
    f_ComPort1->SetBaudRate(br38400);
    f_ComPort1->SetParity(prNone);
    f_ComPort1->SetFlowControl(fcHardware);
    connect(f_ComPort1, &TComPort::RxChar, this, &Tmod_IF_ForHardware::ComPort1RxChar);
    connect(f_ComPort1, &TComPort::ConnectionLost, this, [this](const QString& a_Reason) {
        WriteLog(ConnectionLostText(a_Reason, f_PortLostAdvice));
    });

    tmrRxBuffCheck->setInterval(1);
    tmrRxBuffCheck->setTimerType(Qt::PreciseTimer);
    connect(tmrRxBuffCheck, &QTimer::timeout, this, &Tmod_IF_ForHardware::tmrRxBuffCheckTimer);
}

Tmod_IF_ForHardware::~Tmod_IF_ForHardware() = default;

void Tmod_IF_ForHardware::WriteLog(const QString& a_Text) const {
    if (f_LogWriter) {
        f_LogWriter(a_Text);
    }
}

void Tmod_IF_ForHardware::SetEnvSetting(const QString& a_type) {
    f_EnvSettings = std::make_unique<TEnvSettings>();
    f_EnvSettings->SetModel(a_type);
}

// ---------------------------------------------------------------- port

bool Tmod_IF_ForHardware::OpenComPort(const QString& a_ComPort,
                                      const TMyComPortSettings& a_ComSettings) {
    f_ComPort1->SetPort(a_ComPort);
    f_ComPort1->SetBaudRate(a_ComSettings.Baudrate());
    f_ComPort1->SetParity(a_ComSettings.Parity());
    f_ComPort1->SetFlowControl(a_ComSettings.FlowControl());
    // A new connection starts clean: a frame begun before it would swallow
    // the first answer after it.
    tmrRxBuffCheck->stop();
    DoProcess_ReportRxOverflow(true);
    ClearRx();
    f_LatestReceivedCmd.clear();
    f_ReceivedSinceFlush.clear();
    if (f_ComPort1->Open()) {
        return true;
    }
    // No message box for a failed open, but the operator can read why.
    QString hint;
    if (f_ComPort1->OpenError() == QSerialPort::PermissionError) {
        hint = ComPortAccessHint(a_ComPort.contains(u'/') ? a_ComPort
                                                          : QStringLiteral("/dev/") + a_ComPort);
    }
    WriteLog(ComPortOpenFailureText(a_ComPort, f_ComPort1->OpenError(),
                                    f_ComPort1->OpenErrorString(), hint));
    return false;
}

namespace {

// Why a port would not open, in the words of the log.
QString OpenErrorCaption(QSerialPort::SerialPortError a_Error) {
    switch (a_Error) {
        case QSerialPort::DeviceNotFoundError:
            return QStringLiteral("ポートが見つかりません");
        case QSerialPort::PermissionError:
            return QStringLiteral("ポートを使う権限がないか、他のプログラムが使用中です");
        case QSerialPort::OpenError:
            return QStringLiteral("ポートはすでに開かれています");
        case QSerialPort::UnsupportedOperationError:
            return QStringLiteral("ポートがこの通信設定に対応していません");
        case QSerialPort::ResourceError:
            return QStringLiteral("ポートが応答しません");
        default:
            return QStringLiteral("ポートを開けません");
    }
}

// A sentence ends with "。" once.
QString Sentence(const QString& a_Text) {
    return a_Text.endsWith(u'。') ? a_Text : a_Text + u'。';
}

}  // namespace

QString Tmod_IF_ForHardware::ComPortOpenFailureText(const QString& a_ComPort,
                                                    QSerialPort::SerialPortError a_Error,
                                                    const QString& a_Reason,
                                                    const QString& a_AccessHint) {
    QString text = QStringLiteral("通信ポート %1 を開けませんでした").arg(a_ComPort);
    // The system's text is English on most systems: said in Japanese first,
    // kept whole as the detail, which is what a search or a help desk needs.
    const bool japanese = std::any_of(a_Reason.cbegin(), a_Reason.cend(),
                                      [](QChar a_Char) { return a_Char.unicode() > 0x7F; });
    if (japanese) {
        text += QStringLiteral(": ") + a_Reason;
    } else if (!a_Reason.isEmpty()) {
        text += QStringLiteral(": %1（詳細: %2）").arg(OpenErrorCaption(a_Error), a_Reason);
    }
    text = Sentence(text);
    if (!a_AccessHint.isEmpty()) {
        text += Sentence(a_AccessHint);
    }
    return text;
}

QString Tmod_IF_ForHardware::ComPortAccessHint(const QString& a_DevicePath) {
#ifdef Q_OS_LINUX
    // The first thing a new Linux user of a serial adapter meets. Joining the
    // device's group helps only when that group may read and write it.
    const QFileInfo device(a_DevicePath);
    QString group = QStringLiteral("dialout");  // the usual one, when we cannot look
    if (device.exists()) {
        const QFile::Permissions groupRw = QFile::ReadGroup | QFile::WriteGroup;
        if ((device.permissions() & groupRw) != groupRw) {
            const QString owner =
                device.owner().isEmpty() ? QString::number(device.ownerId()) : device.owner();
            return QStringLiteral("このポートを開けるのは所有者 %1 だけです").arg(owner);
        }
        group = device.group().isEmpty() ? QString::number(device.groupId()) : device.group();
    }
    return QStringLiteral(
               "使用するにはグループ %1 に参加してください"
               "（sudo usermod -aG %1 $USER の後、ログインし直す）")
        .arg(group);
#elif defined(Q_OS_WIN)
    // Windows opens a COM port for one program at a time; access is denied
    // while another one (a terminal, a vendor tool) has it.
    Q_UNUSED(a_DevicePath)
    return QStringLiteral(
        "このポートは他のプログラムが使用中です。そのプログラムを閉じてから開いて"
        "ください");
#else
    Q_UNUSED(a_DevicePath)
    return {};
#endif
}

QString Tmod_IF_ForHardware::ConnectionLostText(const QString& a_Reason, const QString& a_Advice) {
    // The system's text is what failed last (on a hung-up pseudo-terminal a
    // modem-line query: "Inappropriate ioctl for device"), not what happened.
    QString text = QStringLiteral(
        "通信ポートが切断されました。ケーブルやアダプターが外れたか、相手側が切断しました");
    if (!a_Reason.isEmpty()) {
        text += QStringLiteral("（詳細: %1）").arg(a_Reason);
    }
    return text + QStringLiteral("。") + a_Advice;
}

bool Tmod_IF_ForHardware::CloseComPort() {
    return f_ComPort1->Close();
}

bool Tmod_IF_ForHardware::IsPortOpen() const {
    return f_ComPort1->Connected();
}

// ---------------------------------------------------------------- reception

void Tmod_IF_ForHardware::ComPort1RxChar(qint64 a_Count) {
    if (f_InRxBuffCheck) {
        // A frame's handling let events run: the steps under way take these
        // bytes in turn.
        DoProcess_AppendRxBytes(f_ComPort1->Read(a_Count));
        return;
    }
    // Handled as they come, as one tick would: waiting for the next tick
    // would wake the program a second time for every frame. The timer runs
    // only for what is left. Bytes that came while a frame was handled got
    // no signal of their own (the port does not signal inside its signal).
    for (qint64 count = a_Count; count > 0; count = f_ComPort1->BytesAvailable()) {
        if (!DoProcess_StoreRxBytes(f_ComPort1->Read(count))) {
            break;
        }
        tmrRxBuffCheckTimer();
    }
}

void Tmod_IF_ForHardware::DoProcess_AppendRxBytes(const QByteArray& a_Bytes) {
    if (!DoProcess_StoreRxBytes(a_Bytes)) {
        return;
    }
    if (!tmrRxBuffCheck->isActive() && !f_InRxBuffCheck) {
        tmrRxBuffCheck->start();
    }
}

bool Tmod_IF_ForHardware::DoProcess_StoreRxBytes(const QByteArray& a_Bytes) {
    if (a_Bytes.isEmpty()) {
        return false;
    }
    // Only the newest kMaxRxBuffChars of a huge read can survive anyway.
    const qsizetype skipped = std::max<qsizetype>(a_Bytes.size() - kMaxRxBuffChars, 0);
    f_RxBuff += QString::fromLatin1(a_Bytes.constData() + skipped, a_Bytes.size() - skipped);
    const qsizetype excess = skipped + std::max<qsizetype>(RxBuffSize() - kMaxRxBuffChars, 0);
    if (excess > 0) {
        f_RxDropped += excess;
        ConsumeRx(excess - skipped);
    }
    return true;
}

bool Tmod_IF_ForHardware::IsRxBuffCheckRunning() const {
    return tmrRxBuffCheck->isActive();
}

void Tmod_IF_ForHardware::ResetRxScan() {
    f_RxScanPos = f_RxHead + 1;
}

void Tmod_IF_ForHardware::ClearRx() {
    f_RxBuff.clear();
    f_RxHead = 0;
    ResetRxScan();
}

void Tmod_IF_ForHardware::ConsumeRx(qsizetype a_Count) {
    f_RxHead += a_Count;
    if (f_RxHead >= f_RxBuff.size()) {
        ClearRx();
        return;
    }
    // Moving the rest down once half the buffer is handled keeps each
    // character's share of the moves constant and the buffer at most twice
    // what waits.
    if (f_RxHead >= 4096 && f_RxHead * 2 >= f_RxBuff.size()) {
        f_RxBuff.remove(0, f_RxHead);
        f_RxHead = 0;
    }
    ResetRxScan();
}

void Tmod_IF_ForHardware::DoProcess_ReportRxOverflow(bool a_Force) {
    // One line per overflow, not per read: it is written once the backlog has
    // drained to half the cap.
    if (f_RxDropped == 0 || (!a_Force && RxBuffSize() > kMaxRxBuffChars / 2)) {
        return;
    }
    const qint64 dropped = std::exchange(f_RxDropped, 0);
    try {
        WriteLog(
            QStringLiteral("受信データが多すぎるため、古い受信データ %1 バイトを破棄しました。")
                .arg(dropped));
    } catch (...) {
        qWarning("Tmod_IF_ForHardware: overflow of %lld bytes not logged",
                 static_cast<long long>(dropped));
    }
}

qsizetype Tmod_IF_ForHardware::FindFrameEnd() {
    // Only bytes that came since the last look are searched: a frame whose CR
    // is slow to come costs each chunk its own length, not the buffer's.
    const qsizetype cr = f_RxBuff.indexOf(kCr, f_RxScanPos);
    f_RxScanPos = cr < 0 ? std::max<qsizetype>(f_RxBuff.size(), f_RxHead + 1) : cr;
    return cr;
}

bool Tmod_IF_ForHardware::HasRxWork() {
    if (f_RxBuff.isEmpty()) {
        return false;
    }
    return f_RxBuff[f_RxHead] != kEsc || FindFrameEnd() >= 0 ||
           RxBuffSize() > kMaxUnfinishedFrameChars;
}

bool Tmod_IF_ForHardware::DoProcess_RxBuffStep() {
    const qsizetype sizeBefore = RxBuffSize();
    try {
        if (f_RxBuff.isEmpty()) {
            return false;
        }
        const qsizetype esc = f_RxBuff.indexOf(kEsc, f_RxHead);
        if (esc < 0) {
            ClearRx();
            return true;
        }
        if (esc > f_RxHead) {
            ConsumeRx(esc - f_RxHead);  // garbage in front
            return true;
        }
        const qsizetype cr = FindFrameEnd();
        if (cr < 0) {
            if (RxBuffSize() <= kMaxUnfinishedFrameChars) {
                return false;  // the frame is not complete yet
            }
            // No frame of the device is this long: a line fault or a wrong
            // device. Holding it would grow the buffer without end.
            const qsizetype dropped = RxBuffSize();
            ClearRx();
            WriteLog(QStringLiteral("受信フレームが長すぎるため破棄しました（CRなしで%1バイト）。")
                         .arg(dropped));
            return true;
        }
        if (cr == f_RxHead + 1) {
            ConsumeRx(2);  // an empty frame is dropped alone
            return true;
        }
        const QString frame = f_RxBuff.mid(f_RxHead + 1, cr - f_RxHead - 1);
        ConsumeRx(cr - f_RxHead + 1);
        DoProcess_ReceivedCmd(frame);
        return true;
    } catch (const std::exception& e) {
        // A throwing log writer or refresh, or memory running out: this
        // frame's handling ends here, reception goes on.
        qWarning("Tmod_IF_ForHardware: received frame not handled: %s", e.what());
    } catch (...) {
        qWarning("Tmod_IF_ForHardware: received frame not handled: unknown exception");
    }
    return RxBuffSize() != sizeBefore;
}

void Tmod_IF_ForHardware::tmrRxBuffCheckTimer() {
    // No step may run inside another (a refresh could process events).
    tmrRxBuffCheck->stop();
    if (f_RxBuff.isEmpty()) {
        DoProcess_ReportRxOverflow(false);
        return;
    }
    const bool nested = std::exchange(f_InRxBuffCheck, true);
    // The timer must come back however the steps end, or reception stops for
    // the rest of the run.
    const auto resume = qScopeGuard([this, nested] {
        f_InRxBuffCheck = nested;
        // An unfinished frame waits for the next received bytes, which
        // restart the timer; anything else goes on ticking.
        if (!nested && HasRxWork()) {
            tmrRxBuffCheck->start();
        }
    });
    // Every frame waiting, in order, but the window gets its turn after a
    // slice: a flood must not freeze it.
    QElapsedTimer slice;
    slice.start();
    const qint64 sliceNSec = qint64(f_RxSliceMSec) * 1000 * 1000;
    while (DoProcess_RxBuffStep() && slice.nsecsElapsed() < sliceNSec) {
    }
    DoProcess_ReportRxOverflow(false);
}

void Tmod_IF_ForHardware::DoProcess_HandleQueuedFrames() {
    tmrRxBuffCheck->stop();
    const bool nested = std::exchange(f_InRxBuffCheck, true);
    const auto restore = qScopeGuard([this, nested] { f_InRxBuffCheck = nested; });
    while (DoProcess_RxBuffStep()) {
    }
}

void Tmod_IF_ForHardware::DoProcess_ReceivedCmd(const QString& a_Cmd) {
    WriteLog(QStringLiteral("->受 ") + a_Cmd);
    f_LatestReceivedCmd = a_Cmd;
    if (f_ReceivedSinceFlush.size() >= kMaxFramesSinceFlush) {
        f_ReceivedSinceFlush.removeFirst();
    }
    f_ReceivedSinceFlush.append(a_Cmd);

    const QStringList fields = a_Cmd.split(u' ');
    if (fields.size() < 2) {
        return;
    }
    const QString& address = fields[0];
    const QString& op = fields[1];
    const QString value = fields.value(2);

    try {
        if (address.startsWith(QLatin1String("@RUN"), Qt::CaseInsensitive)) {
            if (op.startsWith(u'=')) {
                DoProcess_ReceivedCmd_Run(op, value);
            }
        } else if (address.startsWith(QLatin1String("@PJC"), Qt::CaseInsensitive)) {
            const int rsPortNum = StrToIntDef(
                QString(address).remove(QStringLiteral("@PJC:"), Qt::CaseSensitive), -1);
            if (op.startsWith(u'=')) {
                DoProcess_ReceivedCmd_PjConfig(rsPortNum, op, value);
            }
        } else if (address.startsWith(QLatin1String("@CSL"), Qt::CaseInsensitive) &&
                   op.startsWith(u'=')) {
            DoProcess_ReceivedCmd_CslDebug(op, value);
        }
    } catch (const EMalformedAnswer& e) {
        // Not an answer the device can have meant: the step that waits for
        // it fails as unanswered.
        const qsizetype at = f_ReceivedSinceFlush.lastIndexOf(a_Cmd);
        if (at >= 0) {
            f_ReceivedSinceFlush.removeAt(at);
        }
        WriteLog(e.Message());
        return;
    } catch (const EConvertError&) {
        // A malformed value ends this frame's handling; what was stored
        // before it stays, and no refresh follows.
    }
    if (!f_PendingAck.isEmpty() && op.left(4) == f_PendingAck) {
        f_PendingAck.clear();
    }
}

QString Tmod_IF_ForHardware::MalformedAnswerLogText() {
    return QStringLiteral(
        "受信した応答に制御文字または ASCII 以外のバイトが含まれているため無視しました");
}

QString Tmod_IF_ForHardware::MalformedCmdFieldLogText() {
    return QStringLiteral(
        "受信した応答のコマンドが「2桁の個数＋その数の16進数」の形ではないため無視しました");
}

// ---------------------------------------------------------------- dispatch

void Tmod_IF_ForHardware::DoProcess_RunningStatusRefresh() {
    if (f_RunningStatusRefresh) {
        f_RunningStatusRefresh();
    }
}

void Tmod_IF_ForHardware::DoProcess_ReceivedCmd_Run(const QString& a_Op, const QString& a_Value) {
    QString tag;
    QString channel;
    SplitTag(a_Op, tag, channel);
    THardwareStatus* status = f_HardwareStatus;
    // Index of the HDMI output a channel names, -1 for any other channel.
    const int output = channel == u"1" ? 0 : channel == u"2" ? 1 : -1;

    if (status == nullptr) {
        // Nowhere to store it.
    } else if (Matches(kRef_RunMOD, tag)) {
        status->SetRunMode(TRunModeHelper::GetValue_FromCmdStr(a_Value.left(3)));
    } else if (Matches(kRef_RunPWR, tag)) {
        status->SetPowerStat(TPowerStatHelper::GetValue_FromCmdStr(a_Value.left(1)));
    } else if (Matches(kRef_RunGPO, tag)) {
        status->GpioOutpoutStat().GetValue_FromCmdStr(a_Value.left(6));
    } else if (Matches(kRef_RunPJP, tag)) {
        const QString model = f_EnvSettings ? f_EnvSettings->Model() : QString();
        TPjPowerStatList& power = status->PjPowerStatList();
        if (a_Value.isEmpty()) {
            // nothing to read
        } else if (model == kModel_KTR_PV72B || model == kModel_KTR_PV72C) {
            power[0] = TPjPowerStatHelper::GetValue_FromCmdStr(a_Value.left(1));
        } else if (model == kModel_KTR_PV71A) {
            power[0] = TPjPowerStatHelper::GetValue_FromCmdStr(a_Value.mid(0, 1));
            power[1] = TPjPowerStatHelper::GetValue_FromCmdStr(a_Value.mid(1, 1));
        }
    } else if (Matches(kRef_RunHOP, tag)) {
        if (output >= 0) {
            status->HdmiOutputStatList()[output].GetValue_FromCmdStr(a_Value.left(2));
        }
    } else if (Matches(kRef_RunPIP, tag)) {
        if (output >= 0) {
            status->PiPStatList()[output].GetValue_FromCmdStr(kRef_RunPIP, a_Value.left(2));
        }
    } else if (Matches(kRef_RunPDS, tag)) {
        if (output >= 0) {
            status->PiPStatList()[output].GetValue_FromCmdStr(kRef_RunPDS, a_Value.left(10));
        }
    } else if (Matches(kRef_RunSSC, tag)) {
        if (output >= 0) {
            status->PiPStatList()[output].GetValue_FromCmdStr(kRef_RunSSC, a_Value.left(10));
        }
    } else if (Matches(kRef_RunAOP, tag)) {
        status->SetAudioOutputSelStat(
            TAudioOutputSelStatHelper::GetValue_FromCmdStr(a_Value.left(1)));
    } else if (Matches(kRef_RunVLI, tag)) {
        status->Volume_InputSource().GetValue_FromCmdStr(a_Value.left(16));
    } else if (Matches(kRef_RunVLM, tag)) {
        status->Volume_Mic().GetValue_FromCmdStr(a_Value.left(4));
    }
    DoProcess_RunningStatusRefresh();
}

void Tmod_IF_ForHardware::DoProcess_ReceivedCmd_PjConfig(int a_RsPortNum, const QString& a_Op,
                                                         const QString& a_Value) {
    // The values are digits, hex pairs and "*". A line break or NUL would
    // travel into the read-back entry and from there into the settings file,
    // where it would change its structure; a C1 control or a byte that is no
    // text (each byte became the Latin-1 character of its code) would be
    // stored as a command the editor itself refuses.
    if (!IsPrintableAscii(a_Value)) {
        throw EMalformedAnswer(MalformedAnswerLogText());
    }
    if (f_PjSettings_ReadTemp == nullptr || a_RsPortNum != f_PjSettings_ReadTemp->RsPortNum()) {
        return;
    }
    QString tag;
    QString channel;
    SplitTag(a_Op, tag, channel);
    if (Matches(kRef_PjcCOM, tag)) {
        DoProcess_ReceivedCmd_ComSettings(a_RsPortNum, a_Value);
    } else if (Matches(kRef_PjcPON, tag)) {
        DoProcess_ReceivedCmd_PowerOnCmd(a_Value);
    } else if (Matches(kRef_PjcPOF, tag)) {
        DoProcess_ReceivedCmd_PowerOffCmd(a_Value);
    } else if (Matches(kRef_PjcPRQ, tag)) {
        DoProcess_ReceivedCmd_PowerStatRequestCmd(a_Value);
    } else if (Matches(kRef_PjcPNT, tag)) {
        DoProcess_ReceivedCmd_PowerStatNotifyCmd(StrToIntStrict(channel), a_Value);
    }
}

void Tmod_IF_ForHardware::DoProcess_ReceivedCmd_ComSettings(int a_RsPortNum,
                                                            const QString& a_Value) {
    // The id is decimal, as ">COM" writes it ("%.2d"), so 10 to 16 read back
    // as written. Two digits or nothing is stored: an id that is no number
    // must not read as "no setting".
    const QString idField = CopyPos(a_Value, 1, 2);
    if (!IsTwoDigits(idField)) {
        throw EConvertError(QStringLiteral("'%1' is no setting id").arg(idField));
    }
    const int id = StrToIntStrict(idField);
    int baudRate = 0;
    int parity = 0;
    int flowControl = 0;
    int interval = 0;
    int timeout = 0;
    if (id != 0) {
        baudRate = GetBaudRate_FromCode(StrToIntStrict(CopyPos(a_Value, 3, 1)));
        parity = GetParity_FromCode(StrToIntStrict(CopyPos(a_Value, 4, 1)));
        flowControl = GetFlowControl_FromCode(StrToIntStrict(CopyPos(a_Value, 5, 1)));
        interval = StrToIntDef(CopyPos(a_Value, 6, 2), 10);
        timeout = StrToIntDef(CopyPos(a_Value, 8, 2), 10);
    }
    // Without a setting the raw zeros go through the setters: 38400 bit/s,
    // no parity, flow control value 0 (RTS/CTS) and 10 s timings.
    TPjSettings& settings = f_PjSettings_ReadTemp->PjSettings();
    settings.SetPjSettingType(pjtRead);
    settings.SetPjSettingId(id);
    settings.SetPjSettingName(QStringLiteral("<ポート%1から読み込んだ設定>").arg(a_RsPortNum));
    settings.ComPortSettings().SetBaudrate(static_cast<TBaudRate>(baudRate));
    settings.ComPortSettings().SetParity(static_cast<TParityBits>(parity));
    settings.ComPortSettings().SetFlowControl(static_cast<TFlowControl>(flowControl));
    settings.CmdSettings().SetCmdResponseCheckInterval(interval);
    settings.CmdSettings().SetCmdReceiveTimeout(timeout);
    f_PjSettings_ReadTemp->MarkStored(TPjSettings_ReadTemp::riComSettings);
}

namespace {
// Command field -> command text, by the editor's rule: a count that does not
// fit the values, or values that are no hex, would be stored as a command
// the device never sent.
QString CmdTextFromField(const QString& a_Value) {
    const std::optional<QString> text = CmdStrFromField(a_Value);
    if (!text) {
        throw EMalformedAnswer(Tmod_IF_ForHardware::MalformedCmdFieldLogText());
    }
    return *text;
}
}  // namespace

void Tmod_IF_ForHardware::DoProcess_ReceivedCmd_PowerOnCmd(const QString& a_Value) {
    const QString cmd = CmdTextFromField(a_Value);
    TPjSettings& settings = f_PjSettings_ReadTemp->PjSettings();
    settings.SetPjSettingType(pjtRead);
    settings.CmdList().PowerOn = cmd;
    f_PjSettings_ReadTemp->MarkStored(TPjSettings_ReadTemp::riPowerOn);
}

void Tmod_IF_ForHardware::DoProcess_ReceivedCmd_PowerOffCmd(const QString& a_Value) {
    const QString cmd = CmdTextFromField(a_Value);
    TPjSettings& settings = f_PjSettings_ReadTemp->PjSettings();
    settings.SetPjSettingType(pjtRead);
    settings.CmdList().PowerOff = cmd;
    f_PjSettings_ReadTemp->MarkStored(TPjSettings_ReadTemp::riPowerOff);
}

void Tmod_IF_ForHardware::DoProcess_ReceivedCmd_PowerStatRequestCmd(const QString& a_Value) {
    const QString cmd = CmdTextFromField(a_Value);
    TPjSettings& settings = f_PjSettings_ReadTemp->PjSettings();
    settings.SetPjSettingType(pjtRead);
    settings.CmdList().PowerStatusRequest = cmd;
    f_PjSettings_ReadTemp->MarkStored(TPjSettings_ReadTemp::riPowerStatusRequest);
}

void Tmod_IF_ForHardware::DoProcess_ReceivedCmd_PowerStatNotifyCmd(int a_Channel,
                                                                   const QString& a_Value) {
    const QString cmd = CmdTextFromField(a_Value);
    TPjSettings& settings = f_PjSettings_ReadTemp->PjSettings();
    settings.SetPjSettingType(pjtRead);
    if (a_Channel == pjpsStandby) {
        settings.CmdList().PowerStatusNotify_Standby = cmd;
        f_PjSettings_ReadTemp->MarkStored(TPjSettings_ReadTemp::riPowerStatusNotify_Standby);
    } else if (a_Channel == pjpsRunning) {
        settings.CmdList().PowerStatusNotify_Running = cmd;
        f_PjSettings_ReadTemp->MarkStored(TPjSettings_ReadTemp::riPowerStatusNotify_Running);
    }
}

void Tmod_IF_ForHardware::DoProcess_ReceivedCmd_CslDebug(const QString& a_Op,
                                                         const QString& a_Value) {
    QString tag;
    QString channel;
    SplitTag(a_Op, tag, channel);
    if (Matches(kRef_CslVLT, tag) && f_CslBoxStatus != nullptr) {
        f_CslBoxStatus->SetBatteryLevel(StrToIntStrict(a_Value));
    }
    DoProcess_RunningStatusRefresh();
}

// ---------------------------------------------------------------- transaction

bool Tmod_IF_ForHardware::SendCmd(const QString& a_Cmd) {
    // Each character goes out as the low 8 bits of its code: anything but
    // printable ASCII could end the frame early (U+4E0D is a CR on the wire,
    // U+4E1B an ESC) and start one of its own.
    if (!IsPrintableAscii(a_Cmd)) {
        WriteLog(QStringLiteral("ASCII の表示文字以外を含むため送信しませんでした: ") + a_Cmd);
        return false;
    }
    if (!f_ComPort1->Connected()) {
        return false;
    }
    QElapsedTimer started;
    started.start();
    if (f_ComPort1->FlowControl() == fcHardware) {
        // Send anyway after a second: a device that never raises CTS still
        // gets its command.
        while (!f_ComPort1->CTS()) {
            WaitMSec(kCtsPollMSec);
            if (!f_ComPort1->Connected() || f_WaitsAborted) {
                return false;  // lost or given up during the wait
            }
            if (started.elapsed() > kCtsWaitLimitMSec) {
                break;
            }
        }
    }
    if (!f_ComPort1->Write(ToWire(kEsc + a_Cmd + kCr))) {
        return false;
    }
    WriteLog(QStringLiteral("送-> ") + a_Cmd);
    return true;
}

void Tmod_IF_ForHardware::DoProcess_FlushRxBuff() {
    // Frames still queued are handled as they complete: over as soon as the
    // buffer is empty, which it mostly is already.
    if (!WaitMSecUntil(kFlushLimitMSec, [this] { return f_RxBuff.isEmpty() || f_WaitsAborted; }) ||
        !f_RxBuff.isEmpty()) {
        // A flood, or a frame whose CR never comes. Complete frames still
        // carry state (the latest answer wins), so they are handled now, in
        // order; only the unfinished frame at the end is dropped.
        DoProcess_HandleQueuedFrames();
        ClearRx();
    }
    DoProcess_ReportRxOverflow(true);
    f_LatestReceivedCmd.clear();
    f_ReceivedSinceFlush.clear();
}

bool Tmod_IF_ForHardware::WaitAck(const QString& a_AckCmd) {
    const QString expected = a_AckCmd.left(4);
    const auto acknowledged = [this, &expected] {
        return std::any_of(f_ReceivedSinceFlush.cbegin(), f_ReceivedSinceFlush.cend(),
                           [&expected](const QString& a_Frame) {
                               const QStringList fields = a_Frame.split(u' ');
                               return fields.size() >= 2 && fields[1].left(4) == expected;
                           });
    };
    // A port that closed under the wait (unplugged, hung up) can bring no
    // answer any more.
    const auto givenUp = [this] { return !f_ComPort1->Connected() || f_WaitsAborted; };
    QElapsedTimer started;
    started.start();
    WaitMSec(kAnswerPauseMSec);
    if (acknowledged()) {
        return true;
    }
    if (givenUp()) {
        return false;
    }
    // Past the pause the answer is taken as soon as it is handled, not at
    // the next look: a device that answers in 120 ms costs 120 ms, not 200.
    const auto leftMSec = static_cast<int>(f_AnswerTimeoutMSec - started.elapsed() + 1);
    WaitMSecUntil(leftMSec, [&] { return acknowledged() || givenUp(); });
    return acknowledged();
}

bool Tmod_IF_ForHardware::DoProcess_Transaction(const QString& a_Cmd, const QString& a_AckCmd,
                                                bool a_WaitAck) {
    const QString expected = a_AckCmd.left(4);
    if (a_WaitAck && f_PendingAck == expected) {
        // The answer to an earlier request (">PJC 0" whose wait was given
        // up) is still on the way; taken for this one's (">PJC 2"), it would
        // tell the state the device was in before.
        DoProcess_WaitPendingAck();
    }
    f_PendingAck.clear();
    if (a_WaitAck) {
        DoProcess_FlushRxBuff();
    }
    if (!SendCmd(a_Cmd)) {
        return false;
    }
    QElapsedTimer sent;
    sent.start();
    if (!a_WaitAck) {
        // Its answer still comes; DoProcess_WaitPendingAck lets the next
        // dialogue start only after it.
        f_PendingAck = expected;
        f_PendingAckSent = sent;
        return true;
    }
    if (WaitAck(a_AckCmd)) {
        return true;
    }
    // Given up (or timed out, and then no longer pending): the answer may
    // still come within the answer time from the send.
    f_PendingAck = expected;
    f_PendingAckSent = sent;
    return false;
}

bool Tmod_IF_ForHardware::HasPendingAck() const {
    return !f_PendingAck.isEmpty() && f_ComPort1->Connected() &&
           f_PendingAckSent.elapsed() <= f_AnswerTimeoutMSec;
}

void Tmod_IF_ForHardware::DoProcess_WaitPendingAck() {
    // Over when the answer is handled (the dispatch clears f_PendingAck), the
    // port goes or the answer time runs out.
    if (HasPendingAck()) {
        const auto leftMSec =
            static_cast<int>(f_AnswerTimeoutMSec - f_PendingAckSent.elapsed() + 1);
        WaitMSecUntil(leftMSec, [this] { return !HasPendingAck() || f_WaitsAborted; });
    }
    f_PendingAck.clear();
}

bool Tmod_IF_ForHardware::SendCmds_Spaced(const QStringList& a_Cmds) {
    bool result = false;
    for (qsizetype i = 0; i < a_Cmds.size(); ++i) {
        if (i > 0) {
            // Let pending events run once, then give the device a moment.
            QCoreApplication::processEvents();
            QThread::msleep(kMultiFrameGapMSec);
        }
        result = SendCmd(a_Cmds[i]);
        if (!result) {
            return false;
        }
    }
    return result;
}

// ---------------------------------------------------------------- run mode

bool Tmod_IF_ForHardware::SendCmd_ForRun_RequestRunMode(bool a_WaitAck) {
    return DoProcess_Transaction(QStringLiteral("@RUN ?MOD"), kAck_MOD, a_WaitAck);
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_RequestSysPowerStat() {
    return SendCmd(QStringLiteral("@RUN ?PWR"));
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_RequestGpioOutputStat() {
    return SendCmd(QStringLiteral("@RUN ?GPO:0"));
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_RequestPjPowerStat() {
    return SendCmd(QStringLiteral("@RUN ?PJP:0"));
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_RequestHdmiOutputSelStat(int a_OutputPortNum) {
    return SendCmd(QString::asprintf("@RUN ?HOP:%d", a_OutputPortNum));
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_RequestPiPStat(int a_OutputPortNum) {
    return SendCmds_Spaced({QString::asprintf("@RUN ?PIP:%d", a_OutputPortNum),
                            QString::asprintf("@RUN ?PDS:%d", a_OutputPortNum),
                            QString::asprintf("@RUN ?SSC:%d", a_OutputPortNum)});
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_RequestAudioOutputStat() {
    return SendCmd(QStringLiteral("@RUN ?AOP"));
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_RequestInputVolume() {
    return SendCmd(QStringLiteral("@RUN ?VLI"));
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_RequestMicVolume() {
    return SendCmd(QStringLiteral("@RUN ?VLM"));
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_SetSysPowerStat_On(const TDswStat& a_DswStat) {
    return SendCmd(QStringLiteral("@RUN >PWR 1") + a_DswStat.GetCmdStr());
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_SetSysPowerStat_Off() {
    return SendCmd(QStringLiteral("@RUN >PWR 0"));
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_SetGpioOutputStat(int a_PortNum, quint8 a_CtrlType,
                                                           int a_1ShotTimeMSec) {
    if (a_1ShotTimeMSec == -1) {
        return SendCmd(QString::asprintf("@RUN >GPO:%d %d", a_PortNum, int(a_CtrlType)));
    }
    return SendCmd(
        QString::asprintf("@RUN >GPO:%d %d%.3d", a_PortNum, int(a_CtrlType), a_1ShotTimeMSec));
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_SetPjPowerStat(int a_TargetIndex, bool a_PowerStat) {
    return SendCmd(QString::asprintf("@RUN >PJP:%d %s", a_TargetIndex, a_PowerStat ? "1" : "0"));
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_SetHdmiOutputSelStat(int a_OutputPortNum,
                                                              int a_InputSourceNum,
                                                              bool a_Blackout) {
    return SendCmd(
        QString::asprintf("@RUN >HOP:%d %d%d", a_OutputPortNum, a_InputSourceNum, int(a_Blackout)));
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_SetPiPStat(int a_OutputPortNum,
                                                    const TPiPStat& a_PiPStat) {
    if (a_PiPStat.Mode == pmDivision) {
        // Split flag and split position are one digit each, zeros included.
        const int split = a_PiPStat.Division_View != dsNone ? 1 : 0;
        return SendCmd(QString::asprintf("@RUN >SSC:%d %d%d%d", a_OutputPortNum,
                                         int(a_PiPStat.SubSource), split,
                                         int(a_PiPStat.Division_View)));
    }
    return SendCmds_Spaced(
        {QString::asprintf("@RUN >PIP:%d %d%d", a_OutputPortNum, int(a_PiPStat.SubSource),
                           int(a_PiPStat.Standard_View)),
         QString::asprintf("@RUN >PDS:%d %.2d%.4d%.4d", a_OutputPortNum, a_PiPStat.Size,
                           a_PiPStat.PositionX, a_PiPStat.PositionY)});
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_SetAudioOutputStat(int a_SourceNum) {
    return SendCmd(QString::asprintf("@RUN >AOP %d", a_SourceNum));
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_SetInputVolume(quint8 a_Vol_1, quint8 a_Vol_2,
                                                        quint8 a_Vol_3, quint8 a_Vol_4,
                                                        quint8 a_Vol_5, bool a_Mute) {
    return SendCmd(QString::asprintf("@RUN >VLI %.3d%.3d%.3d%.3d%.3d%d", int(a_Vol_1), int(a_Vol_2),
                                     int(a_Vol_3), int(a_Vol_4), int(a_Vol_5), int(a_Mute)));
}

bool Tmod_IF_ForHardware::SendCmd_ForRun_SetMicVolume(quint8 a_Volume, bool a_Mute) {
    return SendCmd(QString::asprintf("@RUN >VLM %.3d%d", int(a_Volume), int(a_Mute)));
}

// ---------------------------------------------------------------- projector configuration

bool Tmod_IF_ForHardware::SendCmd_ForRun_SetPjConfigExecType(TPjConfigExecType a_PjConfigExecType,
                                                             bool a_WaitAck) {
    return DoProcess_Transaction(QString::asprintf("@RUN >PJC %d", int(a_PjConfigExecType)),
                                 kAck_MOD, a_WaitAck);
}

bool Tmod_IF_ForHardware::SendCmd_ForPjConfig_RequestComSettings(int a_RsPortNum, bool a_WaitAck) {
    return DoProcess_Transaction(QString::asprintf("@PJC:%d ?COM", a_RsPortNum), kAck_COM,
                                 a_WaitAck);
}

bool Tmod_IF_ForHardware::SendCmd_ForPjConfig_RequestPowerOnCmd(int a_RsPortNum, bool a_WaitAck) {
    return DoProcess_Transaction(QString::asprintf("@PJC:%d ?PON", a_RsPortNum), kAck_PON,
                                 a_WaitAck);
}

bool Tmod_IF_ForHardware::SendCmd_ForPjConfig_RequestPowerOffCmd(int a_RsPortNum, bool a_WaitAck) {
    return DoProcess_Transaction(QString::asprintf("@PJC:%d ?POF", a_RsPortNum), kAck_POF,
                                 a_WaitAck);
}

bool Tmod_IF_ForHardware::SendCmd_ForPjConfig_RequestPowerStatRequestCmd(int a_RsPortNum,
                                                                         bool a_WaitAck) {
    return DoProcess_Transaction(QString::asprintf("@PJC:%d ?PRQ", a_RsPortNum), kAck_PRQ,
                                 a_WaitAck);
}

bool Tmod_IF_ForHardware::SendCmd_ForPjConfig_RequestPowerStatNotifyCmd(int a_RsPortNum,
                                                                        TPjPowerStat a_PjPowerStat,
                                                                        bool a_WaitAck) {
    return DoProcess_Transaction(
        QString::asprintf("@PJC:%d ?PNT:%d", a_RsPortNum, int(a_PjPowerStat)), kAck_PNT, a_WaitAck);
}

bool Tmod_IF_ForHardware::SendCmd_ForPjConfig_SetComSettings(int a_RsPortNum,
                                                             const TPjSettings* a_PjSettings,
                                                             bool a_WaitAck) {
    QString cmd;
    if (a_PjSettings == nullptr) {
        cmd = QString::asprintf("@PJC:%d >COM %s", a_RsPortNum, "00");
    } else {
        const TMyComPortSettings& com = a_PjSettings->ComPortSettings();
        const TCmdSettings& timing = a_PjSettings->CmdSettings();
        cmd = QString::asprintf("@PJC:%d >COM %.2d%d%d%d%.2d%.2d", a_RsPortNum,
                                a_PjSettings->PjSettingId(), GetBaudRateCode(com.Baudrate()),
                                int(com.Parity()), GetFlowControlCode(com.FlowControl()),
                                timing.CmdResponseCheckInterval(), timing.CmdReceiveTimeout());
    }
    return DoProcess_Transaction(cmd, kAck_COM, a_WaitAck);
}

bool Tmod_IF_ForHardware::SendCmd_ForPjConfig_SetPowerOnCmd(int a_RsPortNum, const QString& a_Cmd,
                                                            bool a_WaitAck) {
    if (!IsSendableCmdStr(a_Cmd)) {
        return false;
    }
    return DoProcess_Transaction(
        QStringLiteral("@PJC:%1 >PON %2").arg(a_RsPortNum).arg(GetCmdStr_ForSend(a_Cmd)), kAck_PON,
        a_WaitAck);
}

bool Tmod_IF_ForHardware::SendCmd_ForPjConfig_SetPowerOffCmd(int a_RsPortNum, const QString& a_Cmd,
                                                             bool a_WaitAck) {
    if (!IsSendableCmdStr(a_Cmd)) {
        return false;
    }
    return DoProcess_Transaction(
        QStringLiteral("@PJC:%1 >POF %2").arg(a_RsPortNum).arg(GetCmdStr_ForSend(a_Cmd)), kAck_POF,
        a_WaitAck);
}

bool Tmod_IF_ForHardware::SendCmd_ForPjConfig_SetPowerStatRequestCmd(int a_RsPortNum,
                                                                     const QString& a_Cmd,
                                                                     bool a_WaitAck) {
    if (!IsSendableCmdStr(a_Cmd)) {
        return false;
    }
    return DoProcess_Transaction(
        QStringLiteral("@PJC:%1 >PRQ %2").arg(a_RsPortNum).arg(GetCmdStr_ForSend(a_Cmd)), kAck_PRQ,
        a_WaitAck);
}

bool Tmod_IF_ForHardware::SendCmd_ForPjConfig_SetPowerStatNotifyCmd(int a_RsPortNum,
                                                                    TPjPowerStat a_PjPowerStat,
                                                                    const QString& a_Cmd,
                                                                    bool a_WaitAck) {
    if (!IsSendableCmdStr(a_Cmd)) {
        return false;
    }
    return DoProcess_Transaction(QStringLiteral("@PJC:%1 >PNT:%2 %3")
                                     .arg(a_RsPortNum)
                                     .arg(int(a_PjPowerStat))
                                     .arg(GetCmdStr_ForSend(a_Cmd)),
                                 kAck_PNT, a_WaitAck);
}

bool Tmod_IF_ForHardware::SendCmd_ForCslDebug_RequestBatteryLevel() {
    return SendCmd(QStringLiteral("@CSL ?VLT"));
}

bool Tmod_IF_ForHardware::IsSendableCmdStr(const QString& a_Cmd) const {
    // Only a command text ("50,4F,4E", "**", empty) keeps the command field
    // what it says: two characters of count, then hex pairs. Anything else
    // (a hand-edited file) could change the frame or end it.
    if (IsValidCmdStr(a_Cmd)) {
        return true;
    }
    WriteLog(QStringLiteral("16進数のコマンドではないため送信しませんでした: ") + a_Cmd);
    return false;
}

QString Tmod_IF_ForHardware::GetCmdStr_ForSend(const QString& a_Cmd) {
    const qsizetype items = a_Cmd.isEmpty() ? 0 : a_Cmd.count(u',') + 1;
    return QString::asprintf("%.2d", int(items)) + QString(a_Cmd).remove(u',');
}
