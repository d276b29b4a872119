#include "Console.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>

#include <cstdlib>
#include <string>

QByteArray ConsoleBytes(const QString& a_Text) {
    return a_Text.toUtf8();
}

namespace {

// The console's code page before ours; 0 while nothing is to be restored.
UINT g_PreviousOutputCP = 0;

void RestoreConsoleOutputCP() {
    if (g_PreviousOutputCP != 0) {
        ::SetConsoleOutputCP(g_PreviousOutputCP);
        g_PreviousOutputCP = 0;
    }
}

BOOL WINAPI OnConsoleCtrl(DWORD /*a_CtrlType*/) {
    // Ctrl+C, Ctrl+Break, the window closed: the code page goes back, then
    // the default handler ends the program.
    RestoreConsoleOutputCP();
    return FALSE;
}

}  // namespace

void Init_Console() {
    // Only a console window has a code page; a pipe or file takes the bytes.
    // The console is the user's and outlives us: what it showed before, it
    // shows again after we end.
    const UINT previous = ::GetConsoleOutputCP();
    if (previous == 0 || previous == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) {
        return;
    }
    g_PreviousOutputCP = previous;
    std::atexit(RestoreConsoleOutputCP);
    ::SetConsoleCtrlHandler(OnConsoleCtrl, TRUE);
}

TEarlyAnswerForm NativeEarlyAnswerForm() {
    return TEarlyAnswerForm::InfoBox;
}

bool ShowEarlyAnswer(const QString& a_Caption, const QString& a_Text) {
    const std::wstring caption = a_Caption.toStdWString();
    const std::wstring text = a_Text.toStdWString();
    return ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION) != 0;
}
#else
QByteArray ConsoleBytes(const QString& a_Text) {
    return a_Text.toLocal8Bit();
}

void Init_Console() {}

TEarlyAnswerForm NativeEarlyAnswerForm() {
    return TEarlyAnswerForm::Console;
}

bool ShowEarlyAnswer(const QString& /*a_Caption*/, const QString& a_Text) {
    const QByteArray bytes = ConsoleBytes(a_Text);
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) ==
               static_cast<std::size_t>(bytes.size()) &&
           std::fflush(stdout) == 0;
}
#endif
