#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QTimer;

// Runs an action soon after it is asked for, but not more often than every
// a_MinMSec: asked for after a quiet spell, it runs at the end of the
// event-loop turn; asked for again sooner, it runs once when the interval is
// over, however often it was asked for meanwhile. For work that a chatty
// device would otherwise ask for with every frame (painting, refreshing a
// list), whose cost is per run, not per request.
class TThrottledCall : public QObject {
    Q_OBJECT
  public:
    TThrottledCall(int a_MinMSec, std::function<void()> a_Action, QObject* a_Parent);

    void Request();
    // Runs it in the next event-loop turn, whatever the interval.
    void RequestNextTurn();
    // Forgets a request not run yet.
    void Cancel();

  private:
    void Run();

    int f_MinMSec;
    std::function<void()> f_Action;
    QTimer* f_Timer;
    QElapsedTimer f_SinceRun;  // invalid until the first run
};
