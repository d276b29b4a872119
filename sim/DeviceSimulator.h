#pragma once

// The device at the far end of a byte stream: parses ESC...CR frames written
// by the PC and answers them as the device does. QtCore only; it knows nothing
// about ports. TSimPtyEndpoint (or a test) carries the bytes.

#include "SimFarEnd.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class QTimer;

// Faults the PC program must survive. A default-constructed value means a
// well-behaved device.
struct TSimFaults {
    // Frames whose operation ("?COM", ">PON", ">PJC"; "?PNT" covers "?PNT:0"
    // and "?PNT:1", "?PNT:1" only itself) are dropped as if lost on the line:
    // no answer and no change of state.
    QSet<QString> SilentOps;
    // Time from the end of a request to the first byte of its answer.
    int AnswerDelayMSec = 0;
    // Written in front of each answer, in the same write. Must not contain ESC.
    QByteArray Garbage;
    // When > 0, every write (answer and unsolicited frame) is cut into chunks
    // of this many bytes, SplitGapMSec apart.
    int SplitChunkBytes = 0;
    int SplitGapMSec = 0;
    // When not empty, a frame with this content follows each answer in the
    // same write (an acknowledgement immediately followed by another frame).
    QString TrailingFrame;
    // ">PJC 0" is answered "@RUN =MOD RUN" and the mode does not change.
    bool WrongModeAnswer = false;
    // When > 0, the Nth frame received after SetFaults is not answered;
    // HangUp() runs instead.
    int HangUpAfterFrames = 0;
    // Answers are written without their closing CR.
    bool Unterminated = false;
    // An answer that begins with a key begins with the key's value instead
    // ("@PJC:1 =PON " -> "@PJC:2 =PON "): an answer for another port,
    // channel or operation than the one asked for.
    QHash<QString, QString> AnswerTextReplaced;
};

class TDeviceSimulator : public TSimFarEnd {
    Q_OBJECT

  public:
    static constexpr char Esc = 0x1B;
    static constexpr char Cr = 0x0D;

    explicit TDeviceSimulator(QObject* a_Parent = nullptr);
    ~TDeviceSimulator() override;

    // Bytes written by the PC, in any chunking.
    void ReceiveBytes(const QByteArray& a_Bytes) override;

    // Default "KTR-PV71A". Decides the width of the projector power answer.
    void SetModel(const QString& a_Model);
    QString Model() const { return f_Model; }

    void SetFaults(const TSimFaults& a_Faults);
    const TSimFaults& Faults() const { return f_Faults; }

    // Writes a frame with this content without being asked. Queued behind any
    // answer still being written; goes out on a later event-loop turn.
    void SendUnsolicited(const QString& a_Content);

    // Drops pending output, stops answering and emits HangUpRequested.
    void HangUp();
    bool IsHungUp() const { return f_HungUp; }
    // A new line is up (TSimPtyEndpoint::Start): answer again.
    void ClearHangUp() override { f_HungUp = false; }

    // "RUN" or "PJC".
    QString RunMode() const { return f_RunMode; }

    // Projector settings of RS port 1 or 2 as the device has them committed
    // (settings written in projector-configuration mode count only after
    // ">PJC 1"). a_Op is "PON", "POF", "PRQ", "PNT:0" or "PNT:1".
    QString StoredComField(int a_Port) const;
    QString StoredCmdField(int a_Port, const QString& a_Op) const;
    void SetStoredComField(int a_Port, const QString& a_Field);
    void SetStoredCmdField(int a_Port, const QString& a_Op, const QString& a_Field);

    // Value of a run-time answer, keyed by operation without prefix: "PWR",
    // "GPO:0", "PJP:0", "HOP:1", "HOP:2", "PIP:n", "PDS:n", "SSC:n", "AOP",
    // "VLI", "VLM". The value goes out verbatim, except "PJP:0", which is cut
    // to one character for the models with one projector.
    void SetRunValue(const QString& a_Op, const QString& a_Value);
    QString RunValue(const QString& a_Op) const { return f_RunValues.value(a_Op); }

    void SetBatteryLevel(int a_Level) { f_BatteryLevel = a_Level; }
    int BatteryLevel() const { return f_BatteryLevel; }

    // Everything the PC sent, for tests that assert exact command bytes.
    QByteArray ReceivedRaw() const { return f_ReceivedRaw; }
    QStringList ReceivedFrames() const { return f_ReceivedFrames; }
    void ClearReceived();

  signals:
    // (BytesToPc: one write of the device to the PC.)
    void FrameReceived(const QString& a_Content);
    // An answer or unsolicited frame was queued for writing.
    void FrameQueued(const QString& a_Content);

  private:
    struct TPortStore {
        QString Com;
        QMap<QString, QString> Cmds;  // "PON" ... "PNT:1"
    };
    struct TOutChunk {
        QByteArray Bytes;
        qint64 ReadyAtMSec = 0;  // on f_Clock
        int GapAfterPrevMSec = 0;
    };

    void DoProcess_Frame(const QString& a_Content);
    void DoProcess_Run(const QString& a_Op, const QString& a_Value);
    void DoProcess_PjConfig(int a_Port, const QString& a_Op, const QString& a_Value);
    void DoProcess_Csl(const QString& a_Op);
    void DoProcess_SetGpo(const QString& a_Channel, const QString& a_Value);
    void DoProcess_SetPjPower(const QString& a_Channel, const QString& a_Value);
    QString RunAnswer(const QString& a_Key) const;
    void Answer(const QString& a_Content);
    void Queue(const QByteArray& a_Bytes, int a_DelayMSec);
    void DoProcess_Flush();
    void ScheduleFlush();
    qint64 DueMSec(const TOutChunk& a_Chunk) const;
    // Projector-configuration mode edits a copy; outside it, writes go
    // straight to the committed settings.
    TPortStore& Store(int a_Port);

    QString f_Model = QStringLiteral("KTR-PV71A");
    TSimFaults f_Faults;
    QString f_RunMode = QStringLiteral("RUN");
    QMap<QString, QString> f_RunValues;
    int f_BatteryLevel = 75;
    TPortStore f_Stored[2];
    TPortStore f_Pending[2];  // edits of projector-configuration mode

    QByteArray f_RxBuff;
    QByteArray f_ReceivedRaw;
    QStringList f_ReceivedFrames;
    int f_FramesSinceFaults = 0;
    bool f_HungUp = false;

    QElapsedTimer f_Clock;
    QList<TOutChunk> f_Out;
    qint64 f_LastWriteMSec = -1;
    QTimer* f_OutTimer;
};
