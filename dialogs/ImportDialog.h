#pragma once

// The preview of an import: a tree of the folders and sessions that will be
// created, each with a tick (sessions that look like ones already in the
// catalogue — same protocol, host, port and user — are marked and unticked),
// every entry that was passed over with its reason, and the folder the import
// goes into (an existing one, or a new one by name). Nothing is written here:
// the caller adds what was chosen.

#include "catalog/Catalog.h"
#include "import/ImportedSession.h"

#include <QDialog>
#include <QSet>

class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvane {

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    ImportDialog(const catalog::Catalog& catalog, const QString& source, const import::ImportResult& result,
                 const QString& newFolderName, QWidget* parent = nullptr);

    // Indexes into the result's sessions, of those ticked.
    QList<int> chosenSessions() const;
    // The existing folder chosen, or empty for a new folder of newFolderName().
    QString targetFolderKey() const;
    QString newFolderName() const;

private:
    void updateButton();

    QComboBox* m_target = nullptr;
    QLineEdit* m_newFolder = nullptr;
    QTreeWidget* m_tree = nullptr;
    QList<QTreeWidgetItem*> m_sessionItems;
    QPushButton* m_importButton = nullptr;
    bool m_buttonUpdatePending = false;
};

} // namespace korvane
