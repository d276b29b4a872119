#include "SerialPoll.h"

#include <algorithm>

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
    const qsizetype before = a_Out.size();
    a_Out.resize(before + count);
    // The handle was opened for overlapped use; with the time-outs above the
    // read completes at once, but it still wants an OVERLAPPED of its own.
    OVERLAPPED overlapped{};
    overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) {
        a_Out.resize(before);
        return false;
    }
    DWORD read = 0;
    bool ok = ::ReadFile(handle, a_Out.data() + before, static_cast<DWORD>(count), &read,
                         &overlapped) != 0;
    if (!ok && ::GetLastError() == ERROR_IO_PENDING) {
        ok = ::GetOverlappedResult(handle, &overlapped, &read, TRUE) != 0;
    }
    ::CloseHandle(overlapped.hEvent);
    a_Out.resize(before + (ok ? static_cast<qsizetype>(read) : 0));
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
#endif
