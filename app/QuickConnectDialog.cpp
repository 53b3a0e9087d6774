/*
 * Shows a one-line dialog for a server outside the catalogue, a password prompt, and the function
 * that turns typed text into a session record. The dialog's accept() parses the text with
 * sessions::parseQuickConnect and keeps the dialog open until parsing succeeds, showing the parse
 * error in a red label that any edit hides again. quickConnectRecord parses the text again and
 * warns over parent when it is refused. For an RDP record it then asks for the password before
 * returning the record.
 */
#include "app/QuickConnectDialog.h"

#include "catalog/Protocol.h"
#include "dialogs/MessageBoxes.h"
#include "sessions/QuickConnectTarget.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Both dialogs share this OK/Cancel box. accepted reaches the virtual QDialog::accept, so OK in
// the quick connect dialog runs its override and not the base check-free accept.
QDialogButtonBox* makeButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

QuickConnectDialog::QuickConnectDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("quickConnectDialog"));
    setWindowTitle(tr("Quick Connect"));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(tr("Server to connect to, not kept in the catalogue:\n"
                               "user@host, user@host:port, [IPv6]:port or rdp://user@host"),
                            this);
    hint->setObjectName(QStringLiteral("hintLabel"));
    layout->addWidget(hint);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("addressEdit"));
    m_edit->setMaxLength(512);
    m_edit->setMinimumWidth(360);
    m_edit->setPlaceholderText(QStringLiteral("user@host:22"));
    layout->addWidget(m_edit);
    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("reasonLabel"));
    m_reason->setWordWrap(true);
    // Only this label's palette changes, so the reason alone is drawn in red.
    QPalette warning = m_reason->palette();
    warning.setColor(QPalette::WindowText, QColor(0xd0, 0x30, 0x30));
    m_reason->setPalette(warning);
    m_reason->hide();
    layout->addWidget(m_reason);
    layout->addWidget(makeButtons(this));
    // textEdited fires for the user's typing, not for setText, so only a change by the user takes
    // the reason away.
    connect(m_edit, &QLineEdit::textEdited, m_reason, &QLabel::hide);
}

QString QuickConnectDialog::text() const
{
    return m_edit->text();
}

void QuickConnectDialog::accept()
{
    // On refusal the dialog stays open: the parser's error goes into the label, focus returns to
    // the line, and QDialog::accept is never reached.
    const sessions::QuickConnectTarget target = sessions::parseQuickConnect(m_edit->text());
    if (!target.isValid()) {
        m_reason->setText(target.error);
        m_reason->show();
        m_edit->setFocus();
        return;
    }
    QDialog::accept();
}

bool askQuickConnectPassword(QWidget* parent, const QString& user, const QString& server, QString* password)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("quickConnectPasswordDialog"));
    dialog.setWindowTitle(QObject::tr("Password"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QObject::tr("Password of %1 on %2:").arg(user, server), &dialog);
    // Plain text keeps a user or server name with markup-like characters from being read as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("passwordEdit"));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(280);
    layout->addWidget(edit);
    layout->addWidget(makeButtons(&dialog));
    // On cancel the function returns false and leaves *password as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *password = edit->text();
    edit->clear();
    return true;
}

std::optional<catalog::SessionRecord> quickConnectRecord(QWidget* parent, const QString& text)
{
    // The text is checked here too, so text from any caller is refused with a message rather than
    // opened.
    const sessions::QuickConnectTarget target = sessions::parseQuickConnect(text);
    if (!target.isValid()) {
        // Input the user can correct: a hint, not an error of the program.
        showCenteredMessage(parent, QMessageBox::Warning, target.error);
        return std::nullopt;
    }
    catalog::SessionRecord record = target.record;
    if (record.isRdp()) {
        // Example: no port and address fe80::1 give "[fe80::1]", so the colons are not read as a
        // port; a plain host stays as it is; a given port goes through catalog::hostWithPort.
        const QString server =
            record.port == 0 ? (record.address.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(record.address)
                                                                          : record.address)
                             : catalog::hostWithPort(record.address, record.port);
        // The password is written straight into the record; cancelling the question drops the
        // whole record.
        if (!askQuickConnectPassword(parent, record.user, server, &record.password))
            return std::nullopt;
    }
    return record;
}

} // namespace korvane
