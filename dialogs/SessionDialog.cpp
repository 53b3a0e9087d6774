/*
 * Builds and runs the modeless session editor. At most one exists at a time: the constructor
 * closes any open one and registers itself in a QPointer that empties once the dialog, which
 * deletes itself on close, is destroyed. A caller fills it with setRecord, the user edits the
 * Server Info page, and saveSession validates the fields, builds a fresh SessionRecord, hands it
 * to the host's catalog, then emits sessionSaved, closes and selects the tree node. The password
 * box does double duty: it holds the password in password mode and the key file path in key file
 * mode, with the other mode's text parked in m_otherCredential.
 */
#include "dialogs/SessionDialog.h"

#include "dialogs/DialogHost.h"
#include "dialogs/DialogParts.h"
#include "dialogs/MessageBoxes.h"
#include "catalog/Catalog.h"
#include "catalog/SessionRecord.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

using namespace dialogparts;

namespace {

// A function-local static, so the pointer exists before any dialog is built; QPointer turns null
// once the registered dialog is deleted.
QPointer<SessionDialog>& openDialog()
{
    static QPointer<SessionDialog> instance;
    return instance;
}

// Positions of the two entries added to the server type combo box; the code reads the type from
// the current index, not from the entry text.
constexpr int kSSHIndex = 0;
constexpr int kRDPIndex = 1;
// Default ports as text, the form in which serverTypeChanged compares them with the port box.
const QString kSSHPort = QString::number(catalog::defaultPort(catalog::Protocol::Ssh));
const QString kRDPPort = QString::number(catalog::defaultPort(catalog::Protocol::Rdp));
constexpr int kMaxPort = 65535;

// 255 characters at most in every field made here; the port box lowers its own limit to 5.
QLineEdit* makeEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(255);
    // As wide as its column: the room to spare stays on the right of the page.
    edit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return edit;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// A row of the login page: the caption right-aligned before its field.
QLabel* addRow(QGridLayout* grid, int row, QLineEdit* edit, const QString& labelName, const QString& caption)
{
    // attachEditLabel is given the edit, so the caption is tied to that field; the grid puts the
    // caption in column 0 and the field in column 1.
    QLabel* label = attachEditLabel(edit, labelName, caption);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return label;
}

} // namespace

