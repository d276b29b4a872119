#pragma once

#include <functional>

class QWidget;

// Runs a_Then once a_Window has been painted for the first time (in the
// event-loop turn after the paint), for work the first sight of the window
// does not need.
void AfterFirstPaint(QWidget& a_Window, std::function<void()> a_Then);

// For the start-up benchmark: with PJCONFIG_FIRST_PAINT_MARK set, a line
// "first paint" goes to standard error once a_Window has been painted for
// the first time, so that a process started from outside can be timed to
// the moment the operator sees the window. Without it nothing is installed.
void MarkFirstPaint(QWidget& a_Window);
