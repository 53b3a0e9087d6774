#include "dialogs/FolderDialog.h"

#include "dialogs/DialogHost.h"
#include "dialogs/DialogParts.h"
#include "dialogs/MessageBoxes.h"
#include "catalog/Catalog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace korvane {

using namespace dialogparts;

namespace {

QPointer<FolderDialog>& openDialog()
{
    static QPointer<FolderDialog> instance;
    return instance;
}

} // namespace

FolderDialog::FolderDialog(DialogHost& host) : QDialog(host.hostWindow()), m_host(host)
{
    if (FolderDialog* previous = openDialog())
        previous->close();
    openDialog() = this;

    setObjectName(QStringLiteral("frmGroupConfig"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Folder"));
    setFont(dialogFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(344, 126);

    QWidget* namePanel = createPanel(this, QStringLiteral("Panel1"));
    namePanel->setGeometry(0, 0, 344, 91);
    m_nameEdit = new QLineEdit(namePanel);
    m_nameEdit->setObjectName(QStringLiteral("edtGroupName"));
    m_nameEdit->setGeometry(104, 30, 200, 21);
    m_nameEdit->setMaxLength(255);
    attachEditLabel(m_nameEdit, QStringLiteral("Folder Name"), 10);
    m_nameEdit->installEventFilter(this);

    QWidget* buttonPanel = createPanel(this, QStringLiteral("Panel2"));
    buttonPanel->setGeometry(0, 91, 344, 35);
    m_okButton = new QPushButton(QStringLiteral("Ok"), buttonPanel);
    m_okButton->setObjectName(QStringLiteral("btnOk"));
    m_okButton->setGeometry(186, 4, 75, 25);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), buttonPanel);
    m_cancelButton->setObjectName(QStringLiteral("btnCancel"));
    m_cancelButton->setGeometry(263, 4, 75, 25);
    // Enter belongs to the name box alone; no button may take it as default.
    for (QPushButton* button : {m_okButton, m_cancelButton})
        button->setAutoDefault(false);

    connect(m_okButton, &QPushButton::clicked, this, &FolderDialog::saveFolder);
    connect(m_cancelButton, &QPushButton::clicked, this, &FolderDialog::cancel);
    m_nameEdit->setFocus();
}

FolderDialog::~FolderDialog() = default;

FolderDialog* FolderDialog::current()
{
    return openDialog();
}

void FolderDialog::setRecord(const catalog::FolderRecord& record)
{
    m_record = record;
    m_savedJson = record.toJson();
    m_folderKey = record.key;
    m_nameEdit->setText(record.name);
}

bool FolderDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_nameEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Swallowed whole: the box gets no character and the dialog no default-button press.
            saveFolder();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FolderDialog::saveFolder()
{
    if (trimText(m_nameEdit->text()).isEmpty()) {
        showCenteredMessage(this, QMessageBox::Warning, QStringLiteral("Please input \"Folder Name\""));
        m_nameEdit->setFocus();
        return;
    }
    // Made once: a second OK after a failed save writes the same folder again.
    if (m_folderKey.isEmpty())
        m_folderKey = catalog::createKey();
    catalog::FolderRecord record = m_record;
    record.key = m_folderKey;
    record.name = trimText(m_nameEdit->text());
    m_savedJson = record.toJson();
    DialogHost& host = m_host;
    QString error;
    if (!host.sessionCatalog().saveFolder(record, &error)) {
        host.reportError(error);
        return;
    }
    const QString saved = m_folderKey;
    close();
    host.selectTreeNode(saved);
}

void FolderDialog::cancel()
{
    close();
}

} // namespace korvane
