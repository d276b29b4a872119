/*
 * Feeds the record list and tells when its files change. The table model maps each visible row
 * through f_Shown to an index in the record, and reads an entry only when its values are asked
 * for, keeping recent ones in a cache. A new record or filter rebuilds the mapping in a model
 * reset, while appended entries are inserted on top so that existing rows survive. The watch is
 * separate: it never touches the model and only emits Changed once the file notifications have
 * settled.
 */
#include "wf_WorkRecordView.h"

#include "WorkRecordCsv.h"

namespace {
// An append is one write, a replaced file a rename and a write: what comes
// within this time is looked at once.
constexpr int kSettleMSec = 50;
}  // namespace

TWorkOutcomeKind WorkOutcomeKind(const TWorkRecordEntry& a_Entry) {
    if (a_Entry.IsDone()) {
        return TWorkOutcomeKind::Done;
    }
    // Only the first line of the outcome is searched, so a failure message that mentions an
    // interruption further down still counts as Failed.
    if (a_Entry.IsCancelled() || a_Entry.Outcome.section(QStringLiteral("\r\n"), 0, 0)
                                     .contains(QStringLiteral("中断しました"))) {
        return TWorkOutcomeKind::Interrupted;
    }
    return TWorkOutcomeKind::Failed;
}

void TWorkRecordTableModel::SetRecord(TWorkRecordIndex a_Record) {
    f_Record = std::move(a_Record);
    // The cache is keyed by index into the record, so values of the old record would otherwise
    // turn up under the new one's entries.
    f_Values.clear();
    DoProcess_Refilter();
}

TWorkRecordChange TWorkRecordTableModel::Follow(const QString& a_Folder) {
    // Taken before the record grows: the new entries are those from this index on. With 10 entries
    // before and 13 after, the loop below visits 12, 11 and 10, newest first.
    const qsizetype before = f_Record.size();
    const TWorkRecordChange change = f_Record.Follow(a_Folder);
    if (change == TWorkRecordChange::Reindexed) {
        // After a reindex an index may stand for another entry, so both cache and mapping are
        // rebuilt. An append leaves the old indexes as they were, and the cached values stay
        // usable.
        f_Values.clear();
        DoProcess_Refilter();
    } else if (change == TWorkRecordChange::Appended) {
        QList<qsizetype> added;
        for (qsizetype i = f_Record.size() - 1; i >= before; --i) {
            if (f_Filter.Accepts(f_Record.Place(i), f_Record.Day(i))) {
                added << i;
            }
        }
        // With nothing let through there must be no insert at all: the row range would run from 0
        // to -1, which Qt does not accept.
        if (!added.isEmpty()) {
            // The last row is inclusive, so two new entries are rows 0 to 1. f_Shown may change
            // only between the begin and end calls.
            beginInsertRows({}, 0, static_cast<int>(added.size()) - 1);
            f_Shown = added + f_Shown;
            endInsertRows();
        }
    }
    return change;
}

void TWorkRecordTableModel::SetFilter(const TWorkRecordFilter& a_Filter) {
    f_Filter = a_Filter;
    DoProcess_Refilter();
}

// The value cache is left alone, since its keys are record indexes and not row numbers. The reset
// makes attached views drop their selection.
void TWorkRecordTableModel::DoProcess_Refilter() {
    beginResetModel();
    f_Shown.clear();
    for (qsizetype i = f_Record.size() - 1; i >= 0; --i) {
        if (f_Filter.Accepts(f_Record.Place(i), f_Record.Day(i))) {
            f_Shown << i;
        }
    }
    endResetModel();
}

QList<TWorkRecordEntry> TWorkRecordTableModel::ShownEntries() const {
    QList<TWorkRecordEntry> shown;
    shown.reserve(f_Shown.size());
    // Walking the newest-first mapping backwards yields the oldest entry first.
    for (qsizetype i = f_Shown.size() - 1; i >= 0; --i) {
        shown << f_Record.Entry(f_Shown[i]);
    }
    return shown;
}

// The cache owns the returned list and may delete it when a later insert needs room, so use the
// reference up before asking for another row. The row is not checked here; the callers do that.
const QStringList& TWorkRecordTableModel::Values(int a_Row) const {
    const qsizetype line = f_Shown[a_Row];
    QStringList* values = f_Values.object(line);
    if (values == nullptr) {
        const TWorkRecordEntry entry = f_Record.Entry(line);
        values = new QStringList(WorkRecordValues(entry));
        // The outcome's kind rides along after the columns.
        *values << QString::number(static_cast<int>(WorkOutcomeKind(entry)));
        f_Values.insert(line, values);
    }
    return *values;
}

