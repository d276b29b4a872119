#pragma once

#include "CL_Types.h"
#include "CL_cls_HardwareStatus.h"
#include "CL_cls_PjSettings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;
class TComPort;
class TEnvSettings;

// The PC end of the serial link to the device.
//
// Frames are ESC + text + CR, one character per byte. Received bytes collect
// in f_RxBuff; complete frames leave it as soon as the port delivers them, a
// few milliseconds' worth at a time, and a 1 ms timer takes what that left
// (it runs only while complete frames or garbage wait). Each frame goes in
// order to the answer dispatch, which writes into the status and read-back
// objects the host gives it. Commands go through
// SendCmd; operations with a_WaitAck run a transaction: flush the receive
// side, send, wait for the acknowledgement while the event loop keeps
// running.
class Tmod_IF_ForHardware : public QObject {
    Q_OBJECT
  public:
    using TLogWriter = std::function<void(const QString&)>;

    explicit Tmod_IF_ForHardware(QObject* a_Parent = nullptr);
    ~Tmod_IF_ForHardware() override;

    // --- what the host plugs in -----------------------------------------
    void SetLogWriter(TLogWriter a_LogWriter) { f_LogWriter = std::move(a_LogWriter); }
    // Where decoded answers go; any of them may be null (answers for it are
    // then dropped).
    void SetHardwareStatus(THardwareStatus* a_Status) { f_HardwareStatus = a_Status; }
    void SetCslBoxStatus(TCslBoxStatus* a_Status) { f_CslBoxStatus = a_Status; }
    void SetPjSettings_ReadTemp(TPjSettings_ReadTemp* a_ReadTemp) {
        f_PjSettings_ReadTemp = a_ReadTemp;
    }
    // Called after each "@RUN" and "@CSL" answer; the host refreshes the
    // console's status list if that window is showing.
    void SetRunningStatusRefresh(std::function<void()> a_Refresh) {
        f_RunningStatusRefresh = std::move(a_Refresh);
    }
    // The device model decides how the projector power answer is read.
    void SetEnvSetting(const QString& a_type);
    const TEnvSettings* EnvSettings() const { return f_EnvSettings.get(); }

    // --- port ------------------------------------------------------------
    // Empties the receive buffer, the remembered frames and the driver's
    // buffers: nothing received before the opening is taken as an answer.
    bool OpenComPort(const QString& a_ComPort, const TMyComPortSettings& a_ComSettings);
    bool CloseComPort();
    // The log line for a port that would not open: why in Japanese, the
    // system's a_Reason kept as the detail when it is not Japanese already,
    // followed by a_AccessHint when there is one.
    static QString ComPortOpenFailureText(const QString& a_ComPort,
                                          QSerialPort::SerialPortError a_Error,
                                          const QString& a_Reason, const QString& a_AccessHint);
    // For a port this user may not open, what would let them. Linux:
    // joining the device's group when that group may read and write it,
    // else that only its owner, named, may open it. Windows: that another
    // program has the port. Empty elsewhere.
    static QString ComPortAccessHint(const QString& a_DevicePath);
    // The log line when the open port went away, the system's a_Reason as a
    // detail only, then a_Advice: what to do.
    static QString ConnectionLostText(const QString& a_Reason, const QString& a_Advice = {});
    // What to do once the port went away, as the program that runs the link
    // says it (the window: plug the adapter in again and press "Open"); it
    // ends the log line, and the message of a dialogue the loss ended.
    void SetPortLostAdvice(const QString& a_Advice) { f_PortLostAdvice = a_Advice; }
    const QString& PortLostAdvice() const { return f_PortLostAdvice; }
    bool IsPortOpen() const;
    TComPort* ComPort1() const { return f_ComPort1; }

    // --- reception -------------------------------------------------------
    // An unfinished frame (ESC without its CR) longer than this is dropped
    // with one log line. Far beyond any frame of the device: the longest
    // carries a 32-byte command and stays under 100 characters.
    static constexpr qsizetype kMaxUnfinishedFrameChars = 64 * 1024;
    // Received bytes waiting to be handled. Past this the oldest go, with one
    // log line per overflow: a line that sends faster than we handle must not
    // take all the memory.
    static constexpr qsizetype kMaxRxBuffChars = 1024 * 1024;
    // How long one tick may spend on queued frames before the window gets
    // its turn again.
    static constexpr int kRxSliceMSec = 4;
    // Tests set it to see what a slice bounds, independent of the machine.
    void SetRxSliceMSec(int a_MSec) { f_RxSliceMSec = a_MSec; }

