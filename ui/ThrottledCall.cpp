/*
 * Runs a callback from one single-shot timer, so requests merge while it is pending; the interval
 * counts from the last run's start.
 */
#include "ThrottledCall.h"

#include <QTimer>

#include <algorithm>
#include <utility>

TThrottledCall::TThrottledCall(int a_MinMSec, std::function<void()> a_Action, QObject* a_Parent)
    : QObject(a_Parent),
      f_MinMSec(a_MinMSec),
      f_Action(std::move(a_Action)),
      f_Timer(new QTimer(this)) {
    f_Timer->setSingleShot(true);
    connect(f_Timer, &QTimer::timeout, this, &TThrottledCall::Run);
}

void TThrottledCall::Request() {
    if (f_Timer->isActive()) {
        return;
    }
    // With a 200 ms interval, a request 50 ms after a run waits 150; the first waits 0.
    const qint64 since = f_SinceRun.isValid() ? f_SinceRun.elapsed() : f_MinMSec;
    f_Timer->start(static_cast<int>(std::max<qint64>(f_MinMSec - since, 0)));
}

void TThrottledCall::RequestNextTurn() {
    f_Timer->start(0);
}

void TThrottledCall::Cancel() {
    f_Timer->stop();
}

void TThrottledCall::Run() {
    f_SinceRun.start();
    f_Action();
}
