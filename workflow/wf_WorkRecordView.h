#pragma once

// The work record as the record window lists it: newest first, filtered by
// place and day. The entries stay as their lines until they come into
// sight, so that a year of them opens at once.

#include "WorkRecord.h"
#include "WorkRecordCsv.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QList>
#include <QStringList>

class TWorkRecordTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TWorkRecordTableModel(QObject* a_Parent = nullptr)
        : QAbstractTableModel(a_Parent), f_Columns(WorkRecordColumns()) {}

    void SetRecord(TWorkRecordIndex a_Record);
    void SetFilter(const TWorkRecordFilter& a_Filter);
    const TWorkRecordFilter& Filter() const { return f_Filter; }
    // The places of all entries, in the order they first appear.
    QStringList Places() const { return f_Record.Places(); }
    // What the filter lets through, oldest first (for the exports).
    QList<TWorkRecordEntry> ShownEntries() const;

    int rowCount(const QModelIndex& a_Parent = {}) const override;
    int columnCount(const QModelIndex& a_Parent = {}) const override;
    QVariant data(const QModelIndex& a_Index, int a_Role = Qt::DisplayRole) const override;
    QVariant headerData(int a_Section, Qt::Orientation a_Orientation,
                        int a_Role = Qt::DisplayRole) const override;

  private:
    void DoProcess_Refilter();

    TWorkRecordIndex f_Record;
    TWorkRecordFilter f_Filter;
    QList<qsizetype> f_Shown;  // indexes into f_Record, newest first
    QStringList f_Columns;
    // The values of the rows last in sight, by index into f_Record: a row is
    // asked for once per column and role.
    mutable QCache<qsizetype, QStringList> f_Values{512};
};
