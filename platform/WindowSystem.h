#pragma once

// Whether the program can show a window at all. On Linux and the other
// Unix systems that needs a display named in DISPLAY or WAYLAND_DISPLAY, or
// a platform chosen in QT_QPA_PLATFORM (offscreen, for tests); without any,
// creating the application object would end the process with an abort.
// On Windows and macOS always true.
bool HasWindowSystem();

// Before a QGuiApplication made only to draw off the screen (the PDF report of
// the command line): on Linux the offscreen platform, so that no display is
// needed; elsewhere the system's own, which shows nothing unless asked.
void UseOffscreenGui();