SessionDialog::SessionDialog(DialogHost& host) : QDialog(host.hostWindow()), m_host(host)
{
    // Closing the previous dialog lets WA_DeleteOnClose remove it; from here on this dialog is the
    // one current() returns.
    if (SessionDialog* previous = openDialog())
        previous->close();
    openDialog() = this;

    setObjectName(QStringLiteral("sessionDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Session Information"));
    setFont(dialogFont(9));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* pagePanel = createPanel(this, QStringLiteral("pagePanel"));
    auto* pageLayout = new QVBoxLayout(pagePanel);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(pagePanel);
    m_pages->setObjectName(QStringLiteral("pages"));
    // On the tab bar alone: a style sheet on an ancestor would cost the password box its mask character.
    m_pages->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 100px; min-height: 25px; }"));
    pageLayout->addWidget(m_pages);
    outer->addWidget(pagePanel, 1);

    // Server Info: everything the launchers need.
    auto* loginPage = new QWidget;
    loginPage->setObjectName(QStringLiteral("serverPage"));
    m_pages->addTab(loginPage, tr("Server Info"));
    // Captions | fields | "Port" and the password button | port | its arrows.
    auto* grid = new QGridLayout(loginPage);
    grid->setContentsMargins(12, 13, 12, 12);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(1, 200);
    // An expanding spacer in column 5 takes the spare width, so the columns before it keep their
    // natural sizes at the left.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 5);

    auto* serverTypeLabel = makeLabel(loginPage, QStringLiteral("serverTypeLabel"), tr("Server Type"));
    serverTypeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_serverTypeBox = new QComboBox(loginPage);
    m_serverTypeBox->setObjectName(QStringLiteral("serverTypeCombo"));
    m_serverTypeBox->addItems({tr("SSH (Secure Shell)"), tr("RDP (Remote Desktop)")});
    m_serverTypeBox->setCurrentIndex(kSSHIndex);
    serverTypeLabel->setBuddy(m_serverTypeBox);
    grid->addWidget(serverTypeLabel, 0, 0);
    grid->addWidget(m_serverTypeBox, 0, 1);
    // Rows 1 and 4 stay empty and only keep fixed gaps between groups of fields.
    grid->setRowMinimumHeight(1, 10);

    m_serverNameEdit = makeEdit(loginPage, QStringLiteral("serverNameEdit"));
    addRow(grid, 2, m_serverNameEdit, QStringLiteral("serverNameLabel"), tr("Server Name"));
    m_addressEdit = makeEdit(loginPage, QStringLiteral("hostEdit"));
    addRow(grid, 3, m_addressEdit, QStringLiteral("hostLabel"), tr("IP or Domain"));
    m_portEdit = makeEdit(loginPage, QStringLiteral("portEdit"));
    m_portEdit->setMaxLength(5);
    // Digits only, at most five, so 99999 can be typed; saveSession rejects what is out of range.
    m_portEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_portEdit));
    // Starting text before any record is applied; serverTypeChanged replaces it only when it is
    // empty or equals one of the default ports.
    m_portEdit->setText(QStringLiteral("22"));
    // Room for the longest port, however large the font.
    m_portEdit->setFixedWidth(qMax(58, m_portEdit->fontMetrics().horizontalAdvance(QStringLiteral("655350")) + 12));
    grid->addWidget(attachEditLabel(m_portEdit, QStringLiteral("portLabel"), tr("Port")), 3, 2);
    grid->addWidget(m_portEdit, 3, 3);

    // Steps the port text itself; there is no spin box value behind it.
    auto* portArrows = new QWidget(loginPage);
    portArrows->setObjectName(QStringLiteral("portArrows"));
    // As tall as the port box beside it, whatever the arrows would like.
    portArrows->setFixedWidth(17);
    portArrows->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    auto* arrowLayout = new QVBoxLayout(portArrows);
    arrowLayout->setContentsMargins(0, 0, 0, 0);
    arrowLayout->setSpacing(0);
    m_portUpButton = new QToolButton(portArrows);
    m_portUpButton->setObjectName(QStringLiteral("portUpButton"));
    m_portUpButton->setArrowType(Qt::UpArrow);
    m_portDownButton = new QToolButton(portArrows);
    m_portDownButton->setObjectName(QStringLiteral("portDownButton"));
    m_portDownButton->setArrowType(Qt::DownArrow);
    for (QToolButton* arrow : {m_portUpButton, m_portDownButton}) {
        // Auto-repeat keeps stepping while an arrow is held; with no focus policy, clicking an
        // arrow leaves the keyboard focus where it was.
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        // Half the height of the port box each.
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
        arrowLayout->addWidget(arrow, 1);
    }
    grid->addWidget(portArrows, 3, 4);
    grid->setRowMinimumHeight(4, 13);

    m_userEdit = makeEdit(loginPage, QStringLiteral("userEdit"));
    addRow(grid, 5, m_userEdit, QStringLiteral("userLabel"), tr("UserID"));
    m_passwordEdit = makeEdit(loginPage, QStringLiteral("passwordEdit"));
    m_passwordLabel = addRow(grid, 6, m_passwordEdit, QStringLiteral("passwordLabel"), tr("Password"));
    // The mask character is taken from the style whenever the echo mode is set.
    m_passwordEdit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    // Catches Enter in the password box; see eventFilter.
    m_passwordEdit->installEventFilter(this);

    // Show Password and the key file chooser share one place: at most one of the two is visible.
    auto* passwordButtons = new QWidget(loginPage);
    passwordButtons->setFixedSize(24, 24);
    auto* passwordButtonStack = new QStackedLayout(passwordButtons);
    // StackAll lays both buttons out in the same 24×24 spot and leaves which one shows to the
    // show() and hide() calls in the type and login mode slots.
    passwordButtonStack->setStackingMode(QStackedLayout::StackAll);
    m_showPasswordButton = createImageButton(passwordButtons, QStringLiteral("showPasswordButton"),
                                             QStringLiteral("session/btnShowPassword"), tr("Show Password"));
    m_keyFileButton = createImageButton(passwordButtons, QStringLiteral("keyFileButton"),
                                        QStringLiteral("session/btnPPK"), tr("Putty Private Key File"));
    passwordButtonStack->addWidget(m_showPasswordButton);
    passwordButtonStack->addWidget(m_keyFileButton);
    // Password login is checked at start, so the key file button starts hidden.
    m_keyFileButton->hide();
    grid->addWidget(passwordButtons, 6, 2, Qt::AlignLeft | Qt::AlignVCenter);

    QWidget* loginModePanel = createPanel(loginPage, QStringLiteral("loginModePanel"));
    auto* loginModeLayout = new QHBoxLayout(loginModePanel);
    loginModeLayout->setContentsMargins(0, 0, 0, 0);
    loginModeLayout->setSpacing(8);
    m_passwordLoginButton = new QRadioButton(tr("Password"), loginModePanel);
    m_passwordLoginButton->setObjectName(QStringLiteral("passwordLoginRadio"));
    m_passwordLoginButton->setChecked(true);
    m_keyFileLoginButton = new QRadioButton(tr("Private Key File"), loginModePanel);
    m_keyFileLoginButton->setObjectName(QStringLiteral("keyFileLoginRadio"));
    loginModeLayout->addWidget(m_passwordLoginButton);
    loginModeLayout->addWidget(m_keyFileLoginButton);
    loginModeLayout->addStretch(1);
    // Spans columns 1 to 4, under the fields.
    grid->addWidget(loginModePanel, 7, 1, 1, 4);
    grid->setRowStretch(8, 1);

    // Command and Etc have no visible tab: the script only travels from load to save.
    auto* commandPage = new QWidget;
    commandPage->setObjectName(QStringLiteral("commandPage"));
    // A hidden tab stays in the widget; the script edit on the Etc page is still filled by
    // setRecord and read by saveSession.
    m_pages->setTabVisible(m_pages->addTab(commandPage, tr("Command")), false);
    auto* scriptPage = new QWidget;
    scriptPage->setObjectName(QStringLiteral("scriptPage"));
    m_pages->setTabVisible(m_pages->addTab(scriptPage, tr("Etc")), false);
    auto* scriptGrid = new QGridLayout(scriptPage);
    scriptGrid->setContentsMargins(12, 18, 12, 12);
    scriptGrid->setHorizontalSpacing(6);
    auto* scriptLabel = makeLabel(scriptPage, QStringLiteral("scriptLabel"), tr("Init Script"));
    scriptLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_scriptEdit = new QPlainTextEdit(scriptPage);
    m_scriptEdit->setObjectName(QStringLiteral("scriptEdit"));
    m_scriptEdit->setMinimumSize(334, 127);
    m_scriptEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scriptEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_scriptEdit->setFont(editorFont(9));
    scriptGrid->addWidget(scriptLabel, 0, 0);
    scriptGrid->addWidget(m_scriptEdit, 0, 1);
    scriptGrid->addWidget(
        makeLabel(scriptPage, QStringLiteral("linuxOnlyHint"), tr("This option is available on Linux only.")), 1, 1);
    scriptGrid->addWidget(makeLabel(scriptPage, QStringLiteral("lastLineHint"), tr("Put /bin/bash on the last line.")),
                          2, 1);
    scriptGrid->setRowStretch(3, 1);

    QWidget* buttonPanel = createPanel(this, QStringLiteral("buttonPanel"));
    auto* buttonRow = new QHBoxLayout(buttonPanel);
    buttonRow->setContentsMargins(6, 4, 6, 6);
    buttonRow->setSpacing(2);
    buttonRow->addStretch(1);
    m_okButton = new QPushButton(tr("Ok"), buttonPanel);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_cancelButton = new QPushButton(tr("Cancel"), buttonPanel);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Enter in any box means OK; OK itself says what is still missing.
    for (QPushButton* button : {m_okButton, m_cancelButton}) {
        // With autoDefault off, focusing a button does not make it the default, so OK stays the
        // default button for Enter in any field.
        button->setAutoDefault(false);
        button->setMinimumSize(75, 25);
        buttonRow->addWidget(button);
    }
    m_okButton->setDefault(true);
    outer->addWidget(buttonPanel);
    // The size it always had, or more where the fonts need it.
    resize(QSize(434, 407).expandedTo(sizeHint()));

    setTabOrder(m_serverTypeBox, m_serverNameEdit);
    setTabOrder(m_serverNameEdit, m_addressEdit);
    setTabOrder(m_addressEdit, m_portEdit);
    setTabOrder(m_portEdit, m_userEdit);
    setTabOrder(m_userEdit, m_passwordEdit);
    setTabOrder(m_passwordEdit, m_passwordLoginButton);
    setTabOrder(m_passwordLoginButton, m_keyFileLoginButton);
    setTabOrder(m_keyFileLoginButton, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);

    // activated fires only for the user's choice, not for setCurrentIndex, so setRecord calls
    // serverTypeChanged itself.
    connect(m_serverTypeBox, &QComboBox::activated, this, &SessionDialog::serverTypeChanged);
    // On a switch both radios emit toggled; each slot ignores the one that turned off.
    connect(m_passwordLoginButton, &QRadioButton::toggled, this, &SessionDialog::passwordLoginChosen);
    connect(m_keyFileLoginButton, &QRadioButton::toggled, this, &SessionDialog::keyFileLoginChosen);
    connect(m_portUpButton, &QToolButton::clicked, this, [this] { stepPort(PortStep::Up); });
    connect(m_portDownButton, &QToolButton::clicked, this, [this] { stepPort(PortStep::Down); });
    onImageButtonMouseDown(m_showPasswordButton, this, [this] { togglePasswordShown(); });
    onImageButtonClick(m_keyFileButton, this, [this] { chooseKeyFile(); });
    connect(m_okButton, &QPushButton::clicked, this, &SessionDialog::saveSession);
    connect(m_cancelButton, &QPushButton::clicked, this, &SessionDialog::cancel);

    m_pages->setCurrentWidget(loginPage);
    m_serverTypeBox->setFocus();
}

