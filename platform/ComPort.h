#pragma once

#include "ComPortTypes.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

class QTimer;

// The serial port as the device link and the projector test use it: name,
// rate, parity and flow control (RTS/CTS or none) are set before opening;
// 8 data bits, 1 stop bit, DTR off and no XON/XOFF are fixed. Without flow
// control RTS is off too; with RTS/CTS the driver drives it.
//
// Port errors follow one policy: a driver that cannot report modem lines
// (pseudo-terminals, some virtual ports) reports CTS as asserted, and such
// "unsupported" errors are not failures; a read or resource error means the
// port is gone (adapter pulled, far end hung up), so the port is closed once
// and ConnectionLost is emitted once. Left open, Qt keeps reporting the read
// error without end and burns a core.
//
// Where the driver never signals received bytes (SerialRxNeedsPolling), the
// port is asked every kRxPollMSec while open; what it gives is read through
// Read and BytesAvailable and signalled by RxChar as usual. (With Qt 6.8 on
// Windows a coarse timer of 20 ms or less runs as a multimedia timer whose
// ticks come to the event loop as posted events, not as a system timer.)
// The poll's reads are its own: their ends never reach QSerialPort, which
// would take a cancelled one for a failure of the port (SerialReadAtOnce).
class TComPort : public QObject {
    Q_OBJECT
  public:
    enum class TModemLine { DTR, RTS };
    Q_ENUM(TModemLine)

    static constexpr int kRxPollMSec = 20;
    // What polling holds for the reader at most; the rest waits in the driver.
    static constexpr qint64 kMaxPolledBytes = 1 << 20;

    explicit TComPort(QObject* a_Parent = nullptr);
    ~TComPort() override;

    void SetPort(const QString& a_Port) { f_Port = a_Port; }
    const QString& Port() const { return f_Port; }
    void SetBaudRate(TBaudRate a_BaudRate) { f_BaudRate = a_BaudRate; }
    TBaudRate BaudRate() const { return f_BaudRate; }
    void SetParity(TParityBits a_Parity) { f_Parity = a_Parity; }
    TParityBits Parity() const { return f_Parity; }
    void SetFlowControl(TFlowControl a_FlowControl) { f_FlowControl = a_FlowControl; }
    TFlowControl FlowControl() const { return f_FlowControl; }

    // Opens with empty receive and send buffers: bytes queued before the
    // opening are dropped.
    bool Open();
    bool Close();
    bool Connected() const;
    bool CTS();

    // Queues the bytes and pushes out what the driver takes at once. False
    // when the port is closed or the write is refused.
    bool Write(const QByteArray& a_Bytes);
    QByteArray Read(qint64 a_Count);
    // Bytes received and not read yet; 0 when the port is closed.
    qint64 BytesAvailable() const;
    QString ErrorString() const { return f_Serial->errorString(); }
    // Why the last Open failed (NoError after one that succeeded).
    QSerialPort::SerialPortError OpenError() const { return f_OpenError; }
    const QString& OpenErrorString() const { return f_OpenErrorString; }

  signals:
    // Bytes are waiting to be read (the count is what is available now).
    void RxChar(qint64 a_Count);
    void ConnectionChanged(bool a_Connected);
    void ConnectionLost(const QString& a_Reason);
    // An output line was set while opening. a_Applied is false when the
    // driver has no modem lines (pseudo-terminals): not a failure.
    void ModemLineSet(TComPort::TModemLine a_Line, bool a_On, bool a_Applied);

  private:
    void OnErrorOccurred(QSerialPort::SerialPortError a_Error);
    bool ApplyLineSettings();
    void SetModemLine(TModemLine a_Line, bool a_On);
    void PollRx();
    void StopPolling();
    void LoseConnection(const QString& a_Reason);

    QSerialPort* f_Serial;
    QTimer* f_RxPoll = nullptr;  // only where the driver does not signal
    QByteArray f_Polled;         // received by polling, not read yet
    QString f_Port = QStringLiteral("COM1");
    TBaudRate f_BaudRate = br38400;
    TParityBits f_Parity = prNone;
    TFlowControl f_FlowControl = fcHardware;
    QSerialPort::SerialPortError f_OpenError = QSerialPort::NoError;
    QString f_OpenErrorString;
};
