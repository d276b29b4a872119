#include "wf_WorkRecordView.h"

#include "WorkRecordCsv.h"

void TWorkRecordTableModel::SetRecord(TWorkRecordIndex a_Record) {
    f_Record = std::move(a_Record);
    f_Values.clear();
    DoProcess_Refilter();
}

void TWorkRecordTableModel::SetFilter(const TWorkRecordFilter& a_Filter) {
    f_Filter = a_Filter;
    DoProcess_Refilter();
}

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
    for (qsizetype i = f_Shown.size() - 1; i >= 0; --i) {
        shown << f_Record.Entry(f_Shown[i]);
    }
    return shown;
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
    const qsizetype line = f_Shown[a_Index.row()];
    QStringList* values = f_Values.object(line);
    if (values == nullptr) {
        values = new QStringList(WorkRecordValues(f_Record.Entry(line)));
        f_Values.insert(line, values);
    }
    QString text = values->value(a_Index.column());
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