QString TWorkRecordTableModel::DetailText(int a_Row) const {
    if (a_Row < 0 || a_Row >= f_Shown.size()) {
        return {};
    }
    const QStringList& values = Values(a_Row);
    QStringList head;
    for (const int column : {0, 1, 5, 4, 6}) {
        // Empty values are skipped so that no doubled separator appears in the first line.
        if (!values[column].isEmpty()) {
            head << values[column];
        }
    }
    QString text =
        head.join(QStringLiteral("　")) + u'\n' + f_Columns[kOutcomeColumn] + QStringLiteral(": ") +
        QString(values[kOutcomeColumn]).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // An empty column 18 leaves out the whole comparison line. Otherwise column 19 stands in
    // brackets after it, followed by column 20 if that has a text.
    if (!values[18].isEmpty()) {
        text += u'\n' + f_Columns[18] + QStringLiteral(": ") + values[18] + QStringLiteral("（") +
                values[19] +
                (values[20].isEmpty() ? QString() : QStringLiteral("　") + values[20]) +
                QStringLiteral("）");
    }
    return text;
}

int TWorkRecordTableModel::rowCount(const QModelIndex& a_Parent) const {
    // A table has no children, so a valid parent reports no rows; columnCount does the same.
    return a_Parent.isValid() ? 0 : static_cast<int>(f_Shown.size());
}

int TWorkRecordTableModel::columnCount(const QModelIndex& a_Parent) const {
    return a_Parent.isValid() ? 0 : static_cast<int>(f_Columns.size());
}

QVariant TWorkRecordTableModel::data(const QModelIndex& a_Index, int a_Role) const {
    if (!a_Index.isValid() || a_Index.row() >= f_Shown.size()) {
        return {};
    }
    // Other roles are turned away before Values() is called, so that a view asking for fonts or
    // colours does not cause an entry to be read.
    if (a_Role != Qt::DisplayRole && a_Role != Qt::ToolTipRole && a_Role != kOutcomeKindRole) {
        return {};
    }
    const QStringList& values = Values(a_Index.row());
    if (a_Role == kOutcomeKindRole) {
        return values.last().toInt();
    }
    // This is a copy; the replace below leaves the cached value with its line breaks for the
    // tooltip.
    QString text = values.value(a_Index.column());
    // One line in the list; the whole message in the tooltip.
    if (a_Role == Qt::DisplayRole) {
        return text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    }
    // The outcome column already shows this text, and appending the outcome would repeat it.
    if (a_Index.column() == kOutcomeColumn) {
        return text;
    }
    // Wherever the pointer rests on the row, how it ended.
    const QString outcome =
        f_Columns[kOutcomeColumn] + QStringLiteral(": ") + values[kOutcomeColumn];
    return text.isEmpty() ? outcome : text + QStringLiteral("\r\n") + outcome;
}

QVariant TWorkRecordTableModel::headerData(int a_Section, Qt::Orientation a_Orientation,
                                           int a_Role) const {
    if (a_Orientation != Qt::Horizontal || a_Role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(a_Section, a_Orientation, a_Role);
    }
    return f_Columns.value(a_Section);
}

// Each notification restarts the single-shot timer, so a burst ends in one Changed: events at 0,
// 30 and 60 ms give one signal at about 110 ms.
TWorkRecordWatch::TWorkRecordWatch(QObject* a_Parent) : QObject(a_Parent) {
    f_Settle.setSingleShot(true);
    f_Settle.setInterval(kSettleMSec);
    const auto changed = [this] {
        // Re-armed at once and not after the delay, so that a replaced file is watched again as
        // early as possible.
        DoProcess_Arm();
        f_Settle.start();
    };
    connect(&f_Watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(&f_Watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&f_Settle, &QTimer::timeout, this, &TWorkRecordWatch::Changed);
}

void TWorkRecordWatch::Watch(const QString& a_Folder) {
    // Qt prints a warning when it is handed an empty path list, hence the checks before adding and
    // removing.
    if (!f_Watcher.directories().isEmpty()) {
        f_Watcher.removePaths(f_Watcher.directories());
    }
    f_Folder = a_Folder;
    if (!f_Folder.isEmpty()) {
        // The folder watch reports files that are made, removed or renamed; an append to an
        // existing file is reported by the file watches set in DoProcess_Arm.
        f_Watcher.addPath(f_Folder);
    }
    DoProcess_Arm();
}

void TWorkRecordWatch::DoProcess_Arm() {
    // Every year's file afresh: one replaced (a rename over it) or made
    // again is another file under the same name, which the old watch does
    // not see.
    if (!f_Watcher.files().isEmpty()) {
        f_Watcher.removePaths(f_Watcher.files());
    }
    if (f_Folder.isEmpty()) {
        return;
    }
    QStringList files;
    for (const int year : WorkRecordYears(f_Folder)) {
        files << WorkRecordFilePath(f_Folder, year);
    }
    if (!files.isEmpty()) {
        f_Watcher.addPaths(files);
    }
}
