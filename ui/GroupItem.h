#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// A group title over the rows of a two-column list: bold, across both
// columns, and not a row to select.
QTreeWidgetItem* NewGroupItem(QTreeWidget* a_View, const QString& a_Title);
