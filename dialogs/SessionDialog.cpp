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

QLineEdit* CreateEdit(QWidget* parent, const QString& name, const QRect& geometry, const QString& label)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setMaxLength(255);
    AttachEditLabel(edit, label);
    return edit;
}

QLabel* CreateLabel(QWidget* parent, const QString& name, const QString& text, const QPoint& at)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(at);
    label->adjustSize();
    return label;
}

} // namespace

SessionDialog::SessionDialog(DialogHost& host) : QDialog(host.HostWindow()), m_host(host)
{
    if (SessionDialog* previous = openDialog())
        previous->close();
    openDialog() = this;

    setObjectName(QStringLiteral("frmPuttyConfig"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Session Information"));
    setFont(DialogFont(QStringLiteral("맑은 고딕"), 9));
    setFixedSize(434, 407);

    QWidget* Panel1 = CreatePanel(this, QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 434, 372);
    pgcMain = new QTabWidget(Panel1);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    pgcMain->setGeometry(0, 0, 434, 372);
    // On the tab bar alone: a style sheet on an ancestor would cost the password box its mask character.
    pgcMain->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 100px; min-height: 25px; }"));

    // Server Info: everything the launchers need.
    auto* tsLogin = new QWidget;
    tsLogin->setObjectName(QStringLiteral("tsLogin"));
    pgcMain->addTab(tsLogin, QStringLiteral("Server Info"));

    auto* lblServerType = CreateLabel(tsLogin, QStringLiteral("lblServerType"), QStringLiteral("Server Type"), {18, 16});
    cbxServerType = new QComboBox(tsLogin);
    cbxServerType->setObjectName(QStringLiteral("cbxServerType"));
    cbxServerType->setGeometry(88, 13, 199, 22);
    cbxServerType->addItems({QStringLiteral("SSH (Secure Shell)"), QStringLiteral("RDP (Remote Desktop)")});
    cbxServerType->setCurrentIndex(kSSHIndex);
    lblServerType->setBuddy(cbxServerType);
    // Wider system fonts must not push the caption under the list.
    lblServerType->move(qMin(lblServerType->x(), cbxServerType->x() - 3 - lblServerType->width()), lblServerType->y());

    edtServerName = CreateEdit(tsLogin, QStringLiteral("edtServerName"), {88, 53, 200, 23}, QStringLiteral("Server Name"));
    edtIP = CreateEdit(tsLogin, QStringLiteral("edtIP"), {88, 80, 200, 23}, QStringLiteral("IP or Domain"));
    edtPort = CreateEdit(tsLogin, QStringLiteral("edtPort"), {327, 80, 58, 23}, QStringLiteral("Port"));
    edtPort->setMaxLength(5);
    edtPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edtPort));
    edtPort->setText(QStringLiteral("22"));

    // Steps the port text itself; there is no spin box value behind it.
    auto* UpDown1 = new QWidget(tsLogin);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setGeometry(385, 79, 17, 23);
    UpDown1Up = new QToolButton(UpDown1);
    UpDown1Up->setObjectName(QStringLiteral("UpDown1Up"));
    UpDown1Up->setArrowType(Qt::UpArrow);
    UpDown1Up->setGeometry(0, 0, 17, 11);
    UpDown1Down = new QToolButton(UpDown1);
    UpDown1Down->setObjectName(QStringLiteral("UpDown1Down"));
    UpDown1Down->setArrowType(Qt::DownArrow);
    UpDown1Down->setGeometry(0, 11, 17, 12);
    for (QToolButton* arrow : {UpDown1Up, UpDown1Down}) {
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
    }

    edtUserId = CreateEdit(tsLogin, QStringLiteral("edtUserId"), {88, 120, 200, 23}, QStringLiteral("UserID"));
    edtPassword = CreateEdit(tsLogin, QStringLiteral("edtPassword"), {88, 147, 200, 23}, QStringLiteral("Password"));
    edtPasswordLabel = tsLogin->findChild<QLabel*>(QStringLiteral("edtPasswordLabel"));
    // The mask character is taken from the style whenever the echo mode is set.
    edtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->installEventFilter(this);

    btnShowPassword = CreateImageButton(tsLogin, QStringLiteral("btnShowPassword"),
                                        QStringLiteral("session/btnShowPassword"), QStringLiteral("Show Password"));
    btnShowPassword->setGeometry(292, 147, 24, 24);
    // Shares the place of Show Password: at most one of the two is visible.
    btnPPK = CreateImageButton(tsLogin, QStringLiteral("btnPPK"), QStringLiteral("session/btnPPK"),
                               QStringLiteral("Putty Private Key File"));
    btnPPK->setGeometry(btnShowPassword->geometry());
    btnPPK->hide();

    QWidget* Panel3 = CreatePanel(tsLogin, QStringLiteral("Panel3"));
    Panel3->setGeometry(88, 174, 217, 18);
    rbKeyPassword = new QRadioButton(QStringLiteral("Password"), Panel3);
    rbKeyPassword->setObjectName(QStringLiteral("rbKeyPassword"));
    rbKeyPassword->setGeometry(0, 0, 95, 18);
    rbKeyPassword->setChecked(true);
    rbKeyPPK = new QRadioButton(QStringLiteral("Private Key File"), Panel3);
    rbKeyPPK->setObjectName(QStringLiteral("rbKeyPPK"));
    rbKeyPPK->setGeometry(95, 0, 122, 18);

    // Command and Etc have no visible tab: the script only travels from load to save.
    auto* tsOpt1 = new QWidget;
    tsOpt1->setObjectName(QStringLiteral("tsOpt1"));
    pgcMain->setTabVisible(pgcMain->addTab(tsOpt1, QStringLiteral("Command")), false);
    auto* tsEtc = new QWidget;
    tsEtc->setObjectName(QStringLiteral("tsEtc"));
    pgcMain->setTabVisible(pgcMain->addTab(tsEtc, QStringLiteral("Etc")), false);
    auto* Label1 = CreateLabel(tsEtc, QStringLiteral("Label1"), QStringLiteral("Init Script"), {17, 21});
    Label1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    memoScript = new QPlainTextEdit(tsEtc);
    memoScript->setObjectName(QStringLiteral("memoScript"));
    memoScript->setGeometry(75, 18, 334, 127);
    memoScript->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoScript->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoScript->setFont(DialogFont(QStringLiteral("둗움체"), 9));
    CreateLabel(tsEtc, QStringLiteral("Label2"), QStringLiteral("리눅스만 사용가능한 옵션입니다."), {75, 160});
    CreateLabel(tsEtc, QStringLiteral("Label3"), QStringLiteral("마지막 라인에 /bin/bash 를 넣으세요."), {75, 181});

    QWidget* Panel2 = CreatePanel(this, QStringLiteral("Panel2"));
    Panel2->setGeometry(0, 372, 434, 35);
    btnOk = new QPushButton(QStringLiteral("Ok"), Panel2);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(276, 4, 75, 25);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), Panel2);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(353, 4, 75, 25);
    // Enter in any box means OK; OK itself says what is still missing.
    for (QPushButton* button : {btnOk, btnCancel})
        button->setAutoDefault(false);
    btnOk->setDefault(true);

    setTabOrder(cbxServerType, edtServerName);
    setTabOrder(edtServerName, edtIP);
    setTabOrder(edtIP, edtPort);
    setTabOrder(edtPort, edtUserId);
    setTabOrder(edtUserId, edtPassword);
    setTabOrder(edtPassword, rbKeyPassword);
    setTabOrder(rbKeyPassword, rbKeyPPK);
    setTabOrder(rbKeyPPK, btnOk);
    setTabOrder(btnOk, btnCancel);

    connect(cbxServerType, &QComboBox::activated, this, &SessionDialog::cbxServerTypeChange);
    connect(rbKeyPassword, &QRadioButton::toggled, this, &SessionDialog::rbKeyPasswordClick);
    connect(rbKeyPPK, &QRadioButton::toggled, this, &SessionDialog::rbKeyPPKClick);
    connect(UpDown1Up, &QToolButton::clicked, this, [this] { UpDown1ChangingEx(TStep::Up); });
    connect(UpDown1Down, &QToolButton::clicked, this, [this] { UpDown1ChangingEx(TStep::Down); });
    OnImageButtonMouseDown(btnShowPassword, this, [this] { btnShowPasswordMouseDown(); });
    OnImageButtonClick(btnPPK, this, [this] { btnPPKClick(); });
    connect(btnOk, &QPushButton::clicked, this, &SessionDialog::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &SessionDialog::btnCancelClick);

    pgcMain->setCurrentWidget(tsLogin);
    cbxServerType->setFocus();
}

