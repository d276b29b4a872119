#pragma once

#include "CL_cls_PjSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class TComPort;

// The direct link to a projector on the PC's serial port, for trying command
// bytes before they go into the device. Bytes sent and received are logged
// as hex: "送-> 50 4F 4E " and one "->受 " line per receive event.
class Tmod_IF_Pj : public QObject {
    Q_OBJECT
  public:
    using TLogWriter = std::function<void(const QString&)>;

    explicit Tmod_IF_Pj(QObject* a_Parent = nullptr);
    ~Tmod_IF_Pj() override;

    void SetLogWriter(TLogWriter a_LogWriter) { f_LogWriter = std::move(a_LogWriter); }

    // No message of its own on failure.
    bool OpenComPort(const QString& a_ComPort, const TMyComPortSettings& a_ComSettings);
    bool CloseComPort();
    bool IsPortOpen() const;
    // Opens the port with its present settings when it is closed, writes the
    // bytes in order, then logs them. False (and no log line) on a failure.
    bool SendTestCmd(const QByteArray& a_Cmd);
    TComPort* ComPort() const { return f_ComPort; }
    // A line of the link's own (what is being tried, and what came of it).
    void WriteLog(const QString& a_Text) const;

  signals:
    // The bytes of one receive event, after their log line.
    void BytesReceived(const QByteArray& a_Bytes);

  private:
    void ComPortRxChar(qint64 a_Count);

    TComPort* f_ComPort;
    TLogWriter f_LogWriter;
};