    // What is waiting to be handled (a copy).
    QString RxBuff() const { return f_RxBuff.mid(f_RxHead); }
    qsizetype RxBuffSize() const { return f_RxBuff.size() - f_RxHead; }
    const QString& LatestReceivedCmd() const { return f_LatestReceivedCmd; }
    // Appends received bytes, one character each, and starts the timer that
    // extracts the frames tick by tick.
    void DoProcess_AppendRxBytes(const QByteArray& a_Bytes);
    // One tick of the extraction: every complete frame waiting leaves the
    // buffer, in order, as far as the time slice reaches. Never throws: a
    // frame whose handling fails is lost, the timer runs on.
    void tmrRxBuffCheckTimer();
    bool IsRxBuffCheckRunning() const;
    // A projector-configuration answer whose value is not printable ASCII
    // (a C0 or C1 control, DEL, any byte from 0x80 up), or whose command is
    // not the count and that many hex values (CmdStrFromField), is refused
    // whole: nothing is stored, it acknowledges nothing, and one of these
    // lines is logged after the frame. What the dispatch stores for the port
    // being read is marked in PjSettings_ReadTemp.
    void DoProcess_ReceivedCmd(const QString& a_Cmd);
    static QString MalformedAnswerLogText();
    static QString MalformedCmdFieldLogText();

    // --- transaction -----------------------------------------------------
    // Sends ESC + a_Cmd + CR. Text that is not printable ASCII is never
    // sent: false, with a line in the log.
    bool SendCmd(const QString& a_Cmd);
    // Waits until the receive buffer is empty, at most about a second; then
    // handles the complete frames still queued at once and drops what is left
    // (an unfinished frame). The latest received frame is forgotten.
    void DoProcess_FlushRxBuff();
    bool WaitAck(const QString& a_AckCmd);
    // Whether the answer to the last operation sent without waiting
    // (a_WaitAck false), or whose wait gave up, is still to come: not
    // arrived, the port open and its answer time from the send not over.
    // DoProcess_WaitPendingAck waits until it is not. A dialogue that starts
    // before that answer would take it as its own; an operation that waits
    // for the same acknowledgement waits for it first.
    bool HasPendingAck() const;
    void DoProcess_WaitPendingAck();
    // While set, every wait for the device (CTS, the flush, an answer, the
    // pending answer) gives up at its next look: the program has been asked
    // to stop, and the dialogue must reach its mode end at once.
    void SetWaitsAborted(bool a_Aborted) { f_WaitsAborted = a_Aborted; }
    bool WaitsAborted() const { return f_WaitsAborted; }
    // How long WaitAck waits for the answer: 5 s, the device's limit. Tests
    // of the workflows shorten it so that each silent step does not cost 5 s.
    void SetAnswerTimeoutMSec(int a_MSec) { f_AnswerTimeoutMSec = a_MSec; }

    // --- run-mode commands (sent without waiting) ------------------------
    bool SendCmd_ForRun_RequestRunMode(bool a_WaitAck);
    bool SendCmd_ForRun_RequestSysPowerStat();
    bool SendCmd_ForRun_RequestGpioOutputStat();
    bool SendCmd_ForRun_RequestPjPowerStat();
    bool SendCmd_ForRun_RequestHdmiOutputSelStat(int a_OutputPortNum);
    bool SendCmd_ForRun_RequestPiPStat(int a_OutputPortNum);
    bool SendCmd_ForRun_RequestAudioOutputStat();
    bool SendCmd_ForRun_RequestInputVolume();
    bool SendCmd_ForRun_RequestMicVolume();
    bool SendCmd_ForRun_SetSysPowerStat_On(const TDswStat& a_DswStat);
    bool SendCmd_ForRun_SetSysPowerStat_Off();
    bool SendCmd_ForRun_SetGpioOutputStat(int a_PortNum, quint8 a_CtrlType, int a_1ShotTimeMSec);
    bool SendCmd_ForRun_SetPjPowerStat(int a_TargetIndex, bool a_PowerStat);
    bool SendCmd_ForRun_SetHdmiOutputSelStat(int a_OutputPortNum, int a_InputSourceNum,
                                             bool a_Blackout);
    bool SendCmd_ForRun_SetPiPStat(int a_OutputPortNum, const TPiPStat& a_PiPStat);
    bool SendCmd_ForRun_SetAudioOutputStat(int a_SourceNum);
    bool SendCmd_ForRun_SetInputVolume(quint8 a_Vol_1, quint8 a_Vol_2, quint8 a_Vol_3,
                                       quint8 a_Vol_4, quint8 a_Vol_5, bool a_Mute);
    bool SendCmd_ForRun_SetMicVolume(quint8 a_Volume, bool a_Mute);

