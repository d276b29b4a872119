#pragma once

// A projector at the far end of the PC's serial line, as one setting of the
// library describes it: it answers the status request with the standby or
// running notification, switches between the two on the power commands and
// says nothing to anything else. Only the bit rate of the line is simulated:
// when the PC's differs from the projector's, the answer arrives as a
// receiver at the PC's rate takes it. It hears its commands whatever the
// rate, so that a wrong rate shows as a garbled answer, not as silence.

#include "CL_CmdStr.h"
#include "SimFarEnd.h"
#include "SimLine.h"

#include <QByteArray>
#include <QString>

class TPjSettings;

struct TSimProjector {
    QString Name;
    int BitsPerSec = 9600;
    TSimParity Parity = TSimParity::None;
    TCmdPattern PowerOn;
    TCmdPattern PowerOff;
    TCmdPattern StatusRequest;
    TCmdPattern NotifyStandby;
    TCmdPattern NotifyRunning;
};

// The projector a_Setting describes. Empty when it cannot play it (a command
// that is no hex text, no status request, no notification), a_Error then
// says why.
bool SimProjectorFromSetting(const TPjSettings& a_Setting, TSimProjector& a_Projector,
                             QString& a_Error);

// A well-behaved projector when default-constructed.
struct TSimProjectorFaults {
    // From the last byte of a status request to the answer.
    int AnswerDelayMSec = 0;
    // Hears and switches, never answers.
    bool Silent = false;
    // One byte of each answer is wrong (the last that is no wildcard).
    bool WrongByte = false;
};

class TProjectorSimulator : public TSimFarEnd {
    Q_OBJECT

  public:
    // Wildcards of the notifications go out as this byte.
    static constexpr char kWildcardFill = 0x00;
    // The bytes heard are searched for commands over this many of the last.
    static constexpr int kHeardWindow = 64;
    // Bytes kept of everything the PC sent (for tests), the newest.
    static constexpr int kMaxReceivedRaw = 64 * 1024;

    explicit TProjectorSimulator(const TSimProjector& a_Projector, QObject* a_Parent = nullptr);

    void ReceiveBytes(const QByteArray& a_Bytes) override;

    const TSimProjector& Projector() const { return f_Projector; }
    void SetFaults(const TSimProjectorFaults& a_Faults) { f_Faults = a_Faults; }
    const TSimProjectorFaults& Faults() const { return f_Faults; }
    // Standby after construction.
    bool IsRunning() const { return f_Running; }
    void SetRunning(bool a_Running) { f_Running = a_Running; }

    QByteArray ReceivedRaw() const { return f_ReceivedRaw; }
    void ClearReceived() { f_ReceivedRaw.clear(); }

  signals:
    // "status request", "power on" or "power off".
    void CommandHeard(const QString& a_What);
    // An answer went out: the bytes as sent, and the rate the PC reads at
    // (0: unknown, taken as the projector's own).
    void AnswerSent(const QByteArray& a_Bytes, int a_PcBitsPerSec);

  private:
    QByteArray Answer() const;
    void DoProcess_SendAnswer(const QByteArray& a_Answer);

    TSimProjector f_Projector;
    TSimProjectorFaults f_Faults;
    bool f_Running = false;
    QByteArray f_Heard;
    QByteArray f_ReceivedRaw;
};
