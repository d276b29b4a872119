#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// The requests to stop a program without a window: Ctrl+C (SIGINT), kill
// (SIGTERM) and a closed terminal (SIGHUP); on Windows Ctrl+C, Ctrl+Break
// and the console window closing. While an object lives, the first request
// reaches the event loop as StopRequested, so that the program can end what
// it started on the device; a second one ends the program at once, as if
// nothing were caught. One object at a time.
class TStopSignals : public QObject {
    Q_OBJECT
  public:
    explicit TStopSignals(QObject* a_Parent = nullptr);
    // The default handling comes back.
    ~TStopSignals() override;

    // False when the requests cannot be caught here; they then end the
    // program as before.
    bool Install();

  signals:
    // a_Number: the signal number (POSIX), or 128 + the Windows control event.
    void StopRequested(int a_Number, const QString& a_Name);

  private:
    void DoProcess_PipeReadable();

    QSocketNotifier* f_Notifier = nullptr;
    bool f_Installed = false;
};
