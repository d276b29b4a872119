#pragma once

#include "SessionEnd.h"
#include "StopSignals.h"

#include <QObject>

class QWidget;

// The requests to end the window program from outside: SIGTERM, SIGINT and
// SIGHUP (a logout, a shutdown, kill, Ctrl+C in the terminal it was started
// from) and, on Windows, the end of the session. Each closes the main window
// as its close button does, so that a dialogue with the device ends the
// device's mode and is recorded first, then ends the program. A second
// signal ends it at once.
class TWindowStop : public QObject {
    Q_OBJECT
  public:
    explicit TWindowStop(QWidget& a_Window, QObject* a_Parent = nullptr);
    // Catches the requests from now on, until the object goes.
    void Install();

  private:
    void DoProcess_Stop();

    QWidget& f_Window;
    TStopSignals f_Signals;
    TSessionEnd f_SessionEnd;
};
