#include "WindowStop.h"

#include <QCoreApplication>
#include <QWidget>

TWindowStop::TWindowStop(QWidget& a_Window, QObject* a_Parent)
    : QObject(a_Parent), f_Window(a_Window) {}

void TWindowStop::Install() {
    connect(&f_Signals, &TStopSignals::StopRequested, this, [this] { DoProcess_Stop(); });
    // Direct: the system ends the process once the session's end is answered.
    connect(
        &f_SessionEnd, &TSessionEnd::EndRequested, this, [this] { DoProcess_Stop(); },
        Qt::DirectConnection);
    f_Signals.Install();
    f_SessionEnd.Install();
}

void TWindowStop::DoProcess_Stop() {
    // The window's close ends a running dialogue (its mode end sent, its
    // entry recorded) before it returns; quitting then closes what else is
    // open (a dialog, a message box) and leaves the event loop.
    f_Window.close();
    QCoreApplication::quit();
}
