#include "SerialPoll.h"

#include <algorithm>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>

bool SerialRxNeedsPolling() {
    // Wine's own loader exports this; Windows' ntdll does not.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool SerialPollPrepare(TSerialHandle a_Handle) {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;  // with both totals 0: return at once
    return ::SetCommTimeouts(a_Handle, &timeouts) != 0;
}

namespace {
// A read that should end at once but has not after this long is given up.
constexpr DWORD kReadWaitMSec = 200;

// What an overlapped read writes into until it has ended: kept alive on the
// heap, and left there should the read never end.
struct TPendingRead {
    OVERLAPPED Overlapped{};
    QByteArray Bytes;
};
}  // namespace

bool SerialPollRead(TSerialHandle a_Handle, qint64 a_Max, QByteArray& a_Out) {
    const HANDLE handle = a_Handle;
    DWORD errors = 0;
    COMSTAT status{};
    if (::ClearCommError(handle, &errors, &status) == 0) {
        return false;
    }
    const qint64 count = std::min<qint64>(status.cbInQue, a_Max);
    if (count <= 0) {
        return true;
    }
    return SerialReadAtOnce(a_Handle, count, a_Out);
}

bool SerialReadAtOnce(TSerialHandle a_Handle, qint64 a_Count, QByteArray& a_Out) {
    const HANDLE handle = a_Handle;
    const qint64 count = a_Count;
    if (count <= 0) {
        return true;
    }
    auto read = std::make_unique<TPendingRead>();
    read->Bytes.resize(count);
    // The handle was opened for overlapped use, so the read wants an
    // OVERLAPPED of its own even though the time-outs make it end at once.
    const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
        return false;
    }
    // With the event's low bit set, the read's end is not queued to the
    // handle's completion port: QSerialPort waits there and would take it
    // for one of its own, and a read of ours cancelled below for a failure of
    // the port (ERROR_OPERATION_ABORTED is a resource error to it), which
    // closed the port in the middle of a dialogue.
    read->Overlapped.hEvent = reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(event) | 1);
    DWORD got = 0;
    bool ok = ::ReadFile(handle, read->Bytes.data(), static_cast<DWORD>(count), &got,
                         &read->Overlapped) != 0;
    if (!ok && ::GetLastError() == ERROR_IO_PENDING) {
        // Another read of the port (QSerialPort's own) may be ahead of this
        // one and take the bytes: never wait without end for more to come.
        if (::WaitForSingleObject(event, kReadWaitMSec) != WAIT_OBJECT_0) {
            ::CancelIoEx(handle, &read->Overlapped);
            if (::WaitForSingleObject(event, kReadWaitMSec) != WAIT_OBJECT_0) {
                // Still not ended: its memory must outlive it. The port is
                // given up; closing it ends the read.
                static_cast<void>(read.release());
                return false;
            }
        }
        ok = ::GetOverlappedResult(handle, &read->Overlapped, &got, FALSE) != 0 ||
             ::GetLastError() == ERROR_OPERATION_ABORTED;
    }
    ::CloseHandle(event);
    if (ok) {
        a_Out += read->Bytes.left(static_cast<qsizetype>(got));
    }
    return ok;
}
#else
bool SerialRxNeedsPolling() {
    return false;
}

bool SerialPollPrepare(TSerialHandle a_Handle) {
    Q_UNUSED(a_Handle)
    return false;
}

bool SerialPollRead(TSerialHandle a_Handle, qint64 a_Max, QByteArray& a_Out) {
    Q_UNUSED(a_Handle)
    Q_UNUSED(a_Max)
    Q_UNUSED(a_Out)
    return false;
}

bool SerialReadAtOnce(TSerialHandle a_Handle, qint64 a_Count, QByteArray& a_Out) {
    Q_UNUSED(a_Handle)
    Q_UNUSED(a_Count)
    Q_UNUSED(a_Out)
    return false;
}
#endif
