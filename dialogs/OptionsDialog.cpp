#include "dialogs/OptionsDialog.h"

#include "dialogs/DialogHost.h"
#include "dialogs/DialogParts.h"
#include "monitor/ReachChecks.h"

#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvane {

using namespace dialogparts;

namespace {

QPointer<OptionsDialog>& openDialog()
{
    static QPointer<OptionsDialog> instance;
    return instance;
}

const QString kFontNameKey = QStringLiteral("tree.font.name");
const QString kFontSizeKey = QStringLiteral("tree.font.size");
constexpr int kDefaultFontSize = 9;
const QString kIdleLockKey = QStringLiteral("lock.idle.minutes");

// The page of the reachability monitor: which checks it makes.
QComboBox* addMonitorPage(QTabWidget* pages, ReachChecks current)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsMonitor"));
    pages->addTab(page, QStringLiteral("Monitor"));
    auto* box = new QComboBox(page);
    box->setObjectName(QStringLiteral("cbxReachChecks"));
    box->setGeometry(80, 14, 200, 21);
    box->addItem(QStringLiteral("ICMP only"), reachChecksSetting(ReachChecks::IcmpOnly));
    box->addItem(QStringLiteral("TCP only"), reachChecksSetting(ReachChecks::TcpOnly));
    box->addItem(QStringLiteral("Both ICMP and TCP"), reachChecksSetting(ReachChecks::Both));
    box->setCurrentIndex(box->findData(reachChecksSetting(current)));
    auto* label = new QLabel(QStringLiteral("Check"), page);
    label->setObjectName(QStringLiteral("lblReachChecks"));
    label->setGeometry(10, 17, 66, 15);
    label->setBuddy(box);
    auto* hint = new QLabel(QStringLiteral("The session tree shows which servers answer. ICMP pings the host; TCP "
                                           "connects to the session's port (22 for SSH and 3389 for Remote Desktop "
                                           "when it has none)."),
                            page);
    hint->setObjectName(QStringLiteral("lblReachHint"));
    hint->setWordWrap(true);
    hint->setGeometry(10, 46, 390, 60);
    return box;
}

} // namespace

