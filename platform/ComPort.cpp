#include "ComPort.h"

#include "SerialPoll.h"

#include <QSerialPortInfo>
#include <QTimer>

#include <algorithm>

TComPort::TComPort(QObject* a_Parent) : QObject(a_Parent), f_Serial(new QSerialPort(this)) {
    connect(f_Serial, &QSerialPort::readyRead, this,
            [this] { emit RxChar(f_Serial->bytesAvailable()); });
    connect(f_Serial, &QSerialPort::errorOccurred, this, &TComPort::OnErrorOccurred);
    if (SerialRxNeedsPolling()) {
        f_RxPoll = new QTimer(this);
        f_RxPoll->setInterval(kRxPollMSec);
        f_RxPoll->setTimerType(Qt::CoarseTimer);
        connect(f_RxPoll, &QTimer::timeout, this, &TComPort::PollRx);
    }
}

TComPort::~TComPort() {
    // Closed without signals: the owner is going away.
    f_Serial->blockSignals(true);
    f_Serial->close();
}

bool TComPort::ApplyLineSettings() {
    const int bitsPerSec = BaudRateToBitsPerSec(f_BaudRate);
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (f_Parity) {
        case prNone:
            parity = QSerialPort::NoParity;
            break;
        case prOdd:
            parity = QSerialPort::OddParity;
            break;
        case prEven:
            parity = QSerialPort::EvenParity;
            break;
        case prMark:
            parity = QSerialPort::MarkParity;
            break;
        case prSpace:
            parity = QSerialPort::SpaceParity;
            break;
    }
    const QSerialPort::FlowControl flow =
        f_FlowControl == fcHardware ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl;
    return bitsPerSec > 0 && f_Serial->setBaudRate(bitsPerSec) &&
           f_Serial->setDataBits(QSerialPort::Data8) &&
           f_Serial->setStopBits(QSerialPort::OneStop) && f_Serial->setParity(parity) &&
           f_Serial->setFlowControl(flow);
}

bool TComPort::Open() {
    if (f_Serial->isOpen()) {
        Close();
    }
    f_Serial->setPortName(f_Port);
    if (!ApplyLineSettings() || !f_Serial->open(QIODevice::ReadWrite)) {
        // Kept before close(), which reports a port that is not open.
        f_OpenError = f_Serial->error();
        f_OpenErrorString = f_Serial->errorString();
        f_Serial->close();
        return false;
    }
    f_OpenError = QSerialPort::NoError;
    f_OpenErrorString.clear();
    // Whatever waits in the driver (a half answer from before a hang-up, the
    // answer to a command of the last session) belongs to no request of ours.
    f_Serial->clear(QSerialPort::AllDirections);
    // As early as it can be done: QSerialPort refuses modem-line calls on a
    // closed port, and on Linux opening the tty raises DTR and RTS. Nothing
    // has been written yet; callers only write once Open has returned.
    SetModemLine(TModemLine::DTR, false);
    if (f_FlowControl != fcHardware) {
        SetModemLine(TModemLine::RTS, false);  // with RTS/CTS the driver owns it
    }
    f_Serial->clearError();
    if (!f_Serial->isOpen()) {
        return false;  // the device went away under the calls above
    }
    f_Polled.clear();
    if (f_RxPoll != nullptr) {
        if (!SerialPollPrepare(f_Serial->handle())) {
            f_OpenError = QSerialPort::OpenError;
            f_OpenErrorString = QStringLiteral("受信の設定ができません");
            f_Serial->close();
            return false;
        }
        f_RxPoll->start();
    }
    emit ConnectionChanged(true);
    return true;
}

void TComPort::SetModemLine(TModemLine a_Line, bool a_On) {
    // Pseudo-terminals have no modem lines; that is not a reason to give up.
    const bool applied = a_Line == TModemLine::DTR ? f_Serial->setDataTerminalReady(a_On)
                                                   : f_Serial->setRequestToSend(a_On);
    emit ModemLineSet(a_Line, a_On, applied);
}

bool TComPort::Close() {
    if (!f_Serial->isOpen()) {
        return true;
    }
    StopPolling();
    f_Serial->close();
    emit ConnectionChanged(false);
    return true;
}

bool TComPort::Connected() const {
    return f_Serial->isOpen();
}

bool TComPort::CTS() {
    if (!f_Serial->isOpen()) {
        return false;
    }
    const QSerialPort::PinoutSignals signals_ = f_Serial->pinoutSignals();
    // A driver that cannot tell says so as "unsupported" (Linux) or with an
    // error Qt does not name (Windows: a virtual port, or Wine's port on a
    // pseudo-terminal). A port that is gone is a resource error and closes.
    const QSerialPort::SerialPortError error = f_Serial->error();
    if (error == QSerialPort::UnsupportedOperationError || error == QSerialPort::UnknownError) {
        f_Serial->clearError();
        return true;
    }
    return signals_.testFlag(QSerialPort::ClearToSendSignal);
}

bool TComPort::Write(const QByteArray& a_Bytes) {
    if (!f_Serial->isOpen()) {
        return false;
    }
    if (f_Serial->write(a_Bytes) != a_Bytes.size()) {
        return false;
    }
    f_Serial->flush();
    return f_Serial->isOpen();
}

QByteArray TComPort::Read(qint64 a_Count) {
    if (!f_Serial->isOpen() || a_Count <= 0) {
        return {};
    }
    // What polling got came after anything in QSerialPort's own buffer: that
    // one only fills while the driver signals, and then nothing is polled.
    QByteArray bytes = f_Serial->read(a_Count);
    const qint64 rest = a_Count - bytes.size();
    if (rest > 0 && !f_Polled.isEmpty()) {
        bytes += f_Polled.left(rest);
        f_Polled.remove(0, std::min<qint64>(rest, f_Polled.size()));
    }
    return bytes;
}

qint64 TComPort::BytesAvailable() const {
    return f_Serial->isOpen() ? f_Serial->bytesAvailable() + f_Polled.size() : 0;
}

void TComPort::PollRx() {
    if (!f_Serial->isOpen()) {
        StopPolling();
        return;
    }
    const qint64 room = kMaxPolledBytes - f_Polled.size();
    if (room <= 0) {
        return;  // the reader is behind; the driver keeps the rest
    }
    const qsizetype before = f_Polled.size();
    if (!SerialPollRead(f_Serial->handle(), room, f_Polled)) {
        LoseConnection(QStringLiteral("受信に失敗しました"));
        return;
    }
    if (f_Polled.size() > before) {
        emit RxChar(BytesAvailable());
    }
}

void TComPort::StopPolling() {
    if (f_RxPoll != nullptr) {
        f_RxPoll->stop();
    }
    f_Polled.clear();
}

void TComPort::LoseConnection(const QString& a_Reason) {
    if (!f_Serial->isOpen()) {
        return;
    }
    StopPolling();
    f_Serial->close();
    emit ConnectionChanged(false);
    emit ConnectionLost(a_Reason);
}

void TComPort::OnErrorOccurred(QSerialPort::SerialPortError a_Error) {
    switch (a_Error) {
        case QSerialPort::ReadError:
        case QSerialPort::ResourceError:
        case QSerialPort::WriteError:
            LoseConnection(f_Serial->errorString());
            break;
        default:
            // Line errors and unsupported modem-line calls: nothing to do;
            // a lost answer shows as a time-out.
            break;
    }
}
