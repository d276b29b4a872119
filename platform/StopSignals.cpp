/*
 * Turns the first stop request from the system into a StopRequested signal in the event loop, with
 * one implementation for Windows and one for POSIX. On Windows a console handler, which the system
 * runs on a thread of its own, posts a queued call to the instance; on POSIX the signal handler
 * writes the signal number into a pipe, and a socket notifier reads it back in the event loop. The
 * handlers share file-level state with the object, where s_Requests tells a first request from a
 * later one. Install connects all this and the destructor takes it down.
 */
#include "StopSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_WIN
#include <windows.h>

namespace {
TStopSignals* s_Instance = nullptr;
volatile LONG s_Requests = 0;
// Set by the destructor, so that a handler waiting for the main thread can return early.
volatile LONG s_Finished = 0;

BOOL WINAPI ConsoleCtrlHandler(DWORD a_Event) {
    // The increment is atomic and returns the new count: 1 for the first request, 2 or more for
    // later ones.
    if (InterlockedIncrement(&s_Requests) > 1) {
        return FALSE;  // the default handler ends the process
    }
    const char* name = a_Event == CTRL_C_EVENT       ? "Ctrl+C"
                       : a_Event == CTRL_BREAK_EVENT ? "Ctrl+Break"
                                                     : "console closed";
    QMetaObject::invokeMethod(
        s_Instance,
        [a_Event, name] {
            if (s_Instance != nullptr) {
                // Ctrl+C is event 0 and gives 128, Ctrl+Break is 1 and gives 129, closing the
                // console is 2 and gives 130.
                emit s_Instance->StopRequested(128 + int(a_Event), QString::fromLatin1(name));
            }
        },
        Qt::QueuedConnection);
    if (a_Event == CTRL_CLOSE_EVENT || a_Event == CTRL_LOGOFF_EVENT ||
        a_Event == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process when this returns: give the main thread
        // the few seconds Windows allows to end what it started.
        for (int i = 0; i < 45 && s_Finished == 0; ++i) {
            // At most 45 waits of 100 ms, so 4.5 seconds in all.
            Sleep(100);
        }
    }
    return TRUE;
}
}  // namespace

TStopSignals::TStopSignals(QObject* a_Parent) : QObject(a_Parent) {}

TStopSignals::~TStopSignals() {
    if (f_Installed) {
        InterlockedExchange(&s_Finished, 1);
        SetConsoleCtrlHandler(ConsoleCtrlHandler, FALSE);
        s_Instance = nullptr;
    }
}

bool TStopSignals::Install() {
    // A repeated call on the installed object gives true; a second object gives false while the
    // first is installed.
    if (f_Installed || s_Instance != nullptr) {
        return f_Installed;
    }
    s_Instance = this;
    InterlockedExchange(&s_Requests, 0);
    InterlockedExchange(&s_Finished, 0);
    f_Installed = SetConsoleCtrlHandler(ConsoleCtrlHandler, TRUE) != 0;
    if (!f_Installed) {
        s_Instance = nullptr;
    }
    return f_Installed;
}

void TStopSignals::DoProcess_PipeReadable() {}

#else
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
int s_Pipe[2] = {-1, -1};
volatile sig_atomic_t s_Requests = 0;
struct sigaction s_Previous[3];

extern "C" void StopSignalHandler(int a_Signal) {
    if (s_Requests != 0) {
        // The second request: end now, as the signal does by default.
        ::signal(a_Signal, SIG_DFL);
        ::raise(a_Signal);
        // The raised signal stays blocked while its own handler runs, so it takes effect once this
        // returns.
        return;
    }
    s_Requests = 1;
    // Only async-signal-safe calls here; the event loop does the rest.
    const int savedErrno = errno;
    // One byte holds each number caught here, such as 2 for SIGINT or 15 for SIGTERM.
    const unsigned char number = static_cast<unsigned char>(a_Signal);
    [[maybe_unused]] const ssize_t written = ::write(s_Pipe[1], &number, 1);
    // The interrupted code may be about to read errno, so the write must not change it.
    errno = savedErrno;
}

QString SignalName(int a_Signal) {
    switch (a_Signal) {
        case SIGINT:
            return QStringLiteral("SIGINT");
        case SIGTERM:
            return QStringLiteral("SIGTERM");
        case SIGHUP:
            return QStringLiteral("SIGHUP");
        default:
            return QStringLiteral("signal %1").arg(a_Signal);
    }
}

bool SetNonBlockingCloseOnExec(int a_Fd) {
    // Without O_NONBLOCK the draining read would hang on an empty pipe, and a full one could block
    // the handler. FD_CLOEXEC keeps the pipe out of programs started by exec.
    const int flags = ::fcntl(a_Fd, F_GETFL);
    return flags >= 0 && ::fcntl(a_Fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           ::fcntl(a_Fd, F_SETFD, FD_CLOEXEC) == 0;
}
}  // namespace

TStopSignals::TStopSignals(QObject* a_Parent) : QObject(a_Parent) {}

TStopSignals::~TStopSignals() {
    if (!f_Installed) {
        return;
    }
    // The old handlers come back before the pipe is closed, so that no later signal writes to a
    // closed descriptor.
    for (int i = 0; i < 3; ++i) {
        ::sigaction(kSignals[i], &s_Previous[i], nullptr);
    }
    delete f_Notifier;
    ::close(s_Pipe[0]);
    ::close(s_Pipe[1]);
    s_Pipe[0] = s_Pipe[1] = -1;
}

bool TStopSignals::Install() {
    // An open pipe without f_Installed means that another object holds the signals.
    if (f_Installed || s_Pipe[0] >= 0) {
        return f_Installed;
    }
    if (::pipe(s_Pipe) != 0) {
        return false;
    }
    if (!SetNonBlockingCloseOnExec(s_Pipe[0]) || !SetNonBlockingCloseOnExec(s_Pipe[1])) {
        ::close(s_Pipe[0]);
        ::close(s_Pipe[1]);
        s_Pipe[0] = s_Pipe[1] = -1;
        return false;
    }
    s_Requests = 0;
    f_Notifier = new QSocketNotifier(s_Pipe[0], QSocketNotifier::Read, this);
    connect(f_Notifier, &QSocketNotifier::activated, this, &TStopSignals::DoProcess_PipeReadable);
    struct sigaction action {};
    action.sa_handler = StopSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Comes last: the pipe and its notifier must be ready before a signal can arrive.
    for (int i = 0; i < 3; ++i) {
        ::sigaction(kSignals[i], &action, &s_Previous[i]);
    }
    f_Installed = true;
    return true;
}

void TStopSignals::DoProcess_PipeReadable() {
    unsigned char number = 0;
    while (::read(s_Pipe[0], &number, 1) == 1) {
        emit StopRequested(number, SignalName(number));
    }
}
#endif
