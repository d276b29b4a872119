/*
 * Decides from environment variables whether a window can be shown, and selects Qt's offscreen
 * platform the same way.
 */
#include "WindowSystem.h"

#include <QByteArray>
#include <QtGlobal>

bool HasWindowSystem() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // A variable that is set but empty counts as missing.
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

void UseOffscreenGui() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
#endif
}
