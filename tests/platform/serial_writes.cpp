// serial_writes PORT COUNT [--qserialport]
//
// COUNT requests ("@RUN ?MOD") to the simulated device, each sent once the
// answer to the one before has come, as the program's dialogues do. Exit
// status 1 when a request got no answer within 3 s (the rest are not sent);
// standard output says how many were answered.
//
// By default the requests go through TComPort, as the program sends them.
// With --qserialport they are handed to QSerialPort (write, then flush),
// the way TComPort wrote before it handed its bytes to the driver itself:
// for comparing the two under Wine, where the latter now and then leaves a
// request in QSerialPort's buffer for good.
#include "CL_Funcs.h"
#include "ComPort.h"
#include "SerialPoll.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTextStream>

#include <functional>

namespace {
constexpr int kAnswerLimitMSec = 3000;
constexpr int kPollMSec = 5;
const QByteArray kRequest("\x1b@RUN ?MOD\r");
const QByteArray kAnswer("=MOD");

// Sends COUNT requests with a_Send and waits for each answer in a_Received;
// a_Poll is called on each turn of the wait.
int DoProcess_Requests(int a_Count, const std::function<bool()>& a_Send,
                       const QByteArray& a_Received, const std::function<void()>& a_Poll,
                       const std::function<void()>& a_Clear) {
    QTextStream out(stdout);
    for (int i = 1; i <= a_Count; ++i) {
        a_Clear();
        if (!a_Send()) {
            out << "request " << i << " of " << a_Count << ": the write failed\n";
            return 1;
        }
        QElapsedTimer waited;
        waited.start();
        while (!a_Received.contains(kAnswer)) {
            if (waited.elapsed() > kAnswerLimitMSec) {
                out << "request " << i << " of " << a_Count << ": no answer within "
                    << kAnswerLimitMSec << " ms; " << i - 1 << " answered\n";
                return 1;
            }
            WaitMSec(kPollMSec);
            a_Poll();
        }
    }
    out << a_Count << " of " << a_Count << " answered\n";
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool countOk = false;
    const int count = args.size() >= 3 ? args[2].toInt(&countOk) : 0;
    if (!countOk || count <= 0 || args.size() > 4 ||
        (args.size() == 4 && args[3] != QLatin1String("--qserialport"))) {
        QTextStream(stderr) << "usage: serial_writes PORT COUNT [--qserialport]\n";
        return 2;
    }
    QByteArray received;
    if (args.size() == 3) {
        TComPort port;
        port.SetPort(args[1]);
        port.SetBaudRate(br38400);
        port.SetFlowControl(fcHardware);
        if (!port.Open()) {
            QTextStream(stderr) << "cannot open " << args[1] << ": " << port.OpenErrorString()
                                << "\n";
            return 2;
        }
        QObject::connect(&port, &TComPort::RxChar,
                         [&](qint64 a_Count) { received += port.Read(a_Count); });
        return DoProcess_Requests(
            count, [&] { return port.CTS() && port.Write(kRequest); }, received, [] {},
            [&] { received.clear(); });
    }
    QSerialPort serial(args[1]);
    serial.setBaudRate(38400);
    serial.setFlowControl(QSerialPort::HardwareControl);
    if (!serial.open(QIODevice::ReadWrite)) {
        QTextStream(stderr) << "cannot open " << args[1] << ": " << serial.errorString() << "\n";
        return 2;
    }
    serial.clear(QSerialPort::AllDirections);
    const bool polled = SerialRxNeedsPolling();
    if (polled && !SerialPollPrepare(serial.handle())) {
        QTextStream(stderr) << "cannot prepare " << args[1] << " for polling\n";
        return 2;
    }
    QObject::connect(&serial, &QSerialPort::readyRead, [&] { received += serial.readAll(); });
    return DoProcess_Requests(
        count,
        [&] {
            static_cast<void>(serial.pinoutSignals());
            serial.clearError();
            if (serial.write(kRequest) != kRequest.size()) {
                return false;
            }
            serial.flush();
            return true;
        },
        received,
        [&] {
            if (polled) {
                SerialPollRead(serial.handle(), 4096, received);
            }
        },
        [&] { received.clear(); });
}
