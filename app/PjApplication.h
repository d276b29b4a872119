#pragma once

#include <QApplication>

// The application object: an error that reaches the event loop from a
// handler is dropped here, silently, so that it never crosses into Qt.
class TPjApplication : public QApplication {
    Q_OBJECT
  public:
    TPjApplication(int& a_Argc, char** a_Argv) : QApplication(a_Argc, a_Argv) {}
    bool notify(QObject* a_Receiver, QEvent* a_Event) override;
};
