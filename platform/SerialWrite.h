#pragma once

#include "SerialPoll.h"

#include <QByteArray>
#include <QString>

// How a write handed straight to the serial driver ended.
enum class TSerialWriteResult {
    Written,   // the driver took every byte
    TimedOut,  // not taken within the limit (a held line): given up, cancelled
    Failed     // refused: the port is gone
};

// True where TComPort hands its bytes to the driver itself (Windows) rather
// than through QSerialPort. There QSerialPort starts a write and queues the
// next until the completion of the one before has come back through its
// completion thread and the event loop; under Wine such a completion now and
// then never comes back, and every later command stays in QSerialPort's
// buffer while the program waits for an answer to it.
bool SerialWritesDirectly();

// Writes a_Bytes to an open port's handle and waits until the driver has
// taken them, at most a_LimitMSec; a write not ended by then is cancelled.
// On Failed, a_Reason says why in the system's words.
TSerialWriteResult SerialWriteAll(TSerialHandle a_Handle, const QByteArray& a_Bytes,
                                  int a_LimitMSec, QString& a_Reason);
