/*
 * Builds the two master password dialogs and the helpers they share. Each typed password is copied
 * out of its field as UTF-8 into a SecretBytes by takeText, and wipeFields clears the fields both
 * when a dialog accepts and in its destructor. The check a caller passes in runs through
 * runOffThread, which holds the dialog's slot on a nested event loop until a worker thread
 * finishes; OK is disabled around that wait. A failed check leaves the dialog open with a red
 * message label shown and the offending field selected.
 */
#include "dialogs/PasswordDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <thread>

namespace korvane {

namespace {

// One wording for every failed check in both dialogs, under the translation context that
// passwordStrengthText also uses.
QString wrongPasswordText()
{
    return QCoreApplication::translate("korvane::PasswordDialogs", "Wrong password. Try again.");
}

// Every password field starts masked; the show-password check boxes switch the echo mode later.
QLineEdit* passwordEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    // No completion or undo history of a password.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    return edit;
}

// Hidden until a message is set; each dialog shows it only after a failed attempt.
QLabel* messageLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #ff8080;"));
    label->hide();
    return label;
}

// The text of a field as UTF-8, the field emptied of it.
catalog::SecretBytes takeText(QLineEdit* edit)
{
    // The local QString and byte array are overwritten once the SecretBytes has been built from
    // them; the line edit itself is not changed here, so callers clear it with wipeFields.
    QString text = edit->text();
    QByteArray utf8 = text.toUtf8();
    catalog::SecretBytes secret(utf8);
    catalog::wipeBytes(utf8);
    text.fill(QChar(u'\0'));
    return secret;
}

// Null entries are skipped, so a dialog can pass all its fields, including those its mode never
// created.
void wipeFields(std::initializer_list<QLineEdit*> edits)
{
    for (QLineEdit* edit : edits) {
        if (edit) {
            edit->clear();
            edit->setModified(false);
        }
    }
}

} // namespace

QString passwordStrengthText(const QString& password)
{
    // Empty input yields an empty string, which clears the strength label.
    if (password.isEmpty())
        return QString();
    // Only ASCII letters count as lower or upper case; isDigit accepts any Unicode digit, and
    // everything else, non-ASCII letters included, falls into other.
    bool lower = false, upper = false, digit = false, other = false;
    for (const QChar c : password) {
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            lower = true;
        else if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            upper = true;
        else if (c.isDigit())
            digit = true;
        else
            other = true;
    }
    // A non-empty password sets at least one flag, so pool is at least 10 and log2 never sees
    // zero.
    const int pool = (lower ? 26 : 0) + (upper ? 26 : 0) + (digit ? 10 : 0) + (other ? 33 : 0);
    // Length times bits per character, rounded down; size() counts UTF-16 units. Example: eight
    // lower-case letters give 8 × log2(26) ≈ 37.6, so 37 bits, weak; ten characters mixing all
    // four kinds give 10 × log2(95) ≈ 65.7, so 65 bits, good.
    const int bits = static_cast<int>(std::floor(password.size() * std::log2(pool)));
    const QString verdict = bits < 40   ? QCoreApplication::translate("korvane::PasswordDialogs", "weak")
                            : bits < 60 ? QCoreApplication::translate("korvane::PasswordDialogs", "fair")
                            : bits < 80 ? QCoreApplication::translate("korvane::PasswordDialogs", "good")
                                        : QCoreApplication::translate("korvane::PasswordDialogs", "strong");
    return QCoreApplication::translate("korvane::PasswordDialogs", "%1 characters, about %2 bits: %3")
        .arg(password.size())
        .arg(bits)
        .arg(verdict);
}

void runOffThread(const std::function<void()>& work)
{
    // The loop runs on the calling thread and quit is queued to it, so this also works when work
    // finishes before exec() starts: the queued call waits until the loop processes events.
    QEventLoop loop;
    // work and loop are captured by reference; both outlive the thread because join() is reached
    // before the function returns.
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Paint and timer events are still delivered, but clicks and keys are deferred, so the dialog
    // cannot be closed or resubmitted during the check.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Reached only after quit, which the worker posts as its last step, so join waits at most for
    // the thread to exit.
    worker.join();
}

// ---- unlock ----

