#pragma once

// The folder dialog: creates a folder in the open session file or renames one.
// Modeless; it frees itself when closed. At most one is open at a time: a new
// one closes the one before it, and Current() names the open one.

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
    static FolderDialog* Current();

    // Key of the folder being edited; empty for a new folder until OK makes one.
    QString CID() const { return FCID; }
    void SetCID(const QString& value) { FCID = value; }
    // The stored text of the record OK saved last (or the record set).
    QString CData() const { return FCData; }
    // The folder to change; it fills the dialog.
    void SetRecord(const catalog::FolderRecord& record);

private Q_SLOTS:
    void btnOkClick();
    void btnCancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DialogHost& m_host;
    QString FCID;
    QString FCData;
    // Carried unchanged from the loaded record to the written one.
    catalog::FolderRecord FRecord;

    QLineEdit* edtGroupName = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace korvane