SessionDialog::~SessionDialog() = default;

SessionDialog* SessionDialog::Current()
{
    return openDialog();
}

void SessionDialog::SetRecord(const catalog::SessionRecord& record)
{
    FRecord = record;
    cbxServerType->setCurrentIndex(record.isRdp() ? kRDPIndex : kSSHIndex);
    cbxServerTypeChange();
    FCID = record.folderKey;
    FSID = record.key;
    edtServerName->setText(record.name);
    edtIP->setText(record.address);
    edtPort->setText(record.port);
    edtUserId->setText(record.user);
    memoScript->setPlainText(QString(record.script).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    const QString& keyType = record.keyType;
    if (keyType.isEmpty() || keyType == catalog::SessionRecord::kKeyTypePassword) {
        rbKeyPassword->setChecked(true);
        rbKeyPasswordClick();
    } else if (keyType == catalog::SessionRecord::kKeyTypeKeyFile) {
        rbKeyPPK->setChecked(true);
        rbKeyPPKClick();
    }
    // The record holds the value of its own mode only.
    edtPassword->setText(record.secret);
    FOtherCredential.clear();
}

void SessionDialog::cbxServerTypeChange()
{
    const int type = cbxServerType->currentIndex();
    // Only a default port follows the type; a port the user chose stays.
    const QString port = TrimText(edtPort->text());
    const bool defaultPort = port.isEmpty() || port == kSSHPort || port == kRDPPort;
    if (type == kSSHIndex) {
        if (defaultPort)
            edtPort->setText(kSSHPort);
        rbKeyPassword->setEnabled(true);
        rbKeyPPK->setEnabled(true);
        btnPPK->setVisible(rbKeyPPK->isChecked());
        btnShowPassword->setVisible(rbKeyPassword->isChecked());
    } else if (type == kRDPIndex) {
        if (defaultPort)
            edtPort->setText(kRDPPort);
        // Remote Desktop logs in with a password only.
        rbKeyPassword->setChecked(true);
        rbKeyPassword->setEnabled(false);
        rbKeyPPK->setEnabled(false);
        btnPPK->hide();
        btnShowPassword->show();
    }
}

void SessionDialog::rbKeyPasswordClick()
{
    if (!rbKeyPassword->isChecked())
        return;
    btnPPK->hide();
    btnShowPassword->show();
    ShowCredential(false);
    edtPassword->setEnabled(true);
    edtPassword->setEchoMode(QLineEdit::Password);
}

void SessionDialog::rbKeyPPKClick()
{
    if (!rbKeyPPK->isChecked())
        return;
    btnPPK->show();
    btnShowPassword->hide();
    ShowCredential(true);
    // Only the key file chooser fills the box in key mode.
    edtPassword->setEnabled(false);
    edtPassword->setEchoMode(QLineEdit::Normal);
}

void SessionDialog::ShowCredential(bool keyFile)
{
    if (keyFile != FKeyFileShown) {
        const QString shown = edtPassword->text();
        edtPassword->setText(FOtherCredential);
        FOtherCredential = shown;
        FKeyFileShown = keyFile;
    }
    // The label says what the box holds; it stays right-aligned before the box.
    edtPasswordLabel->setText(keyFile ? QStringLiteral("Key File") : QStringLiteral("Password"));
    const int width = edtPasswordLabel->sizeHint().width();
    const QRect label = edtPasswordLabel->geometry();
    edtPasswordLabel->setGeometry(label.right() + 1 - width, label.top(), width, label.height());
}

void SessionDialog::btnPPKClick()
{
    const QString keyFolder = catalog::keyFolder(m_host.sessionFile());
    QFileDialog OpenDialogPPK(this, QStringLiteral("Select Private Key File"), keyFolder);
    OpenDialogPPK.setObjectName(QStringLiteral("OpenDialogPPK"));
    OpenDialogPPK.setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialogPPK.setFileMode(QFileDialog::ExistingFile);
    OpenDialogPPK.setNameFilters({QStringLiteral("Putty Private Key Files (*.ppk)"), QStringLiteral("All Files (*)")});
    OpenDialogPPK.setDefaultSuffix(QStringLiteral("ppk"));
    if (OpenDialogPPK.exec() != QDialog::Accepted || OpenDialogPPK.selectedFiles().isEmpty())
        return;

    // The launchers look for a bare name in the key folder, so a session file can
    // travel together with its key folder; anything else keeps its full path.
    const QFileInfo chosen(QDir::cleanPath(OpenDialogPPK.selectedFiles().constFirst()));
    const bool inKeyFolder = chosen.absolutePath() == QDir::cleanPath(keyFolder);
    edtPassword->setText(inKeyFolder ? chosen.fileName() : QDir::toNativeSeparators(chosen.absoluteFilePath()));
}

void SessionDialog::btnShowPasswordMouseDown()
{
    edtPassword->setEchoMode(edtPassword->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                             : QLineEdit::Password);
}

void SessionDialog::UpDown1ChangingEx(TStep direction)
{
    bool isNumber = false;
    int port = edtPort->text().toInt(&isNumber);
    if (!isNumber)
        port = 0;
    port = direction == TStep::Up ? qMin(port + 1, kMaxPort) : qMax(port - 1, 1);
    edtPort->setText(QString::number(port));
}

bool SessionDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtPassword && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Swallowed whole: the box gets no character and the dialog no default-button press.
            btnOkClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SessionDialog::btnOkClick()
{
    if (TrimText(edtServerName->text()).isEmpty()) {
        ShowCenteredMessage(this, QMessageBox::Warning, QStringLiteral("Please input \"Server Name\""));
        edtServerName->setFocus();
        return;
    }
    if (TrimText(edtIP->text()).isEmpty()) {
        ShowCenteredMessage(this, QMessageBox::Warning, QStringLiteral("Please input \"IP or Domain\""));
        edtIP->setFocus();
        return;
    }
    // Empty means the type's default port (the launchers' rule); anything else must be a real port.
    const QString port = TrimText(edtPort->text());
    bool isNumber = false;
    const int portNumber = port.toInt(&isNumber);
    if (!port.isEmpty() && (!isNumber || portNumber < 1 || portNumber > kMaxPort)) {
        ShowCenteredMessage(this, QMessageBox::Warning,
                            QStringLiteral("\"Port\" must be a number from 1 to 65535"));
        edtPort->setFocus();
        edtPort->selectAll();
        return;
    }
    // Made once: a second OK after a failed save writes the same session again.
    if (FSID.isEmpty())
        FSID = catalog::createKey();

    QString script = memoScript->toPlainText();
    script.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    catalog::SessionRecord record = FRecord; // what the dialog does not show stays
    record.folderKey = FCID;
    record.key = FSID;
    record.name = TrimText(edtServerName->text());
    record.address = TrimText(edtIP->text());
    record.port = TrimText(edtPort->text());
    record.user = TrimText(edtUserId->text());
    record.secret = TrimText(edtPassword->text());
    record.script = TrimText(script);
    record.type = cbxServerType->currentIndex() == kRDPIndex ? catalog::SessionRecord::kTypeRdp
                                                              : catalog::SessionRecord::kTypeSsh;
    record.keyType = rbKeyPPK->isChecked() ? catalog::SessionRecord::kKeyTypeKeyFile
                                           : catalog::SessionRecord::kKeyTypePassword;

    FSData = record.toJson();
    DialogHost& host = m_host;
    QString error;
    if (!host.sessionCatalog().saveSession(record, &error)) {
        host.ReportError(error);
        return;
    }
    const QString saved = FSID;
    close();
    host.SelectTreeNode(saved);
}

void SessionDialog::btnCancelClick()
{
    close();
}

} // namespace korvane
