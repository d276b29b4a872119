#pragma once

// The work record as the record window lists it: newest first, filtered by
// place and day, following the files while it is open. The entries stay as
// their lines until they come into sight, so that a year of them opens at
// once.

#include "WorkRecord.h"
#include "WorkRecordCsv.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QFileSystemWatcher>
#include <QList>
#include <QStringList>
#include <QTimer>

// How an entry ended, as the list marks it.
enum class TWorkOutcomeKind {
    Done,
    Failed,
    Interrupted,  // cancelled, or stopped part way ("中断しました")
};
TWorkOutcomeKind WorkOutcomeKind(const TWorkRecordEntry& a_Entry);

class TWorkRecordTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // The row's TWorkOutcomeKind, as an int.
    static constexpr int kOutcomeKindRole = Qt::UserRole + 1;
    // The column of the outcome, and of the time.
    static constexpr int kOutcomeColumn = 17;
    static constexpr int kTimeColumn = 0;

    explicit TWorkRecordTableModel(QObject* a_Parent = nullptr)
        : QAbstractTableModel(a_Parent), f_Columns(WorkRecordColumns()) {}

    void SetRecord(TWorkRecordIndex a_Record);
    // Brings the record up to its files in a_Folder (TWorkRecordIndex::
    // Follow): new entries the filter lets through come in at the top as
    // rows of their own, so that the rows in sight and the one chosen stay.
    TWorkRecordChange Follow(const QString& a_Folder);
    const QStringList& Warnings() const { return f_Record.Warnings; }
    void SetFilter(const TWorkRecordFilter& a_Filter);
    const TWorkRecordFilter& Filter() const { return f_Filter; }
    // The places of all entries, in the order they first appear.
    QStringList Places() const { return f_Record.Places(); }
    // What the filter lets through, oldest first (for the exports).
    QList<TWorkRecordEntry> ShownEntries() const;
    // The entry of a row, whole: when, where, what, how it ended (the
    // message whole) and what it was compared with.
    QString DetailText(int a_Row) const;

    int rowCount(const QModelIndex& a_Parent = {}) const override;
    int columnCount(const QModelIndex& a_Parent = {}) const override;
    // Display: one line per cell. Tooltip: the cell's value whole and the
    // row's outcome whole, as plain text.
    QVariant data(const QModelIndex& a_Index, int a_Role = Qt::DisplayRole) const override;
    QVariant headerData(int a_Section, Qt::Orientation a_Orientation,
                        int a_Role = Qt::DisplayRole) const override;

  private:
    void DoProcess_Refilter();
    const QStringList& Values(int a_Row) const;

    TWorkRecordIndex f_Record;
    TWorkRecordFilter f_Filter;
    QList<qsizetype> f_Shown;  // indexes into f_Record, newest first
    QStringList f_Columns;
    // The values of the rows last in sight, by index into f_Record: a row is
    // asked for once per column and role.
    mutable QCache<qsizetype, QStringList> f_Values{512};
};

// Tells when the record's files in a folder change: an entry appended (by
// this program, pjconfig-cli or another window), a year's file made,
// replaced or removed. Changes that come together are told once.
class TWorkRecordWatch : public QObject {
    Q_OBJECT
  public:
    explicit TWorkRecordWatch(QObject* a_Parent = nullptr);
    void Watch(const QString& a_Folder);

  signals:
    void Changed();

  private:
    void DoProcess_Arm();

    QString f_Folder;
    QFileSystemWatcher f_Watcher;
    QTimer f_Settle;
};
