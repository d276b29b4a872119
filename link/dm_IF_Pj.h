#pragma once

#include <QObject>

// The direct link to a projector on the PC's serial port, for trying
// command bytes before they go into the device. For now only the module.
class Tmod_IF_Pj : public QObject {
    Q_OBJECT
  public:
    explicit Tmod_IF_Pj(QObject* a_Parent = nullptr) : QObject(a_Parent) {}
};
