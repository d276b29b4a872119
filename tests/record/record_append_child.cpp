// Appends entries to the work record in a_Folder until killed, each with a
// large place text so that a kill often lands inside a write.
#include "WorkRecord.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::arguments().value(1);
    TWorkRecordEntry entry;
    entry.Time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    entry.Operation = TWorkOperation::Write;
    entry.Outcome = kWorkOutcomeDone;
    for (int i = 0;; ++i) {
        entry.Place = QStringLiteral("%1 ").arg(i) + QString(200000, u'部');
        const QString failure = AppendWorkRecord(folder, entry);
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", failure.toLocal8Bit().constData());
            return 1;
        }
    }
}
