/*
 * Paints a round lamp from one flag; changing the flag schedules the repaint that shows it.
 */
#include "StatusLamp.h"

#include <QPainter>

TStatusLamp::TStatusLamp(const QColor& a_LitColor, QWidget* a_Parent)
    : QWidget(a_Parent), f_LitColor(a_LitColor) {
    setFixedSize(sizeHint());
}

void TStatusLamp::SetLit(bool a_Lit) {
    if (f_Lit != a_Lit) {
        f_Lit = a_Lit;
        update();
    }
}

void TStatusLamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(f_Lit ? f_LitColor : QColor(0x40, 0x40, 0x40));
    // Inset by one pixel, 16x16 becomes 14x14, which keeps the outline unclipped.
    painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
}
