#pragma once

// Whether the program can show a window at all. On Linux and the other
// Unix systems that needs a display named in DISPLAY or WAYLAND_DISPLAY, or
// a platform chosen in QT_QPA_PLATFORM (offscreen, for tests); without any,
// creating the application object would end the process with an abort.
// On Windows and macOS always true.
bool HasWindowSystem();
