#pragma once

// The work record as the record window lists it: newest first, filtered by
// place and day. Only the rows in sight are turned into text, so that a
// year of entries opens at once.

#include "WorkRecord.h"
#include "WorkRecordCsv.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class TWorkRecordTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TWorkRecordTableModel(QObject* a_Parent = nullptr)
        : QAbstractTableModel(a_Parent), f_Columns(WorkRecordColumns()) {}

    // a_Entries oldest first, as the record reads.
    void SetEntries(QList<TWorkRecordEntry> a_Entries);
    void SetFilter(const TWorkRecordFilter& a_Filter);
    // The places of all entries, in the order they first appear.
    QStringList Places() const;
    // What the filter lets through, oldest first (for the exports).
    QList<TWorkRecordEntry> ShownEntries() const;
    const TWorkRecordEntry& EntryAt(int a_Row) const;

    int rowCount(const QModelIndex& a_Parent = {}) const override;
    int columnCount(const QModelIndex& a_Parent = {}) const override;
    QVariant data(const QModelIndex& a_Index, int a_Role = Qt::DisplayRole) const override;
    QVariant headerData(int a_Section, Qt::Orientation a_Orientation,
                        int a_Role = Qt::DisplayRole) const override;

  private:
    void DoProcess_Refilter();

    QList<TWorkRecordEntry> f_Entries;
    TWorkRecordFilter f_Filter;
    QList<int> f_Shown;  // indexes into f_Entries, newest first
    QStringList f_Columns;
};
