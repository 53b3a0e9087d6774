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

FolderDialog::FolderDialog(DialogHost& host) : QDialog(host.HostWindow()), m_host(host)
{
    if (FolderDialog* previous = openDialog())
        previous->close();
    openDialog() = this;

    setObjectName(QStringLiteral("frmGroupConfig"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Folder"));
    setFont(DialogFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(344, 126);

    QWidget* Panel1 = CreatePanel(this, QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 344, 91);
    edtGroupName = new QLineEdit(Panel1);
    edtGroupName->setObjectName(QStringLiteral("edtGroupName"));
    edtGroupName->setGeometry(104, 30, 200, 21);
    edtGroupName->setMaxLength(255);
    AttachEditLabel(edtGroupName, QStringLiteral("Folder Name"), 10);
    edtGroupName->installEventFilter(this);

    QWidget* Panel2 = CreatePanel(this, QStringLiteral("Panel2"));
    Panel2->setGeometry(0, 91, 344, 35);
    btnOk = new QPushButton(QStringLiteral("Ok"), Panel2);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(186, 4, 75, 25);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), Panel2);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(263, 4, 75, 25);
    // Enter belongs to the name box alone; no button may take it as default.
    for (QPushButton* button : {btnOk, btnCancel})
        button->setAutoDefault(false);

    connect(btnOk, &QPushButton::clicked, this, &FolderDialog::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &FolderDialog::btnCancelClick);
    edtGroupName->setFocus();
}

FolderDialog::~FolderDialog() = default;

FolderDialog* FolderDialog::Current()
{
    return openDialog();
}

void FolderDialog::SetRecord(const catalog::FolderRecord& record)
{
    FRecord = record;
    FCData = record.toJson();
    FCID = record.key;
    edtGroupName->setText(record.name);
}

bool FolderDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtGroupName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Swallowed whole: the box gets no character and the dialog no default-button press.
            btnOkClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FolderDialog::btnOkClick()
{
    if (TrimText(edtGroupName->text()).isEmpty()) {
        ShowCenteredMessage(this, QMessageBox::Warning, QStringLiteral("Please input \"Folder Name\""));
        edtGroupName->setFocus();
        return;
    }
    // Made once: a second OK after a failed save writes the same folder again.
    if (FCID.isEmpty())
        FCID = catalog::createKey();
    catalog::FolderRecord record = FRecord;
    record.key = FCID;
    record.name = TrimText(edtGroupName->text());
    FCData = record.toJson();
    DialogHost& host = m_host;
    QString error;
    if (!host.sessionCatalog().saveFolder(record, &error)) {
        host.ReportError(error);
        return;
    }
    const QString saved = FCID;
    close();
    host.SelectTreeNode(saved);
}

void FolderDialog::btnCancelClick()
{
    close();
}

} // namespace korvane
