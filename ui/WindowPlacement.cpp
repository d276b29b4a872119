#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

void CentreOnScreen(QWidget* a_Window) {
    const QWidget* owner =
        a_Window->parentWidget() != nullptr ? a_Window->parentWidget()->window() : a_Window;
    const QScreen* screen = owner->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // The size the window is shown with: a window never resized takes its
    // layout's size on showing, as Qt would do after this.
    if (!a_Window->testAttribute(Qt::WA_Resized)) {
        a_Window->adjustSize();
    }
    // The frame's size is known once the window exists (with some window
    // managers only after it was first shown; the window alone is centred
    // then).
    if (!a_Window->testAttribute(Qt::WA_WState_Created)) {
        a_Window->winId();
    }
    const QSize frame = a_Window->frameGeometry().size();
    QPoint topLeft = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frame, area).topLeft();
    topLeft.setX(std::max(topLeft.x(), area.left()));
    topLeft.setY(std::max(topLeft.y(), area.top()));
    a_Window->move(topLeft);
}

void FitFirstColumn(QAbstractItemView* a_View, int a_MinWidth) {
    // A little room after the longest label, so it does not run into the
    // value beside it.
    const int gap = a_View->fontMetrics().averageCharWidth();
    if (auto* tree = qobject_cast<QTreeView*>(a_View)) {
        tree->resizeColumnToContents(0);
        tree->setColumnWidth(0, std::max(a_MinWidth, tree->columnWidth(0) + gap));
    } else if (auto* table = qobject_cast<QTableView*>(a_View)) {
        table->resizeColumnToContents(0);
        table->setColumnWidth(0, std::max(a_MinWidth, table->columnWidth(0) + gap));
    }
}
