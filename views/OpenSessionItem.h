#pragma once

// An entry of the open-sessions list: a session's child window and its server name.

#include <QPointer>
#include <QTreeWidgetItem>
#include <QWidget>

namespace korvane {

class OpenSessionItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    QPointer<QWidget> form;
    QString serverName;
};

} // namespace korvane
