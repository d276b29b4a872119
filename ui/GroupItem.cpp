/*
 * Makes a heading row that the view owns.
 */
#include "GroupItem.h"

#include <QTreeWidget>

QTreeWidgetItem* NewGroupItem(QTreeWidget* a_View, const QString& a_Title) {
    auto* group = new QTreeWidgetItem(a_View, {a_Title});
    group->setFlags(Qt::ItemIsEnabled);
    QFont bold = group->font(0);
    bold.setBold(true);
    group->setFont(0, bold);
    // Takes effect only once the item is in a view.
    group->setFirstColumnSpanned(true);
    return group;
}