SessionDialog::~SessionDialog() = default;

SessionDialog* SessionDialog::current()
{
    return openDialog();
}

void SessionDialog::setRecord(const catalog::SessionRecord& record)
{
    // The whole record is kept so saveSession can carry over its extra member.
    m_record = record;
    // The type is applied first, so the port written below replaces any default port
    // serverTypeChanged put in.
    m_serverTypeBox->setCurrentIndex(record.isRdp() ? kRDPIndex : kSSHIndex);
    serverTypeChanged();
    m_folderKey = record.folderKey;
    m_sessionKey = record.key;
    m_serverNameEdit->setText(record.name);
    m_addressEdit->setText(record.address);
    // A stored port that is no port number is shown as it is, for the user to mend.
    m_portEdit->setText(record.port != 0 ? QString::number(record.port) : record.invalidPortText());
    m_userEdit->setText(record.user);
    // The editor works with line feeds; saveSession turns them back into CR LF.
    m_scriptEdit->setPlainText(QString(record.script).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // setChecked emits no toggled when the radio is already checked, so the slot is also called
    // directly; a second call is harmless because showCredential swaps only on a real mode change.
    if (record.usesKeyFile()) {
        m_keyFileLoginButton->setChecked(true);
        keyFileLoginChosen();
    } else {
        m_passwordLoginButton->setChecked(true);
        passwordLoginChosen();
    }
    // The record holds the value of its own mode only.
    m_passwordEdit->setText(record.usesKeyFile() ? record.keyFile : record.password);
    // Cleared after the mode switch, so text parked from an earlier record cannot reappear when
    // the user changes mode.
    m_otherCredential.clear();
}

void SessionDialog::serverTypeChanged()
{
    const int type = m_serverTypeBox->currentIndex();
    // Only a default port follows the type; a port the user chose stays.
    const QString port = trimText(m_portEdit->text());
    // Example: with SSH chosen and the box at the SSH default, switching to RDP writes the RDP
    // default; a port of 2222 stays as it is.
    const bool defaultPort = port.isEmpty() || port == kSSHPort || port == kRDPPort;
    if (type == kSSHIndex) {
        if (defaultPort)
            m_portEdit->setText(kSSHPort);
        m_passwordLoginButton->setEnabled(true);
        m_keyFileLoginButton->setEnabled(true);
        // Shows whichever button matches the checked radio, undoing what RDP hid.
        m_keyFileButton->setVisible(m_keyFileLoginButton->isChecked());
        m_showPasswordButton->setVisible(m_passwordLoginButton->isChecked());
    } else if (type == kRDPIndex) {
        if (defaultPort)
            m_portEdit->setText(kRDPPort);
        // Remote Desktop logs in with a password only.
        m_passwordLoginButton->setChecked(true);
        m_passwordLoginButton->setEnabled(false);
        m_keyFileLoginButton->setEnabled(false);
        m_keyFileButton->hide();
        m_showPasswordButton->show();
    }
}

void SessionDialog::passwordLoginChosen()
{
    // Called for the radio turning off as well; only the checked one acts.
    if (!m_passwordLoginButton->isChecked())
        return;
    m_keyFileButton->hide();
    m_showPasswordButton->show();
    showCredential(false);
    m_passwordEdit->setEnabled(true);
    // Masked again whenever password mode is entered, even if the show button had unmasked it.
    m_passwordEdit->setEchoMode(QLineEdit::Password);
}

void SessionDialog::keyFileLoginChosen()
{
    if (!m_keyFileLoginButton->isChecked())
        return;
    m_keyFileButton->show();
    m_showPasswordButton->hide();
    showCredential(true);
    // Only the key file chooser fills the box in key mode.
    m_passwordEdit->setEnabled(false);
    // Unmasked so the key file path is readable.
    m_passwordEdit->setEchoMode(QLineEdit::Normal);
}

void SessionDialog::showCredential(bool keyFile)
{
    // Swaps only on a real mode change. Example: with abc typed as password, choosing key file
    // puts the parked text (empty at first) in the box and parks abc; going back to password
    // restores abc.
    if (keyFile != m_keyFileShown) {
        const QString shown = m_passwordEdit->text();
        m_passwordEdit->setText(m_otherCredential);
        m_otherCredential = shown;
        m_keyFileShown = keyFile;
    }
    // The label says what the box holds.
    m_passwordLabel->setText(keyFile ? tr("Key File") : tr("Password"));
}

void SessionDialog::chooseKeyFile()
{
    // Starts in the key folder of the host's current session file.
    const QString keyFolder = catalog::keyFolder(m_host.sessionFile());
    QFileDialog keyFileDialog(this, tr("Select Private Key File"), keyFolder);
    keyFileDialog.setObjectName(QStringLiteral("keyFileDialog"));
    keyFileDialog.setAcceptMode(QFileDialog::AcceptOpen);
    keyFileDialog.setFileMode(QFileDialog::ExistingFile);
    keyFileDialog.setNameFilters({tr("Putty Private Key Files (*.ppk)"), tr("All Files (*)")});
    keyFileDialog.setDefaultSuffix(QStringLiteral("ppk"));
    // Cancel, or no file selected, leaves the box unchanged.
    if (keyFileDialog.exec() != QDialog::Accepted || keyFileDialog.selectedFiles().isEmpty())
        return;

    // The launchers look for a bare name in the key folder, so a session file can
    // travel together with its key folder; anything else keeps its full path.
    const QFileInfo chosen(QDir::cleanPath(keyFileDialog.selectedFiles().constFirst()));
    // Example: with key folder /keys, /keys/a.ppk is stored as a.ppk and /home/a.ppk as its full
    // path in native separators.
    const bool inKeyFolder = chosen.absolutePath() == QDir::cleanPath(keyFolder);
    m_passwordEdit->setText(inKeyFolder ? chosen.fileName() : QDir::toNativeSeparators(chosen.absoluteFilePath()));
}

void SessionDialog::togglePasswordShown()
{
    // Flips between masked and plain; passwordLoginChosen resets it to masked.
    m_passwordEdit->setEchoMode(m_passwordEdit->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                                  : QLineEdit::Password);
}

void SessionDialog::stepPort(PortStep direction)
{
    // Stepping from what is typed, in range or not: 70000 steps down to 65535.
    bool isNumber = false;
    // toInt fails on empty or non-numeric text, which then counts as 0.
    int port = m_portEdit->text().toInt(&isNumber);
    if (!isNumber)
        port = 0;
    // Up clamps at 65535, down at 1. Example: an empty box becomes 1 with either arrow; 99999 goes
    // up to 65535 but down to 99998.
    port = direction == PortStep::Up ? qMin(port + 1, kMaxPort) : qMax(port - 1, 1);
    m_portEdit->setText(QString::number(port));
}

bool SessionDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses in the password box are handled here; every other event goes on to QDialog.
    if (watched == m_passwordEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Swallowed whole: the box gets no character and the dialog no default-button press.
            saveSession();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SessionDialog::saveSession()
{
    // Checks run in field order; the first failure focuses its field and stops the save.
    if (trimText(m_serverNameEdit->text()).isEmpty()) {
        showCenteredMessage(this, QMessageBox::Warning, tr("Please input \"Server Name\""));
        m_serverNameEdit->setFocus();
        return;
    }
    if (trimText(m_addressEdit->text()).isEmpty()) {
        showCenteredMessage(this, QMessageBox::Warning, tr("Please input \"IP or Domain\""));
        m_addressEdit->setFocus();
        return;
    }
    // Empty means the type's default port (the launchers' rule); anything else must be a real port.
    const std::optional<quint16> port = catalog::parsePort(trimText(m_portEdit->text()));
    if (!port) {
        showCenteredMessage(this, QMessageBox::Warning, tr("\"Port\" must be a number from 1 to 65535"));
        m_portEdit->setFocus();
        m_portEdit->selectAll();
        return;
    }
    // Made once: a second OK after a failed save writes the same session again.
    if (m_sessionKey.isEmpty())
        m_sessionKey = catalog::createKey();

    QString script = m_scriptEdit->toPlainText();
    // Back to CR LF, the line ending setRecord converts from when loading.
    script.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // Written in Korvane's own form; of what the record held, only the members
    // the dialog does not show stay.
    catalog::SessionRecord record;
    record.extra = m_record.extra;
    record.folderKey = m_folderKey;
    record.key = m_sessionKey;
    record.name = trimText(m_serverNameEdit->text());
    record.address = trimText(m_addressEdit->text());
    record.port = *port;
    record.user = trimText(m_userEdit->text());
    // Trimming drops leading and trailing spaces and blank lines of the whole script.
    record.script = trimText(script);
    record.protocol = m_serverTypeBox->currentIndex() == kRDPIndex ? catalog::Protocol::Rdp : catalog::Protocol::Ssh;
    // Only the active mode's credential is written, trimmed, so leading or trailing spaces of a
    // password are dropped; the other member keeps the fresh record's default.
    if (m_keyFileLoginButton->isChecked()) {
        record.login = catalog::SessionRecord::Login::KeyFile;
        record.keyFile = trimText(m_passwordEdit->text());
    } else {
        record.password = trimText(m_passwordEdit->text());
    }

    // Set before the save is tried, so it holds this attempt even when saving fails.
    m_savedJson = record.toJson();
    // host and saved are locals, so nothing after close() reads a member of the dialog.
    DialogHost& host = m_host;
    QString error;
    if (!host.sessionCatalog().saveSession(record, &error)) {
        // On failure the dialog stays open with the same session key, ready for another OK.
        host.reportError(error);
        return;
    }
    const QString saved = m_sessionKey;
    // Emitted before close, while the dialog still exists.
    Q_EMIT sessionSaved(saved);
    close();
    host.selectTreeNode(saved);
}

void SessionDialog::cancel()
{
    // Unsaved edits are dropped; WA_DeleteOnClose removes the dialog, after which current()
    // returns nullptr.
    close();
}

} // namespace korvane
