#include "wf_WorkRecordView.h"

#include "WorkRecordCsv.h"

void TWorkRecordTableModel::SetEntries(QList<TWorkRecordEntry> a_Entries) {
    f_Entries = std::move(a_Entries);
    DoProcess_Refilter();
}

void TWorkRecordTableModel::SetFilter(const TWorkRecordFilter& a_Filter) {
    f_Filter = a_Filter;
    DoProcess_Refilter();
}

void TWorkRecordTableModel::DoProcess_Refilter() {
    beginResetModel();
    f_Shown.clear();
    for (qsizetype i = f_Entries.size() - 1; i >= 0; --i) {
        if (f_Filter.Accepts(f_Entries[i])) {
            f_Shown << static_cast<int>(i);
        }
    }
    endResetModel();
}

QStringList TWorkRecordTableModel::Places() const {
    QStringList places;
    for (const TWorkRecordEntry& entry : f_Entries) {
        if (!places.contains(entry.Place)) {
            places << entry.Place;
        }
    }
    return places;
}

QList<TWorkRecordEntry> TWorkRecordTableModel::ShownEntries() const {
    QList<TWorkRecordEntry> shown;
    shown.reserve(f_Shown.size());
    for (qsizetype i = f_Shown.size() - 1; i >= 0; --i) {
        shown << f_Entries[f_Shown[i]];
    }
    return shown;
}

const TWorkRecordEntry& TWorkRecordTableModel::EntryAt(int a_Row) const {
    return f_Entries[f_Shown[a_Row]];
}

int TWorkRecordTableModel::rowCount(const QModelIndex& a_Parent) const {
    return a_Parent.isValid() ? 0 : static_cast<int>(f_Shown.size());
}

int TWorkRecordTableModel::columnCount(const QModelIndex& a_Parent) const {
    return a_Parent.isValid() ? 0 : static_cast<int>(f_Columns.size());
}

QVariant TWorkRecordTableModel::data(const QModelIndex& a_Index, int a_Role) const {
    if (!a_Index.isValid() || a_Index.row() >= f_Shown.size()) {
        return {};
    }
    if (a_Role != Qt::DisplayRole && a_Role != Qt::ToolTipRole) {
        return {};
    }
    QString text = WorkRecordValues(EntryAt(a_Index.row())).value(a_Index.column());
    // One line in the list; the whole message in the tooltip.
    if (a_Role == Qt::DisplayRole) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    }
    return text;
}

QVariant TWorkRecordTableModel::headerData(int a_Section, Qt::Orientation a_Orientation,
                                           int a_Role) const {
    if (a_Orientation != Qt::Horizontal || a_Role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(a_Section, a_Orientation, a_Role);
    }
    return f_Columns.value(a_Section);
}