OptionsDialog::OptionsDialog(DialogHost& host) : QDialog(host.hostWindow()), m_host(host)
{
    if (OptionsDialog* previous = openDialog())
        previous->close();
    openDialog() = this;

    setObjectName(QStringLiteral("frmOption"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tool Options"));
    setFont(dialogFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(426, 286);

    QWidget* pagePanel = createPanel(this, QStringLiteral("Panel1"));
    pagePanel->setGeometry(0, 0, 426, 251);
    auto* panelLayout = new QVBoxLayout(pagePanel);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    auto* pages = new QTabWidget(pagePanel);
    pages->setObjectName(QStringLiteral("pgcMain"));
    pages->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 75px; }"));
    panelLayout->addWidget(pages);
    auto* basicPage = new QWidget;
    basicPage->setObjectName(QStringLiteral("tsMain"));
    pages->addTab(basicPage, QStringLiteral("Basic"));

    // A sample of the font being chosen; its text is never stored.
    m_fontSampleEdit = new QLineEdit(QStringLiteral("ABCDabcd가나다라1234#$#$"), basicPage);
    m_fontSampleEdit->setObjectName(QStringLiteral("edtTreeFont"));
    m_fontSampleEdit->setGeometry(80, 14, 200, 21);
    m_fontSampleEdit->setMaxLength(255);
    attachEditLabel(m_fontSampleEdit, QStringLiteral("Tree Font"), 10);
    m_fontButton = createImageButton(basicPage, QStringLiteral("btnTreeFont"), QStringLiteral("options/btnTreeFont"),
                                     QStringLiteral("Select Font..."));
    m_fontButton->setGeometry(284, 18, 18, 18);
    m_fontButton->setCursor(Qt::PointingHandCursor);

    // 0: a file with a master password stays open until it is locked by hand.
    m_idleLockSpin = new QSpinBox(basicPage);
    m_idleLockSpin->setObjectName(QStringLiteral("spnIdleLock"));
    m_idleLockSpin->setRange(0, 24 * 60);
    m_idleLockSpin->setSpecialValueText(QStringLiteral("never"));
    m_idleLockSpin->setSuffix(QStringLiteral(" min"));
    m_idleLockSpin->setGeometry(180, 46, 100, 21);
    auto* idleLabel = new QLabel(QStringLiteral("Lock after idle minutes"), basicPage);
    idleLabel->setObjectName(QStringLiteral("spnIdleLockLabel"));
    idleLabel->setGeometry(10, 48, 166, 17);
    idleLabel->setBuddy(m_idleLockSpin);
    m_idleLockSpin->setValue(qMax(0, m_host.setting(QString(), kIdleLockKey).toInt()));

    QWidget* buttonPanel = createPanel(this, QStringLiteral("Panel2"));
    buttonPanel->setGeometry(0, 251, 426, 35);
    m_okButton = new QPushButton(QStringLiteral("Ok"), buttonPanel);
    m_okButton->setObjectName(QStringLiteral("btnOk"));
    m_okButton->setGeometry(266, 4, 75, 25);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), buttonPanel);
    m_cancelButton->setObjectName(QStringLiteral("btnCancel"));
    m_cancelButton->setGeometry(346, 4, 75, 25);
    for (QPushButton* button : {m_okButton, m_cancelButton})
        button->setAutoDefault(false);

    const ReachChecks checks = reachChecksFromSetting(m_host.setting(QString(), QString::fromLatin1(kReachChecksKey)));
    m_storedReachChecks = reachChecksSetting(checks);
    m_reachChecksBox = addMonitorPage(pages, checks);

    onImageButtonClick(m_fontButton, this, [this] { chooseTreeFont(); });
    connect(m_okButton, &QPushButton::clicked, this, &OptionsDialog::applyOptions);
    connect(m_cancelButton, &QPushButton::clicked, this, &OptionsDialog::cancel);

    // The sample starts in the dialog's own face unless a tree font is stored.
    QFont sample = font();
    const QString name = m_host.setting(QString(), kFontNameKey);
    if (!name.isEmpty())
        sample.setFamily(name);
    bool isNumber = false;
    int size = m_host.setting(QString(), kFontSizeKey).toInt(&isNumber);
    // A size of zero or less is no font size either.
    if (!isNumber || size <= 0)
        size = kDefaultFontSize;
    sample.setPointSize(size);
    m_fontSampleEdit->setFont(sample);
}

OptionsDialog::~OptionsDialog() = default;

OptionsDialog* OptionsDialog::current()
{
    return openDialog();
}

OptionsDialog* OptionsDialog::showOptions(DialogHost& host)
{
    OptionsDialog* dialog = openDialog();
    if (!dialog)
        dialog = new OptionsDialog(host);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void OptionsDialog::chooseTreeFont()
{
    QFontDialog fontDialog(m_fontSampleEdit->font(), this);
    fontDialog.setObjectName(QStringLiteral("FontDialog1"));
    if (fontDialog.exec() == QDialog::Accepted)
        m_fontSampleEdit->setFont(fontDialog.selectedFont());
}

void OptionsDialog::applyOptions()
{
    // Only face and size reach the trees; style and effects stay in the sample.
    const QFont chosen = m_fontSampleEdit->font();
    m_host.setSetting(QString(), kFontNameKey, chosen.family());
    m_host.setSetting(QString(), kFontSizeKey, QString::number(chosen.pointSize()));
    // Written only when changed: a default nobody chose stays out of the file.
    const QString checks = m_reachChecksBox->currentData().toString();
    if (checks != m_storedReachChecks)
        m_host.setSetting(QString(), QString::fromLatin1(kReachChecksKey), checks);
    // Written only when changed: the settings file keeps what the user never touched.
    if (m_idleLockSpin->value() != qMax(0, m_host.setting(QString(), kIdleLockKey).toInt()))
        m_host.setSetting(QString(), kIdleLockKey, QString::number(m_idleLockSpin->value()));
    DialogHost& host = m_host;
    close();
    host.loadOptions();
}

void OptionsDialog::cancel()
{
    close();
}

} // namespace korvane
