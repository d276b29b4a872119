#pragma once

#include <QObject>

#include <memory>

// The end of the user's session, for a window program: on Windows the
// WM_ENDSESSION that follows a logout or shutdown, after which the system
// ends the process as soon as the message is answered. EndRequested is
// emitted while the message is being handled, so whatever is connected runs
// to its end before the process goes. Elsewhere the session's end comes as
// SIGTERM or SIGHUP (TStopSignals), and Install() does nothing.
class TSessionEnd : public QObject {
    Q_OBJECT
  public:
    explicit TSessionEnd(QObject* a_Parent = nullptr);
    ~TSessionEnd() override;

    // False where the session's end is not caught here.
    bool Install();

  signals:
    void EndRequested();

  private:
    class TFilter;
    std::unique_ptr<TFilter> f_Filter;
};
