#pragma once

#include <QtGlobal>

// Bringing a window of ours to the front when a second copy of the program
// asks for it. Windows lets only the process that has the foreground hand
// it on, so the second copy (just started by the user, so in the
// foreground) allows it before it asks; the first then takes it. Elsewhere
// the window system needs neither, and both do nothing.

// Called by the second copy before it asks the first to come up.
void AllowOthersToTakeForeground();
// Puts the native window a_WindowId (QWidget::winId()) in front of all
// others and restores it when minimised.
void TakeForeground(quintptr a_WindowId);
