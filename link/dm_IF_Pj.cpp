/*
 * Wraps one serial port object: outgoing test bytes are written first and logged after, and each
 * receive event is logged and then passed on as a signal.
 */
#include "dm_IF_Pj.h"

#include "CL_CmdStr.h"
#include "ComPort.h"

Tmod_IF_Pj::Tmod_IF_Pj(QObject* a_Parent) : QObject(a_Parent), f_ComPort(new TComPort(this)) {
    connect(f_ComPort, &TComPort::RxChar, this, &Tmod_IF_Pj::ComPortRxChar);
}

Tmod_IF_Pj::~Tmod_IF_Pj() = default;

bool Tmod_IF_Pj::OpenComPort(const QString& a_ComPort, const TMyComPortSettings& a_ComSettings) {
    f_ComPort->SetPort(a_ComPort);
    f_ComPort->SetBaudRate(a_ComSettings.Baudrate());
    f_ComPort->SetParity(a_ComSettings.Parity());
    f_ComPort->SetFlowControl(a_ComSettings.FlowControl());
    return f_ComPort->Open();
}

bool Tmod_IF_Pj::CloseComPort() {
    return f_ComPort->Close();
}

bool Tmod_IF_Pj::IsPortOpen() const {
    return f_ComPort->Connected();
}

bool Tmod_IF_Pj::SendTestCmd(const QByteArray& a_Cmd) {
    // This Open passes no settings, so it relies on those OpenComPort set last; the port stays
    // open afterwards.
    if (!f_ComPort->Connected() && !f_ComPort->Open()) {
        return false;
    }
    // One byte at a time, as a projector that reads slowly expects.
    for (const char byte : a_Cmd) {
        // Bytes already written are not taken back: if the third of 50 4F 4E fails, two have gone
        // out unlogged.
        if (!f_ComPort->Write(QByteArray(1, byte))) {
            return false;
        }
    }
    WriteLog(HexLogLine(QStringLiteral("送-> "), a_Cmd));
    return true;
}

void Tmod_IF_Pj::ComPortRxChar(qint64 a_Count) {
    const QByteArray bytes = f_ComPort->Read(a_Count);
    if (!bytes.isEmpty()) {
        WriteLog(HexLogLine(QStringLiteral("->受 "), bytes));
        emit BytesReceived(bytes);
    }
}

void Tmod_IF_Pj::WriteLog(const QString& a_Text) const {
    // Calling an empty std::function would throw, so without a writer the line is dropped.
    if (f_LogWriter) {
        f_LogWriter(a_Text);
    }
}
