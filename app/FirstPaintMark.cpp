#include "FirstPaintMark.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class TFirstPaintFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* a_Watched, QEvent* a_Event) override {
        if (a_Event->type() == QEvent::Paint) {
            a_Watched->removeEventFilter(this);
            // Said once the paint is done and handed on, not as it begins.
            QTimer::singleShot(0, this, [this] {
                std::fputs("first paint\n", stderr);
                std::fflush(stderr);
                deleteLater();
            });
        }
        return false;
    }
};

}  // namespace

void MarkFirstPaint(QWidget& a_Window) {
    if (qEnvironmentVariableIsEmpty("PJCONFIG_FIRST_PAINT_MARK")) {
        return;
    }
    a_Window.installEventFilter(new TFirstPaintFilter(&a_Window));
}
