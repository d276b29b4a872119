#include "ComPort.h"

#include <QSerialPortInfo>

TComPort::TComPort(QObject* a_Parent) : QObject(a_Parent), f_Serial(new QSerialPort(this)) {
    connect(f_Serial, &QSerialPort::readyRead, this,
            [this] { emit RxChar(f_Serial->bytesAvailable()); });
    connect(f_Serial, &QSerialPort::errorOccurred, this, &TComPort::OnErrorOccurred);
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
    if (f_Serial->error() == QSerialPort::UnsupportedOperationError) {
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
    return f_Serial->isOpen() ? f_Serial->read(a_Count) : QByteArray();
}

qint64 TComPort::BytesAvailable() const {
    return f_Serial->isOpen() ? f_Serial->bytesAvailable() : 0;
}

void TComPort::OnErrorOccurred(QSerialPort::SerialPortError a_Error) {
    switch (a_Error) {
        case QSerialPort::ReadError:
        case QSerialPort::ResourceError:
        case QSerialPort::WriteError:
            if (f_Serial->isOpen()) {
                const QString reason = f_Serial->errorString();
                f_Serial->close();
                emit ConnectionChanged(false);
                emit ConnectionLost(reason);
            }
            break;
        default:
            // Line errors and unsupported modem-line calls: nothing to do;
            // a lost answer shows as a time-out.
            break;
    }
}
