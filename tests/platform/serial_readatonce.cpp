// serial_readatonce PORT
//
// Where received bytes are polled for (Wine), a read of the port that finds
// nothing to read, as happens when another reader took the bytes between
// the look and the read, must leave the port to QSerialPort as it was: the
// read is cancelled and ends with nothing, and QSerialPort hears nothing of
// it. Exit status 0 when the port is still open and reported no error a
// second later, 1 otherwise, 2 when the port cannot be opened or polling is
// not needed here (nothing to try). scripts/windows/e2e.sh runs it under
// Wine against the simulated device's port.
#include "SerialPoll.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QTextStream>
#include <QTimer>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (app.arguments().size() != 2) {
        out << "usage: serial_readatonce PORT\n";
        return 2;
    }
    if (!SerialRxNeedsPolling()) {
        out << "received bytes are signalled here, not polled for: nothing to try\n";
        return 2;
    }
    QSerialPort serial(app.arguments().at(1));
    if (!serial.open(QIODevice::ReadWrite) || !SerialPollPrepare(serial.handle())) {
        out << "cannot open " << serial.portName() << ": " << serial.errorString() << "\n";
        return 2;
    }
    serial.clear(QSerialPort::AllDirections);
    serial.clearError();
    QString reported;
    QObject::connect(
        &serial, &QSerialPort::errorOccurred, [&](QSerialPort::SerialPortError a_Error) {
            // Modem-line queries a pseudo-terminal cannot answer are no failure.
            if (a_Error == QSerialPort::ResourceError || a_Error == QSerialPort::ReadError) {
                reported = serial.errorString();
            }
        });
    QByteArray got;
    const bool ended = SerialReadAtOnce(serial.handle(), 16, got);
    // Whatever the port's completion thread got comes as a posted event.
    QTimer::singleShot(1000, &app, &QCoreApplication::quit);
    app.exec();
    out << "the read " << (ended ? "ended" : "did not end") << " with " << got.size()
        << " bytes; the port is " << (serial.isOpen() ? "open" : "closed")
        << (reported.isEmpty() ? QStringLiteral(", no error reported")
                               : QStringLiteral(", it reported: ") + reported)
        << "\n";
    return ended && got.isEmpty() && serial.isOpen() && reported.isEmpty() ? 0 : 1;
}
