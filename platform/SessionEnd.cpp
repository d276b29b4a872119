#include "SessionEnd.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>

#include <windows.h>

// Qt's own handling of the message (aboutToQuit, then quit) comes after this
// filter and is left to run: the filter never takes a message.
class TSessionEnd::TFilter : public QAbstractNativeEventFilter {
  public:
    explicit TFilter(TSessionEnd& a_Owner) : f_Owner(a_Owner) {}

    bool nativeEventFilter(const QByteArray& a_EventType, void* a_Message,
                           qintptr* /*a_Result*/) override {
        if (f_Ended || a_EventType != "windows_generic_MSG") {
            return false;
        }
        const MSG* message = static_cast<const MSG*>(a_Message);
        // Sent to every top-level window; wParam FALSE: the end was called off.
        if (message->message == WM_ENDSESSION && message->wParam != FALSE) {
            f_Ended = true;
            emit f_Owner.EndRequested();
        }
        return false;
    }

  private:
    TSessionEnd& f_Owner;
    bool f_Ended = false;
};

TSessionEnd::TSessionEnd(QObject* a_Parent) : QObject(a_Parent) {}

TSessionEnd::~TSessionEnd() {
    if (f_Filter && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(f_Filter.get());
    }
}

bool TSessionEnd::Install() {
    if (!f_Filter && QCoreApplication::instance() != nullptr) {
        f_Filter = std::make_unique<TFilter>(*this);
        QCoreApplication::instance()->installNativeEventFilter(f_Filter.get());
    }
    return f_Filter != nullptr;
}

#else
class TSessionEnd::TFilter {};

TSessionEnd::TSessionEnd(QObject* a_Parent) : QObject(a_Parent) {}

TSessionEnd::~TSessionEnd() = default;

bool TSessionEnd::Install() {
    return false;
}
#endif
