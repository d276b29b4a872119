/*
 * Delays a callback until a window has painted once, using an event filter that removes itself at
 * the first paint and posts the call to the event loop.
 */
#include "FirstPaintMark.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace {

class TFirstPaintFilter : public QObject {
  public:
    TFirstPaintFilter(std::function<void()> a_Then, QObject* a_Parent)
        : QObject(a_Parent), f_Then(std::move(a_Then)) {}

  protected:
    bool eventFilter(QObject* a_Watched, QEvent* a_Event) override {
        if (a_Event->type() == QEvent::Paint) {
            // Removed before the call is queued, so a second paint cannot queue it again.
            a_Watched->removeEventFilter(this);
            // Once the paint is done and handed on, not as it begins.
            QTimer::singleShot(0, this, [this] {
                f_Then();
                deleteLater();
            });
        }
        // Returning true would swallow the paint event.
        return false;
    }

  private:
    std::function<void()> f_Then;
};

}  // namespace

void AfterFirstPaint(QWidget& a_Window, std::function<void()> a_Then) {
    // The window owns the filter: if it is destroyed first, the callback never runs.
    a_Window.installEventFilter(new TFirstPaintFilter(std::move(a_Then), &a_Window));
}

void MarkFirstPaint(QWidget& a_Window) {
    if (qEnvironmentVariableIsEmpty("PJCONFIG_FIRST_PAINT_MARK")) {
        return;
    }
    AfterFirstPaint(a_Window, [] {
        std::fputs("first paint\n", stderr);
        std::fflush(stderr);
    });
}
