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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace korvane {

using namespace dialogparts;

namespace {

QPointer<SessionDialog>& openDialog()
{
    static QPointer<SessionDialog> instance;
    return instance;
}

constexpr int kSSHIndex = 0;
constexpr int kRDPIndex = 1;
const QString kSSHPort = QStringLiteral("22");
const QString kRDPPort = QStringLiteral("3389");
constexpr int kMaxPort = 65535;

QLineEdit* makeEdit(QWidget* parent, const QString& name, const QRect& geometry, const QString& label)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setMaxLength(255);
    attachEditLabel(edit, label);
    return edit;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QPoint& at)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(at);
    label->adjustSize();
    return label;
}

} // namespace

SessionDialog::SessionDialog(DialogHost& host) : QDialog(host.hostWindow()), m_host(host)
{
    if (SessionDialog* previous = openDialog())
        previous->close();
    openDialog() = this;

    setObjectName(QStringLiteral("frmPuttyConfig"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Session Information"));
    setFont(dialogFont(QStringLiteral("맑은 고딕"), 9));
    setFixedSize(434, 407);

    QWidget* pagePanel = createPanel(this, QStringLiteral("Panel1"));
    pagePanel->setGeometry(0, 0, 434, 372);
    m_pages = new QTabWidget(pagePanel);
    m_pages->setObjectName(QStringLiteral("pgcMain"));
    m_pages->setGeometry(0, 0, 434, 372);
    // On the tab bar alone: a style sheet on an ancestor would cost the password box its mask character.
    m_pages->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 100px; min-height: 25px; }"));

    // Server Info: everything the launchers need.
    auto* loginPage = new QWidget;
    loginPage->setObjectName(QStringLiteral("tsLogin"));
    m_pages->addTab(loginPage, QStringLiteral("Server Info"));

    auto* serverTypeLabel =
        makeLabel(loginPage, QStringLiteral("lblServerType"), QStringLiteral("Server Type"), {18, 16});
    m_serverTypeBox = new QComboBox(loginPage);
    m_serverTypeBox->setObjectName(QStringLiteral("cbxServerType"));
    m_serverTypeBox->setGeometry(88, 13, 199, 22);
    m_serverTypeBox->addItems({QStringLiteral("SSH (Secure Shell)"), QStringLiteral("RDP (Remote Desktop)")});
    m_serverTypeBox->setCurrentIndex(kSSHIndex);
    serverTypeLabel->setBuddy(m_serverTypeBox);
    // Wider system fonts must not push the caption under the list.
    serverTypeLabel->move(qMin(serverTypeLabel->x(), m_serverTypeBox->x() - 3 - serverTypeLabel->width()),
                          serverTypeLabel->y());

    m_serverNameEdit =
        makeEdit(loginPage, QStringLiteral("edtServerName"), {88, 53, 200, 23}, QStringLiteral("Server Name"));
    m_addressEdit = makeEdit(loginPage, QStringLiteral("edtIP"), {88, 80, 200, 23}, QStringLiteral("IP or Domain"));
    m_portEdit = makeEdit(loginPage, QStringLiteral("edtPort"), {327, 80, 58, 23}, QStringLiteral("Port"));
    m_portEdit->setMaxLength(5);
    m_portEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_portEdit));
    m_portEdit->setText(QStringLiteral("22"));

    // Steps the port text itself; there is no spin box value behind it.
    auto* portArrows = new QWidget(loginPage);
    portArrows->setObjectName(QStringLiteral("UpDown1"));
    portArrows->setGeometry(385, 79, 17, 23);
    m_portUpButton = new QToolButton(portArrows);
    m_portUpButton->setObjectName(QStringLiteral("UpDown1Up"));
    m_portUpButton->setArrowType(Qt::UpArrow);
    m_portUpButton->setGeometry(0, 0, 17, 11);
    m_portDownButton = new QToolButton(portArrows);
    m_portDownButton->setObjectName(QStringLiteral("UpDown1Down"));
    m_portDownButton->setArrowType(Qt::DownArrow);
    m_portDownButton->setGeometry(0, 11, 17, 12);
    for (QToolButton* arrow : {m_portUpButton, m_portDownButton}) {
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
    }

    m_userEdit = makeEdit(loginPage, QStringLiteral("edtUserId"), {88, 120, 200, 23}, QStringLiteral("UserID"));
    m_passwordEdit = makeEdit(loginPage, QStringLiteral("edtPassword"), {88, 147, 200, 23}, QStringLiteral("Password"));
    m_passwordLabel = loginPage->findChild<QLabel*>(QStringLiteral("edtPasswordLabel"));
    // The mask character is taken from the style whenever the echo mode is set.
    m_passwordEdit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->installEventFilter(this);

    m_showPasswordButton =
        createImageButton(loginPage, QStringLiteral("btnShowPassword"), QStringLiteral("session/btnShowPassword"),
                          QStringLiteral("Show Password"));
    m_showPasswordButton->setGeometry(292, 147, 24, 24);
    // Shares the place of Show Password: at most one of the two is visible.
    m_keyFileButton = createImageButton(loginPage, QStringLiteral("btnPPK"), QStringLiteral("session/btnPPK"),
                                        QStringLiteral("Putty Private Key File"));
    m_keyFileButton->setGeometry(m_showPasswordButton->geometry());
    m_keyFileButton->hide();

    QWidget* loginModePanel = createPanel(loginPage, QStringLiteral("Panel3"));
    loginModePanel->setGeometry(88, 174, 217, 18);
    m_passwordLoginButton = new QRadioButton(QStringLiteral("Password"), loginModePanel);
    m_passwordLoginButton->setObjectName(QStringLiteral("rbKeyPassword"));
    m_passwordLoginButton->setGeometry(0, 0, 95, 18);
    m_passwordLoginButton->setChecked(true);
    m_keyFileLoginButton = new QRadioButton(QStringLiteral("Private Key File"), loginModePanel);
    m_keyFileLoginButton->setObjectName(QStringLiteral("rbKeyPPK"));
    m_keyFileLoginButton->setGeometry(95, 0, 122, 18);

    // Command and Etc have no visible tab: the script only travels from load to save.
    auto* commandPage = new QWidget;
    commandPage->setObjectName(QStringLiteral("tsOpt1"));
    m_pages->setTabVisible(m_pages->addTab(commandPage, QStringLiteral("Command")), false);
    auto* etcPage = new QWidget;
    etcPage->setObjectName(QStringLiteral("tsEtc"));
    m_pages->setTabVisible(m_pages->addTab(etcPage, QStringLiteral("Etc")), false);
    auto* scriptLabel = makeLabel(etcPage, QStringLiteral("Label1"), QStringLiteral("Init Script"), {17, 21});
    scriptLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_scriptEdit = new QPlainTextEdit(etcPage);
    m_scriptEdit->setObjectName(QStringLiteral("memoScript"));
    m_scriptEdit->setGeometry(75, 18, 334, 127);
    m_scriptEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scriptEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_scriptEdit->setFont(dialogFont(QStringLiteral("둗움체"), 9));
    makeLabel(etcPage, QStringLiteral("Label2"), QStringLiteral("리눅스만 사용가능한 옵션입니다."), {75, 160});
    makeLabel(etcPage, QStringLiteral("Label3"), QStringLiteral("마지막 라인에 /bin/bash 를 넣으세요."), {75, 181});

    QWidget* buttonPanel = createPanel(this, QStringLiteral("Panel2"));
    buttonPanel->setGeometry(0, 372, 434, 35);
    m_okButton = new QPushButton(QStringLiteral("Ok"), buttonPanel);
    m_okButton->setObjectName(QStringLiteral("btnOk"));
    m_okButton->setGeometry(276, 4, 75, 25);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), buttonPanel);
    m_cancelButton->setObjectName(QStringLiteral("btnCancel"));
    m_cancelButton->setGeometry(353, 4, 75, 25);
    // Enter in any box means OK; OK itself says what is still missing.
    for (QPushButton* button : {m_okButton, m_cancelButton})
        button->setAutoDefault(false);
    m_okButton->setDefault(true);

    setTabOrder(m_serverTypeBox, m_serverNameEdit);
    setTabOrder(m_serverNameEdit, m_addressEdit);
    setTabOrder(m_addressEdit, m_portEdit);
    setTabOrder(m_portEdit, m_userEdit);
    setTabOrder(m_userEdit, m_passwordEdit);
    setTabOrder(m_passwordEdit, m_passwordLoginButton);
    setTabOrder(m_passwordLoginButton, m_keyFileLoginButton);
    setTabOrder(m_keyFileLoginButton, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);

    connect(m_serverTypeBox, &QComboBox::activated, this, &SessionDialog::serverTypeChanged);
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
    m_record = record;
    m_serverTypeBox->setCurrentIndex(record.isRdp() ? kRDPIndex : kSSHIndex);
    serverTypeChanged();
    m_folderKey = record.folderKey;
    m_sessionKey = record.key;
    m_serverNameEdit->setText(record.name);
    m_addressEdit->setText(record.address);
    m_portEdit->setText(record.port);
    m_userEdit->setText(record.user);
    m_scriptEdit->setPlainText(QString(record.script).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    const QString& keyType = record.keyType;
    if (keyType.isEmpty() || keyType == catalog::SessionRecord::kKeyTypePassword) {
        m_passwordLoginButton->setChecked(true);
        passwordLoginChosen();
    } else if (keyType == catalog::SessionRecord::kKeyTypeKeyFile) {
        m_keyFileLoginButton->setChecked(true);
        keyFileLoginChosen();
    }
    // The record holds the value of its own mode only.
    m_passwordEdit->setText(record.secret);
    m_otherCredential.clear();
}

