#pragma once

// What the benchmarks print for the lead's table: the machine's load first,
// then each figure against its floor on a line of its own.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

// The load average over 1, 5 and 15 minutes: figures of a busy machine are
// dearer than those of an idle one.
inline QByteArray BenchLoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return "unknown";
    }
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? fields[0] + ' ' + fields[1] + ' ' + fields[2] : "unknown";
}

// The resident memory of a process ("self" or a process id), in KiB; -1
// when it cannot be read.
inline long BenchRssKiB(const QString& a_Process) {
    QFile status(QStringLiteral("/proc/%1/status").arg(a_Process));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

inline void PrintBenchLoad() {
    std::printf("load average: %s\n", BenchLoadAverage().constData());
}

// "floor: probe 10.04 s against 10.00 s of waits = 1.004 x"
inline void PrintFloor(const char* a_What, double a_Figure, double a_Floor, const char* a_Unit,
                       const char* a_FloorText) {
    std::printf("floor: %s %.2f %s against %.2f %s = %.3f x\n", a_What, a_Figure, a_Unit, a_Floor,
                a_FloorText, a_Figure / a_Floor);
}
