#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtTest>

// Whole-file helpers for tests that look at the exact bytes on disk.
inline QByteArray ReadAll(const QString& a_Path) {
    QFile file(a_Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& a_Path, const QByteArray& a_Bytes) {
    QFile file(a_Path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(a_Bytes), a_Bytes.size());
}

// Sets a file's modification time far into the past, so that WasWritten can
// tell whether anything replaced or rewrote it since.
inline const QDateTime kAgedFileTime(QDate(2001, 2, 3), QTime(4, 5, 6));

inline void AgeFile(const QString& a_Path) {
    QFile file(a_Path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(kAgedFileTime, QFileDevice::FileModificationTime));
}

inline bool WasWritten(const QString& a_Path) {
    return QFileInfo(a_Path).lastModified() != kAgedFileTime;
}
