#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One serial port as the system reports it. Description and serial number
// (the adapter's name and its own number) are empty where unknown.
struct TComPortEntry {
    QString Name;
    QString Description;
    QString SerialNumber;
    bool operator==(const TComPortEntry&) const = default;
};
// Where the window reads the port list each time the operator opens it;
// tests put their own ports behind it.
using TComPortSource = std::function<QList<TComPortEntry>()>;

// The serial ports offered to the operator: the system's ports in the order
// given (not sorted), then the extra names, which let a simulated device or a
// port the system does not enumerate be chosen. The extra names are separated
// by ';' or ':' on Linux (':' as in PATH, ';' as on Windows), but on Windows
// only by ';', so that a name like "C:\..." stays whole. Blanks
// around a name are dropped, as are empty names and names already listed
// (compared without letter case on Windows, where "com3" is "COM3").
QStringList ComPortNames(const QStringList& a_SystemPorts, const QString& a_ExtraPorts);
// The same for entries; the extra names come without description. With
// a_Present, an extra name it says is not there now is left out, so that an
// extra port that goes away is treated as an adapter pulled.
QList<TComPortEntry> ComPortEntries(const QList<TComPortEntry>& a_SystemPorts,
                                    const QString& a_ExtraPorts,
                                    const std::function<bool(const QString&)>& a_Present = {});
// Whether the extra port a_Name is there now. On Linux: its device file (a
// name without a folder is in /dev/), so that a simulator's link pointing
// nowhere any more is gone. On Windows an extra name is one the system does
// not enumerate, so it cannot be checked and always counts as there.
bool ExtraComPortPresent(const QString& a_Name);

// The item's tooltip: description and serial number, one a line, each cut
// to a sensible length; empty when the system reports neither. Plain text.
QString ComPortToolTip(const TComPortEntry& a_Entry);
// The entries' names, in their order.
QStringList ComPortEntryNames(const QList<TComPortEntry>& a_Entries);

// ComPortNames over QSerialPortInfo::availablePorts() and the environment
// variable PJCONFIG_EXTRA_PORTS, the extra names that are there now.
QStringList SystemComPortNames();
QList<TComPortEntry> SystemComPorts();
