#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {
// The screen a window is on, else the primary one; none without a display.
const QScreen* ScreenOf(const QWidget* a_Window) {
    const QScreen* screen = a_Window->screen();
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}
}  // namespace

void CentreOnScreen(QWidget* a_Window) {
    const QWidget* owner =
        a_Window->parentWidget() != nullptr ? a_Window->parentWidget()->window() : a_Window;
    const QScreen* screen = ScreenOf(owner);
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

namespace {

// The parts of a_Area left free around a_Taken: right, below, left, above.
std::array<QRect, 4> FreeAround(const QRect& a_Area, const QRect& a_Taken) {
    return {
        QRect(QPoint(a_Taken.right() + 1, a_Area.top()), a_Area.bottomRight()),
        QRect(QPoint(a_Area.left(), a_Taken.bottom() + 1), a_Area.bottomRight()),
        QRect(a_Area.topLeft(), QPoint(a_Taken.left() - 1, a_Area.bottom())),
        QRect(a_Area.topLeft(), QPoint(a_Area.right(), a_Taken.top() - 1)),
    };
}

}  // namespace

void PlaceBeside(QWidget* a_Window, const QWidget* a_Other, const QRect& a_Keep, QSize a_MinSize) {
    const QScreen* screen = ScreenOf(a_Other);
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    if (!a_Window->testAttribute(Qt::WA_WState_Created)) {
        a_Window->winId();
    }
    // Sizes with the frame: what the window manager adds stays outside.
    const QSize frame = a_Window->frameGeometry().size() - a_Window->size();
    const QSize wanted = a_Window->size() + frame;
    const QSize least = a_MinSize + frame;
    const QRect other = a_Other->frameGeometry();
    for (const QRect& taken : {other, a_Keep.intersected(other)}) {
        for (const QRect& free : FreeAround(area, taken)) {
            if (free.width() < least.width() || free.height() < least.height()) {
                continue;
            }
            const QSize size = wanted.boundedTo(free.size());
            // Next to a_Other where the free part allows, not in a corner.
            QPoint topLeft(std::clamp(other.left(), free.left(), free.right() + 1 - size.width()),
                           std::clamp(other.top(), free.top(), free.bottom() + 1 - size.height()));
            a_Window->resize(size - frame);
            a_Window->move(topLeft);
            return;
        }
    }
    // No room: at the bottom of the screen, a_Keep's top in sight above it.
    const QSize size = wanted.boundedTo(area.size()).expandedTo(least).boundedTo(area.size());
    a_Window->resize(size - frame);
    a_Window->move(std::clamp(other.left(), area.left(), area.right() + 1 - size.width()),
                   area.bottom() + 1 - size.height());
}
