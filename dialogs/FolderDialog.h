#pragma once

// The folder dialog: creates a folder in the open session file or renames one.
// Modeless; it frees itself when closed. At most one is open at a time: a new
// one closes the one before it, and current() names the open one.

#include "catalog/FolderRecord.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace korvane {

class DialogHost;

class FolderDialog : public QDialog {
    Q_OBJECT
public:
    // Closes the folder dialog that is still open and becomes the open one.
    explicit FolderDialog(DialogHost& host);
    ~FolderDialog() override;

    // The open folder dialog, or nullptr.
    static FolderDialog* current();

    // Key of the folder being edited; empty for a new folder until OK makes one.
    QString folderKey() const { return m_folderKey; }
    void setFolderKey(const QString& value) { m_folderKey = value; }
    // The stored text of the record OK saved last (or the record set).
    QString savedJson() const { return m_savedJson; }
    // The folder to change; it fills the dialog.
    void setRecord(const catalog::FolderRecord& record);
    // The folder a new folder goes into (empty: the top level).
    void setParentKey(const QString& key) { m_record.parentKey = key; }

private Q_SLOTS:
    void saveFolder();
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DialogHost& m_host;
    QString m_folderKey;
    QString m_savedJson;
    // Carried unchanged from the loaded record to the written one.
    catalog::FolderRecord m_record;

    QLineEdit* m_nameEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace korvane
