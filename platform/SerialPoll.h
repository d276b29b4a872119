#pragma once

#include <QByteArray>
#include <QSerialPort>

#include <utility>

// What QSerialPort::handle() gives: a HANDLE on Windows, a descriptor elsewhere.
using TSerialHandle = decltype(std::declval<QSerialPort&>().handle());

// Where the serial driver never tells that bytes arrived, they are fetched
// by asking it. Wine's serial ports backed by a pseudo-terminal are such a
// place: the wait for received bytes that QSerialPort relies on on Windows
// never ends there, while asking the driver what it holds works.

// True where received bytes must be polled for (Windows programs run by
// Wine); false on Windows itself and on Linux, where the port signals them.
bool SerialRxNeedsPolling();

// Makes a read of an open port's handle return at once with what the
// driver holds (no waiting). False when the driver refuses.
bool SerialPollPrepare(TSerialHandle a_Handle);

// Appends to a_Out what the driver holds now, at most a_Max bytes, without
// waiting. False on a read error (the port is gone).
bool SerialPollRead(TSerialHandle a_Handle, qint64 a_Max, QByteArray& a_Out);

// The read SerialPollRead makes once the driver said it holds bytes: at most
// a_Count, ending at once (SerialPollPrepare's time-outs). Should the bytes
// be gone by then (another reader took them) and the read wait all the same
// (Wine's does), it is cancelled after a short wait and ends with nothing;
// false when it ended in an error or not even the cancel ended it. Its end
// is never reported to QSerialPort, which waits on the same handle.
bool SerialReadAtOnce(TSerialHandle a_Handle, qint64 a_Count, QByteArray& a_Out);
