/*
 * Hands the foreground between processes through Win32, with the grant open to any process and a
 * zero window id ignored.
 */
#include "Foreground.h"

#ifdef Q_OS_WIN
#include <windows.h>

void AllowOthersToTakeForeground() {
    ::AllowSetForegroundWindow(ASFW_ANY);
}

void TakeForeground(quintptr a_WindowId) {
    const HWND window = reinterpret_cast<HWND>(a_WindowId);
    if (window == nullptr) {
        return;
    }
    // SW_RESTORE would also shrink a maximised window, so only a minimised one gets it.
    if (::IsIconic(window)) {
        ::ShowWindow(window, SW_RESTORE);
    }
    ::SetForegroundWindow(window);
}
#else
void AllowOthersToTakeForeground() {}

void TakeForeground(quintptr a_WindowId) {
    Q_UNUSED(a_WindowId)
}
#endif