void SessionDialog::serverTypeChanged()
{
    const int type = m_serverTypeBox->currentIndex();
    // Only a default port follows the type; a port the user chose stays.
    const QString port = trimText(m_portEdit->text());
    const bool defaultPort = port.isEmpty() || port == kSSHPort || port == kRDPPort;
    if (type == kSSHIndex) {
        if (defaultPort)
            m_portEdit->setText(kSSHPort);
        m_passwordLoginButton->setEnabled(true);
        m_keyFileLoginButton->setEnabled(true);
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
    if (!m_passwordLoginButton->isChecked())
        return;
    m_keyFileButton->hide();
    m_showPasswordButton->show();
    showCredential(false);
    m_passwordEdit->setEnabled(true);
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
    m_passwordEdit->setEchoMode(QLineEdit::Normal);
}

void SessionDialog::showCredential(bool keyFile)
{
    if (keyFile != m_keyFileShown) {
        const QString shown = m_passwordEdit->text();
        m_passwordEdit->setText(m_otherCredential);
        m_otherCredential = shown;
        m_keyFileShown = keyFile;
    }
    // The label says what the box holds; it stays right-aligned before the box.
    m_passwordLabel->setText(keyFile ? QStringLiteral("Key File") : QStringLiteral("Password"));
    const int width = m_passwordLabel->sizeHint().width();
    const QRect label = m_passwordLabel->geometry();
    m_passwordLabel->setGeometry(label.right() + 1 - width, label.top(), width, label.height());
}

void SessionDialog::chooseKeyFile()
{
    const QString keyFolder = catalog::keyFolder(m_host.sessionFile());
    QFileDialog keyFileDialog(this, QStringLiteral("Select Private Key File"), keyFolder);
    keyFileDialog.setObjectName(QStringLiteral("OpenDialogPPK"));
    keyFileDialog.setAcceptMode(QFileDialog::AcceptOpen);
    keyFileDialog.setFileMode(QFileDialog::ExistingFile);
    keyFileDialog.setNameFilters({QStringLiteral("Putty Private Key Files (*.ppk)"), QStringLiteral("All Files (*)")});
    keyFileDialog.setDefaultSuffix(QStringLiteral("ppk"));
    if (keyFileDialog.exec() != QDialog::Accepted || keyFileDialog.selectedFiles().isEmpty())
        return;

    // The launchers look for a bare name in the key folder, so a session file can
    // travel together with its key folder; anything else keeps its full path.
    const QFileInfo chosen(QDir::cleanPath(keyFileDialog.selectedFiles().constFirst()));
    const bool inKeyFolder = chosen.absolutePath() == QDir::cleanPath(keyFolder);
    m_passwordEdit->setText(inKeyFolder ? chosen.fileName() : QDir::toNativeSeparators(chosen.absoluteFilePath()));
}

void SessionDialog::togglePasswordShown()
{
    m_passwordEdit->setEchoMode(m_passwordEdit->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                                  : QLineEdit::Password);
}

void SessionDialog::stepPort(PortStep direction)
{
    bool isNumber = false;
    int port = m_portEdit->text().toInt(&isNumber);
    if (!isNumber)
        port = 0;
    port = direction == PortStep::Up ? qMin(port + 1, kMaxPort) : qMax(port - 1, 1);
    m_portEdit->setText(QString::number(port));
}

bool SessionDialog::eventFilter(QObject* watched, QEvent* event)
{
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
    if (trimText(m_serverNameEdit->text()).isEmpty()) {
        showCenteredMessage(this, QMessageBox::Warning, QStringLiteral("Please input \"Server Name\""));
        m_serverNameEdit->setFocus();
        return;
    }
    if (trimText(m_addressEdit->text()).isEmpty()) {
        showCenteredMessage(this, QMessageBox::Warning, QStringLiteral("Please input \"IP or Domain\""));
        m_addressEdit->setFocus();
        return;
    }
    // Empty means the type's default port (the launchers' rule); anything else must be a real port.
    const QString port = trimText(m_portEdit->text());
    bool isNumber = false;
    const int portNumber = port.toInt(&isNumber);
    if (!port.isEmpty() && (!isNumber || portNumber < 1 || portNumber > kMaxPort)) {
        showCenteredMessage(this, QMessageBox::Warning, QStringLiteral("\"Port\" must be a number from 1 to 65535"));
        m_portEdit->setFocus();
        m_portEdit->selectAll();
        return;
    }
    // Made once: a second OK after a failed save writes the same session again.
    if (m_sessionKey.isEmpty())
        m_sessionKey = catalog::createKey();

    QString script = m_scriptEdit->toPlainText();
    script.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    catalog::SessionRecord record = m_record; // what the dialog does not show stays
    record.folderKey = m_folderKey;
    record.key = m_sessionKey;
    record.name = trimText(m_serverNameEdit->text());
    record.address = trimText(m_addressEdit->text());
    record.port = trimText(m_portEdit->text());
    record.user = trimText(m_userEdit->text());
    record.secret = trimText(m_passwordEdit->text());
    record.script = trimText(script);
    record.type = m_serverTypeBox->currentIndex() == kRDPIndex ? catalog::SessionRecord::kTypeRdp
                                                               : catalog::SessionRecord::kTypeSsh;
    record.keyType = m_keyFileLoginButton->isChecked() ? catalog::SessionRecord::kKeyTypeKeyFile
                                                       : catalog::SessionRecord::kKeyTypePassword;

    m_savedJson = record.toJson();
    DialogHost& host = m_host;
    QString error;
    if (!host.sessionCatalog().saveSession(record, &error)) {
        host.reportError(error);
        return;
    }
    const QString saved = m_sessionKey;
    Q_EMIT sessionSaved(saved);
    close();
    host.selectTreeNode(saved);
}

void SessionDialog::cancel()
{
    close();
}

} // namespace korvane
