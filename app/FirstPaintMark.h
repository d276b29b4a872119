#pragma once

class QWidget;

// For the start-up benchmark: with PJCONFIG_FIRST_PAINT_MARK set, a line
// "first paint" goes to standard error once a_Window has been painted for
// the first time, so that a process started from outside can be timed to
// the moment the operator sees the window. Without it nothing is installed.
void MarkFirstPaint(QWidget& a_Window);
