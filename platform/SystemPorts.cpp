#include "SystemPorts.h"

#include <QRegularExpression>
#include <QSerialPortInfo>

QStringList ComPortNames(const QStringList& a_SystemPorts, const QString& a_ExtraPorts) {
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    const QStringList extra = a_ExtraPorts.split(u';');
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
    static const QRegularExpression separators(QStringLiteral("[:;]"));
    const QStringList extra = a_ExtraPorts.split(separators);
#endif
    QStringList names;
    auto add = [&](const QString& a_Name) {
        if (!a_Name.isEmpty() && !names.contains(a_Name, cs)) {
            names << a_Name;
        }
    };
    for (const QString& name : a_SystemPorts) {
        add(name);
    }
    for (const QString& name : extra) {
        add(name.trimmed());
    }
    return names;
}

QStringList SystemComPortNames() {
    QStringList systemPorts;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& port : ports) {
        systemPorts << port.portName();
    }
    return ComPortNames(systemPorts, qEnvironmentVariable("PJCONFIG_EXTRA_PORTS"));
}
