#pragma once

// The screenshot helpers run until the screenshot tool ends them with a
// signal; they leave the event loop then, so their temporary folders go.

#include <QApplication>
#include <QTimer>

#include <csignal>

inline volatile std::sig_atomic_t g_ShotStop = 0;

inline void OnShotSignal(int) {
    g_ShotStop = 1;
}

// Call once a_App exists.
inline void QuitOnSignal(QApplication& a_App) {
    std::signal(SIGTERM, OnShotSignal);
    std::signal(SIGINT, OnShotSignal);
    auto* check = new QTimer(&a_App);
    QObject::connect(check, &QTimer::timeout, &a_App, [] {
        if (g_ShotStop != 0) {
            QApplication::exit(0);
        }
    });
    check->start(100);
}
