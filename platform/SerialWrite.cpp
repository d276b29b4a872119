#include "SerialWrite.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <memory>

namespace {
// A cancelled write that has not ended after this long is left to the close.
constexpr DWORD kCancelWaitMSec = 200;

// What an overlapped write reads from until it has ended: kept alive on the
// heap, and left there should it never end.
struct TPendingWrite {
    OVERLAPPED Overlapped{};
    QByteArray Bytes;
};

QString SystemErrorText(DWORD a_Code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, a_Code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString result = length > 0 ? QString::fromWCharArray(text, int(length)).trimmed()
                                : QStringLiteral("エラー %1").arg(a_Code);
    ::LocalFree(text);
    return result;
}
}  // namespace

bool SerialWritesDirectly() {
    return true;
}

TSerialWriteResult SerialWriteAll(TSerialHandle a_Handle, const QByteArray& a_Bytes,
                                  int a_LimitMSec, QString& a_Reason) {
    const HANDLE handle = a_Handle;
    if (a_Bytes.isEmpty()) {
        return TSerialWriteResult::Written;
    }
    auto write = std::make_unique<TPendingWrite>();
    write->Bytes = QByteArray(a_Bytes.constData(), a_Bytes.size());
    const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
        a_Reason = SystemErrorText(::GetLastError());
        return TSerialWriteResult::Failed;
    }
    // The low bit set keeps the completion away from the port's completion
    // port, where QSerialPort's thread waits: this write is ours alone and is
    // waited for here.
    write->Overlapped.hEvent = reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(event) | 1);
    const DWORD size = static_cast<DWORD>(write->Bytes.size());
    DWORD written = 0;
    if (::WriteFile(handle, write->Bytes.constData(), size, &written, &write->Overlapped) == 0 &&
        ::GetLastError() != ERROR_IO_PENDING) {
        a_Reason = SystemErrorText(::GetLastError());
        ::CloseHandle(event);
        return TSerialWriteResult::Failed;
    }
    if (::WaitForSingleObject(event, static_cast<DWORD>(a_LimitMSec)) != WAIT_OBJECT_0) {
        ::CancelIoEx(handle, &write->Overlapped);
        if (::WaitForSingleObject(event, kCancelWaitMSec) != WAIT_OBJECT_0) {
            // Still not ended: its memory must outlive it.
            static_cast<void>(write.release());
            return TSerialWriteResult::TimedOut;
        }
    }
    const bool ended = ::GetOverlappedResult(handle, &write->Overlapped, &written, FALSE) != 0;
    const DWORD error = ended ? ERROR_SUCCESS : ::GetLastError();
    ::CloseHandle(event);
    if (ended && written == size) {
        return TSerialWriteResult::Written;
    }
    if (ended || error == ERROR_OPERATION_ABORTED) {
        return TSerialWriteResult::TimedOut;  // cut short by the limit or the driver's own
    }
    a_Reason = SystemErrorText(error);
    return TSerialWriteResult::Failed;
}
#else
bool SerialWritesDirectly() {
    return false;
}

TSerialWriteResult SerialWriteAll(TSerialHandle a_Handle, const QByteArray& a_Bytes,
                                  int a_LimitMSec, QString& a_Reason) {
    Q_UNUSED(a_Handle)
    Q_UNUSED(a_Bytes)
    Q_UNUSED(a_LimitMSec)
    a_Reason = QStringLiteral("not available here");
    return TSerialWriteResult::Failed;
}
#endif
