/*
 * Builds the list of serial ports offered to the operator and the texts shown for them.
 * SystemComPorts gathers what Qt reports and passes it with the extra names from the environment
 * to ComPortEntries, which merges both into one list without duplicates. The functions that return
 * names convert to and from entries around that same merge, so the rules for order and duplicates
 * stand in one place.
 */
#include "SystemPorts.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace {

// A driver may report anything; a tooltip is no place for a page of it.
constexpr qsizetype kMaxToolTipPart = 120;

QString Cut(const QString& a_Text) {
    // Runs of whitespace, line breaks included, become one blank before the length is measured, so
    // each part stays on its own tooltip line. A longer text ends up as 120 characters and the
    // ellipsis.
    const QString text = a_Text.simplified();
    return text.size() > kMaxToolTipPart ? text.left(kMaxToolTipPart) + QStringLiteral("…") : text;
}

}  // namespace

QList<TComPortEntry> ComPortEntries(const QList<TComPortEntry>& a_SystemPorts,
                                    const QString& a_ExtraPorts,
                                    const std::function<bool(const QString&)>& a_Present) {
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    const QStringList extra = a_ExtraPorts.split(u';');
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
    // Static, so that the pattern is compiled once and not at each call.
    static const QRegularExpression separators(QStringLiteral("[:;]"));
    const QStringList extra = a_ExtraPorts.split(separators);
#endif
    QList<TComPortEntry> entries;
    auto add = [&](const TComPortEntry& a_Entry) {
        if (a_Entry.Name.isEmpty()) {
            return;
        }
        for (const TComPortEntry& entry : entries) {
            // The first entry wins. System ports are added before the extra names, so a port named
            // in both keeps its description and serial number.
            if (entry.Name.compare(a_Entry.Name, cs) == 0) {
                return;
            }
        }
        entries << a_Entry;
    };
    for (const TComPortEntry& entry : a_SystemPorts) {
        add(entry);
    }
    for (const QString& name : extra) {
        const QString trimmed = name.trimmed();
        // An empty a_Present means no check, and each name that is not blank goes on to add.
        if (!trimmed.isEmpty() && (!a_Present || a_Present(trimmed))) {
            add({trimmed, {}, {}});
        }
    }
    return entries;
}

bool ExtraComPortPresent(const QString& a_Name) {
#ifdef Q_OS_WIN
    Q_UNUSED(a_Name)
    return true;
#else
    // exists() follows links: a dangling one is no port.
    return QFileInfo::exists(a_Name.contains(u'/') ? a_Name : QStringLiteral("/dev/") + a_Name);
#endif
}

QStringList ComPortNames(const QStringList& a_SystemPorts, const QString& a_ExtraPorts) {
    QList<TComPortEntry> system;
    for (const QString& name : a_SystemPorts) {
        system << TComPortEntry{name, {}, {}};
    }
    // No presence check is passed here, so extra names are listed even when their device is gone.
    return ComPortEntryNames(ComPortEntries(system, a_ExtraPorts));
}

QStringList ComPortEntryNames(const QList<TComPortEntry>& a_Entries) {
    QStringList names;
    for (const TComPortEntry& entry : a_Entries) {
        names << entry.Name;
    }
    return names;
}

QString ComPortToolTip(const TComPortEntry& a_Entry) {
    QStringList lines;
    if (!a_Entry.Description.trimmed().isEmpty()) {
        lines << Cut(a_Entry.Description);
    }
    if (!a_Entry.SerialNumber.trimmed().isEmpty()) {
        lines << QStringLiteral("シリアル番号：") + Cut(a_Entry.SerialNumber);
    }
    // With neither part known the list is empty and so is the tooltip.
    return lines.join(u'\n');
}

QList<TComPortEntry> SystemComPorts() {
    QList<TComPortEntry> system;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& port : ports) {
        system << TComPortEntry{port.portName(), port.description(), port.serialNumber()};
    }
    return ComPortEntries(system, qEnvironmentVariable("PJCONFIG_EXTRA_PORTS"),
                          ExtraComPortPresent);
}

QStringList SystemComPortNames() {
    return ComPortEntryNames(SystemComPorts());
}
