#include "MenuBarKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStyle>

TMenuBarKeys::TMenuBarKeys(QMenuBar* a_MenuBar) : QObject(a_MenuBar), f_MenuBar(a_MenuBar) {
    qApp->installEventFilter(this);
}

TMenuBarKeys::~TMenuBarKeys() {
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

bool TMenuBarKeys::eventFilter(QObject* a_Watched, QEvent* a_Event) {
    const QEvent::Type type = a_Event->type();
    if (type == QEvent::MouseButtonPress) {
        f_AltAlone = false;
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return false;
    }
    // A key event goes to the focus widget and then to each parent that
    // ignores it: only in our window, never while a menu or another window
    // has the keyboard. A press counts at its first delivery; by its
    // release Qt's own Alt may have moved the focus to the menu bar.
    auto* target = qobject_cast<QWidget*>(a_Watched);
    QWidget* first = QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                            : QApplication::activeWindow();
    if (target == nullptr || target->window() != f_MenuBar->window() ||
        (type == QEvent::KeyPress && target != first) ||
        QApplication::activePopupWidget() != nullptr ||
        QApplication::activeModalWidget() != nullptr) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(a_Event);
    if (type == QEvent::KeyPress) {
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) {
            f_AltAlone = false;
            DoProcess_OpenMenuBar();
            return true;
        }
        // Pressed again while Qt's own keyboard mode is on, Alt leaves it.
        f_AltAlone = key->key() == Qt::Key_Alt && !key->isAutoRepeat() &&
                     f_MenuBar->activeAction() == nullptr;
        return false;
    }
    if (key->key() == Qt::Key_Alt && !key->isAutoRepeat()) {
        const bool alone = f_AltAlone;
        f_AltAlone = false;
        if (!alone) {
            return false;
        }
        QAction* taken = f_MenuBar->activeAction();
        if (taken == nullptr) {
            DoProcess_OpenMenuBar();
            return true;
        }
        // Qt took the Alt itself and lit the first menu's title; only the
        // Windows styles draw that so that anyone sees it. Elsewhere the
        // menu opens, as F10 opens it.
        if (!f_MenuBar->style()->name().startsWith(QLatin1String("windows"), Qt::CaseInsensitive)) {
            f_MenuBar->setActiveAction(taken);
            return true;
        }
    }
    return false;
}

void TMenuBarKeys::DoProcess_OpenMenuBar() {
    for (QAction* action : f_MenuBar->actions()) {
        if (action->isVisible() && action->isEnabled()) {
            // Opens that menu; the arrow keys go on to the others.
            f_MenuBar->setActiveAction(action);
            return;
        }
    }
}
