#include "PjApplication.h"

bool TPjApplication::notify(QObject* a_Receiver, QEvent* a_Event) {
    try {
        return QApplication::notify(a_Receiver, a_Event);
    } catch (...) {
        return false;
    }
}