    // --- projector-configuration mode and console ------------------------
    bool SendCmd_ForRun_SetPjConfigExecType(TPjConfigExecType a_PjConfigExecType, bool a_WaitAck);
    bool SendCmd_ForPjConfig_RequestComSettings(int a_RsPortNum, bool a_WaitAck);
    bool SendCmd_ForPjConfig_RequestPowerOnCmd(int a_RsPortNum, bool a_WaitAck);
    bool SendCmd_ForPjConfig_RequestPowerOffCmd(int a_RsPortNum, bool a_WaitAck);
    bool SendCmd_ForPjConfig_RequestPowerStatRequestCmd(int a_RsPortNum, bool a_WaitAck);
    bool SendCmd_ForPjConfig_RequestPowerStatNotifyCmd(int a_RsPortNum, TPjPowerStat a_PjPowerStat,
                                                       bool a_WaitAck);
    // a_PjSettings null: the port gets no projector setting ("00").
    bool SendCmd_ForPjConfig_SetComSettings(int a_RsPortNum, const TPjSettings* a_PjSettings,
                                            bool a_WaitAck);
    // a_Cmd is command byte text; one that is not (IsValidCmdStr) is never
    // sent: false, with a line in the log.
    bool SendCmd_ForPjConfig_SetPowerOnCmd(int a_RsPortNum, const QString& a_Cmd, bool a_WaitAck);
    bool SendCmd_ForPjConfig_SetPowerOffCmd(int a_RsPortNum, const QString& a_Cmd, bool a_WaitAck);
    bool SendCmd_ForPjConfig_SetPowerStatRequestCmd(int a_RsPortNum, const QString& a_Cmd,
                                                    bool a_WaitAck);
    bool SendCmd_ForPjConfig_SetPowerStatNotifyCmd(int a_RsPortNum, TPjPowerStat a_PjPowerStat,
                                                   const QString& a_Cmd, bool a_WaitAck);
    bool SendCmd_ForCslDebug_RequestBatteryLevel();

    // Command byte text -> command field: item count "%.2d" + the text
    // without commas ("50,57" -> "025057").
    static QString GetCmdStr_ForSend(const QString& a_Cmd);

  private:
    // Received bytes are handled at once, as far as one tick's slice goes.
    void ComPort1RxChar(qint64 a_Count);
    // Appends received bytes, one character each, keeping the cap; false
    // when there were none.
    bool DoProcess_StoreRxBytes(const QByteArray& a_Bytes);
    // One extraction step: drops leading garbage or an empty or oversized
    // frame, or takes one complete frame and handles it. False when nothing
    // could be done (empty buffer, unfinished frame). Never throws.
    bool DoProcess_RxBuffStep();
    // Steps until only an unfinished frame (or nothing) is left.
    void DoProcess_HandleQueuedFrames();
    // Whether a step would do something now.
    bool HasRxWork();
    // Position of the CR that ends the frame at the front, -1 if none yet.
    qsizetype FindFrameEnd();
    void ResetRxScan();
    // Marks a_Count characters at the front as handled. The buffer moves
    // down only now and then, so that taking a frame does not cost the size
    // of what waits behind it.
    void ConsumeRx(qsizetype a_Count);
    void ClearRx();
    // The log line of an overflow, once the backlog has drained (or is
    // thrown away).
    void DoProcess_ReportRxOverflow(bool a_Force);
    void DoProcess_ReceivedCmd_Run(const QString& a_Op, const QString& a_Value);
    void DoProcess_ReceivedCmd_PjConfig(int a_RsPortNum, const QString& a_Op,
                                        const QString& a_Value);
    void DoProcess_ReceivedCmd_CslDebug(const QString& a_Op, const QString& a_Value);
    void DoProcess_ReceivedCmd_ComSettings(int a_RsPortNum, const QString& a_Value);
    void DoProcess_ReceivedCmd_PowerOnCmd(const QString& a_Value);
    void DoProcess_ReceivedCmd_PowerOffCmd(const QString& a_Value);
    void DoProcess_ReceivedCmd_PowerStatRequestCmd(const QString& a_Value);
    void DoProcess_ReceivedCmd_PowerStatNotifyCmd(int a_Channel, const QString& a_Value);
    void DoProcess_RunningStatusRefresh();
    bool DoProcess_Transaction(const QString& a_Cmd, const QString& a_AckCmd, bool a_WaitAck);
    // False, with a line in the log, for a command that is no command text.
    bool IsSendableCmdStr(const QString& a_Cmd) const;
    bool SendCmds_Spaced(const QStringList& a_Cmds);
    void WriteLog(const QString& a_Text) const;

    TComPort* f_ComPort1;
    QTimer* tmrRxBuffCheck;
    QString f_RxBuff;
    // Characters at the front of f_RxBuff already handled.
    qsizetype f_RxHead = 0;
    // Bytes dropped by the overflow not yet reported.
    qint64 f_RxDropped = 0;
    int f_RxSliceMSec = kRxSliceMSec;
    // Where the search for the CR of the frame at the front resumes: the
    // bytes before it are known to hold none.
    qsizetype f_RxScanPos = 1;
    QString f_LatestReceivedCmd;
    // Frames received since the last flush: an acknowledgement followed at
    // once by another frame must still count.
    QStringList f_ReceivedSinceFlush;
    bool f_InRxBuffCheck = false;
    // Acknowledgement (first four characters) of the last operation sent
    // without waiting, until it arrives; and when that operation was sent.
    QString f_PendingAck;
    QElapsedTimer f_PendingAckSent;
    int f_AnswerTimeoutMSec = 5000;  // the device answers within 5 s
    bool f_WaitsAborted = false;

    std::unique_ptr<TEnvSettings> f_EnvSettings;
    THardwareStatus* f_HardwareStatus = nullptr;
    TCslBoxStatus* f_CslBoxStatus = nullptr;
    TPjSettings_ReadTemp* f_PjSettings_ReadTemp = nullptr;
    std::function<void()> f_RunningStatusRefresh;
    TLogWriter f_LogWriter;
    QString f_PortLostAdvice;
};
