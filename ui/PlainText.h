#pragma once

#include <QString>

// A tooltip that shows a_Text as it is. Qt takes a tooltip that looks like
// markup for rich text, so a setting's name such as "<b>x</b>" would be drawn
// bold, or vanish; such a text goes as escaped HTML instead.
QString PlainToolTip(const QString& a_Text);
