/*
 * Edits a folder's name and saves it through the host's session catalogue. A static QPointer
 * tracks the single open dialog: the constructor closes the previous one, and WA_DeleteOnClose
 * frees each dialog, which clears the pointer. Callers set a record or parent key after
 * construction. OK or Enter runs saveFolder, which checks the name, makes a key for a new folder,
 * writes the record, and on success closes and has the host select the saved folder.
 */
#include "dialogs/FolderDialog.h"

#include "dialogs/DialogHost.h"
#include "dialogs/DialogParts.h"
#include "dialogs/MessageBoxes.h"
#include "catalog/Catalog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

using namespace dialogparts;

namespace {

// A function-local static, built on first use. The QPointer turns null once the dialog it tracks
// is deleted.
QPointer<FolderDialog>& openDialog()
{
    static QPointer<FolderDialog> instance;
    return instance;
}

} // namespace

FolderDialog::FolderDialog(DialogHost& host) : QDialog(host.hostWindow()), m_host(host)
{
    // With WA_DeleteOnClose, close schedules the old dialog's deletion, and the pointer is
    // replaced right after.
    if (FolderDialog* previous = openDialog())
        previous->close();
    openDialog() = this;

    setObjectName(QStringLiteral("folderDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Folder"));
    setFont(dialogFont(8));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* namePanel = createPanel(this, QStringLiteral("namePanel"));
    auto* nameRow = new QHBoxLayout(namePanel);
    nameRow->setContentsMargins(12, 30, 40, 12);
    nameRow->setSpacing(10);
    m_nameEdit = new QLineEdit(namePanel);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_nameEdit->setMinimumWidth(200);
    m_nameEdit->setMaxLength(255);
    nameRow->addStretch(1);
    nameRow->addWidget(attachEditLabel(m_nameEdit, QStringLiteral("nameLabel"), tr("Folder Name")));
    nameRow->addWidget(m_nameEdit);
    // The filter lets eventFilter see Return and Enter before the line edit does.
    m_nameEdit->installEventFilter(this);
    outer->addWidget(namePanel);
    outer->addStretch(1);

    QWidget* buttonPanel = createPanel(this, QStringLiteral("buttonPanel"));
    auto* buttonRow = new QHBoxLayout(buttonPanel);
    buttonRow->setContentsMargins(6, 4, 6, 6);
    buttonRow->setSpacing(2);
    buttonRow->addStretch(1);
    m_okButton = new QPushButton(tr("Ok"), buttonPanel);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_cancelButton = new QPushButton(tr("Cancel"), buttonPanel);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Enter belongs to the name box alone; no button may take it as default.
    for (QPushButton* button : {m_okButton, m_cancelButton}) {
        button->setAutoDefault(false);
        button->setMinimumSize(75, 25);
        buttonRow->addWidget(button);
    }
    outer->addWidget(buttonPanel);
    // The size it always had, or more where the fonts need it.
    resize(QSize(344, 126).expandedTo(sizeHint()));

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
    // savedJson describes the loaded record until a save replaces it.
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
    // A name of blanks only, such as "  ", trims to empty and is refused before any key is made.
    if (trimText(m_nameEdit->text()).isEmpty()) {
        showCenteredMessage(this, QMessageBox::Warning, tr("Please input \"Folder Name\""));
        m_nameEdit->setFocus();
        return;
    }
    // Made once: a second OK after a failed save writes the same folder again.
    if (m_folderKey.isEmpty())
        m_folderKey = catalog::createKey();
    catalog::FolderRecord record = m_record;
    record.key = m_folderKey;
    record.name = trimText(m_nameEdit->text());
    // This is set before the save is tried, so savedJson holds this record even when the save
    // fails.
    m_savedJson = record.toJson();
    // The host and key are copied into locals so nothing after close() reads the dialog's members.
    DialogHost& host = m_host;
    QString error;
    // On failure the dialog stays open with the name as typed, and the catalogue's error text is
    // reported.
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