UnlockDialog::UnlockDialog(const QString& file, Check check, bool offerKeyring, QWidget* parent)
    : QDialog(parent), m_check(std::move(check))
{
    setObjectName(QStringLiteral("unlockDialog"));
    setWindowTitle(tr("Unlock Session File"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("The session file \"%1\" is protected by a master password. Type it to "
                                "open the file.")
                                 .arg(QFileInfo(file).absoluteFilePath()),
                             this);
    intro->setObjectName(QStringLiteral("fileLabel"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    m_passwordEdit = passwordEdit(this, QStringLiteral("passwordEdit"));
    form->addRow(tr("Master password:"), m_passwordEdit);
    layout->addLayout(form);
    m_showBox = new QCheckBox(tr("Show password"), this);
    m_showBox->setObjectName(QStringLiteral("showPasswordCheck"));
    layout->addWidget(m_showBox);
    m_keyringBox = new QCheckBox(tr("Remember in the system keyring"), this);
    m_keyringBox->setObjectName(QStringLiteral("keyringCheck"));
    // Hidden rather than left out, so rememberInKeyring can tell a box that was not offered from
    // one left unchecked.
    m_keyringBox->setVisible(offerKeyring);
    layout->addWidget(m_keyringBox);
    m_errorLabel = messageLabel(this, QStringLiteral("errorLabel"));
    layout->addWidget(m_errorLabel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(buttons);
    setMinimumWidth(420);
    // A window does not grow for a wrapped label by itself: room for its
    // lines at the narrowest width, or the last one is cut off.
    const QMargins margins = layout->contentsMargins();
    intro->setMinimumHeight(intro->heightForWidth(420 - margins.left() - margins.right()));

    // Only the echo mode changes; the typed text is kept.
    connect(m_showBox, &QCheckBox::toggled, this, [this](bool show) {
        m_passwordEdit->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &UnlockDialog::tryPassword);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_passwordEdit->setFocus();
}

UnlockDialog::~UnlockDialog()
{
    // Runs whether the dialog was accepted or cancelled.
    wipeFields({m_passwordEdit});
}

bool UnlockDialog::rememberInKeyring() const
{
    // isHidden reflects only the explicit hide from the constructor; isVisible would be false for
    // every child once the dialog has closed, which is when callers ask.
    return !m_keyringBox->isHidden() && m_keyringBox->isChecked();
}

void UnlockDialog::tryPassword()
{
    // The field still holds the text during the check; it is cleared only on success.
    catalog::SecretBytes password = takeText(m_passwordEdit);
    bool opened = false;
    m_okButton->setEnabled(false);
    // m_check runs on the worker thread and only writes opened; widgets are touched again only
    // after runOffThread returns.
    runOffThread([&] { opened = m_check(password.bytes()); });
    m_okButton->setEnabled(true);
    if (opened) {
        wipeFields({m_passwordEdit});
        accept();
        return;
    }
    // As often as the user likes: the text stays, selected, to be typed over.
    m_errorLabel->setText(wrongPasswordText());
    m_errorLabel->show();
    m_passwordEdit->setFocus();
    m_passwordEdit->selectAll();
}

// ---- set, change, remove ----

MasterPasswordDialog::MasterPasswordDialog(Mode mode, const QString& file,
                                           std::function<bool(const QByteArray&)> checkCurrent, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_checkCurrent(std::move(checkCurrent))
{
    setObjectName(QStringLiteral("masterPasswordDialog"));
    // Indexed by the Mode value, so this order must follow the enum: Set, Change, Remove, NewFile.
    // QT_TR_NOOP only marks the texts; tr() translates them at the call below.
    static const char* const titles[] = {QT_TR_NOOP("Set Master Password"), QT_TR_NOOP("Change Master Password"),
                                         QT_TR_NOOP("Remove Master Password"),
                                         QT_TR_NOOP("Master Password for the New File")};
    setWindowTitle(tr(titles[static_cast<int>(mode)]));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("Session file: \"%1\"").arg(QFileInfo(file).absoluteFilePath()), this);
    intro->setObjectName(QStringLiteral("fileLabel"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    // Set and NewFile ask only for a new password, Remove only for the current one, Change for
    // both, so every mode has one of the two fields for the focus call at the end.
    const bool asksCurrent = mode == Mode::Change || mode == Mode::Remove;
    const bool asksNew = mode != Mode::Remove;
    if (asksCurrent) {
        m_currentEdit = passwordEdit(this, QStringLiteral("currentPasswordEdit"));
        form->addRow(tr("Current password:"), m_currentEdit);
    }
    if (asksNew) {
        m_newEdit = passwordEdit(this, QStringLiteral("newPasswordEdit"));
        form->addRow(tr("New password:"), m_newEdit);
        m_confirmEdit = passwordEdit(this, QStringLiteral("confirmPasswordEdit"));
        form->addRow(tr("Repeat the new password:"), m_confirmEdit);
        m_strengthLabel = new QLabel(this);
        m_strengthLabel->setObjectName(QStringLiteral("strengthLabel"));
        form->addRow(tr("Strength:"), m_strengthLabel);
        // The strength label follows every keystroke in the new field; the confirm field does not
        // affect it.
        connect(m_newEdit, &QLineEdit::textChanged, this, &MasterPasswordDialog::updateStrength);
    }
    layout->addLayout(form);
    auto* showBox = new QCheckBox(tr("Show passwords"), this);
    showBox->setObjectName(QStringLiteral("showPasswordCheck"));
    layout->addWidget(showBox);
    if (mode == Mode::Remove || mode == Mode::NewFile) {
        const QString warningText = tr("Without a master password anyone who has Korvane can read "
                                       "this session file, with every password in it.");
        // NewFile adds the hint about leaving both fields empty, which tryAccept allows for that
        // mode only.
        auto* warning = new QLabel(mode == Mode::Remove ? warningText
                                                        : warningText + tr(" Leave both fields empty to "
                                                                           "go on without one."),
                                   this);
        warning->setObjectName(QStringLiteral("warningLabel"));
        warning->setWordWrap(true);
        layout->addWidget(warning);
    }
    m_messageLabel = messageLabel(this, QStringLiteral("messageLabel"));
    layout->addWidget(m_messageLabel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    if (mode == Mode::Remove)
        m_okButton->setText(tr("Remove"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(buttons);
    setMinimumWidth(440);

    connect(showBox, &QCheckBox::toggled, this, [this](bool show) {
        // Fields the mode did not create are null and skipped.
        for (QLineEdit* edit : {m_currentEdit, m_newEdit, m_confirmEdit}) {
            if (edit)
                edit->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
        }
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &MasterPasswordDialog::tryAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    (asksCurrent ? m_currentEdit : m_newEdit)->setFocus();
}

MasterPasswordDialog::~MasterPasswordDialog()
{
    wipeFields({m_currentEdit, m_newEdit, m_confirmEdit});
}

void MasterPasswordDialog::updateStrength()
{
    // Reads the field's text on each change; an empty field clears the label.
    m_strengthLabel->setText(passwordStrengthText(m_newEdit->text()));
}

void MasterPasswordDialog::showMessage(const QString& text, QLineEdit* select)
{
    m_messageLabel->setText(text);
    m_messageLabel->show();
    select->setFocus();
    select->selectAll();
}

void MasterPasswordDialog::tryAccept()
{
    // Checks run cheapest first: the two new fields must match, then be non-empty unless the mode
    // is NewFile, and only then does the slow current-password check run. Example: in NewFile, two
    // empty fields pass both tests and leave m_newPassword empty.
    if (m_newEdit) {
        if (m_newEdit->text() != m_confirmEdit->text()) {
            showMessage(tr("The two new passwords differ."), m_confirmEdit);
            return;
        }
        if (m_newEdit->text().isEmpty() && m_mode != Mode::NewFile) {
            showMessage(tr("Type the new password."), m_newEdit);
            return;
        }
    }
    if (m_currentEdit) {
        catalog::SecretBytes current = takeText(m_currentEdit);
        bool right = false;
        m_okButton->setEnabled(false);
        // A missing checkCurrent counts as a wrong password, so Change and Remove cannot pass
        // without one.
        runOffThread([&] { right = m_checkCurrent && m_checkCurrent(current.bytes()); });
        m_okButton->setEnabled(true);
        if (!right) {
            showMessage(wrongPasswordText(), m_currentEdit);
            return;
        }
    }
    // Remove has no new field, so m_newPassword stays empty.
    if (m_newEdit)
        m_newPassword = takeText(m_newEdit);
    wipeFields({m_currentEdit, m_newEdit, m_confirmEdit});
    accept();
}

} // namespace korvane
