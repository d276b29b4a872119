#pragma once

#include <QString>
#include <QStringList>

// The serial ports offered to the operator: the system's ports in the order
// given (not sorted), then the extra names, which let a simulated device or a
// port the system does not enumerate be chosen. The extra names are separated
// by ';' or ':' on Linux (':' as in PATH, ';' as on Windows), but on Windows
// only by ';', so that a name like "C:\..." stays whole. Blanks
// around a name are dropped, as are empty names and names already listed
// (compared without letter case on Windows, where "com3" is "COM3").
QStringList ComPortNames(const QStringList& a_SystemPorts, const QString& a_ExtraPorts);

// ComPortNames over QSerialPortInfo::availablePorts() and the environment
// variable PJCONFIG_EXTRA_PORTS.
QStringList SystemComPortNames();
