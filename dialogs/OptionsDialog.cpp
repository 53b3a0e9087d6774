/*
 * Shows the tool options in tabs: tree font and idle lock on Basic, reachability checks on
 * Monitor. It reads the current values from the host's Config and writes them back on OK. A static
 * QPointer tracks the single open dialog, and showOptions reuses it or makes one and brings it to
 * the front. The font sample is both the preview and the value: chooseTreeFont sets its font, and
 * applyOptions reads the face and size from it. WA_DeleteOnClose frees the dialog when it closes.
 */
#include "dialogs/OptionsDialog.h"

#include "config/Config.h"
#include "dialogs/DialogHost.h"
#include "dialogs/DialogParts.h"
#include "monitor/ReachChecks.h"

#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvane {

using namespace dialogparts;

namespace {

// The QPointer clears itself once the dialog is freed, so current() and showOptions never get a
// deleted dialog.
QPointer<OptionsDialog>& openDialog()
{
    static QPointer<OptionsDialog> instance;
    return instance;
}

// The page of the reachability monitor: which checks it makes.
QComboBox* addMonitorPage(QTabWidget* pages, ReachChecks current)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("monitorPage"));
    pages->addTab(page, OptionsDialog::tr("Monitor"));
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(10, 14, 10, 10);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(11);
    grid->setColumnMinimumWidth(0, 66);
    grid->setColumnMinimumWidth(1, 200);
    grid->setColumnStretch(2, 1);
    auto* box = new QComboBox(page);
    box->setObjectName(QStringLiteral("reachChecksCombo"));
    // Each item's data is the setting text for that choice, so the combo's data can be compared
    // with the config and written to it directly.
    box->addItem(OptionsDialog::tr("ICMP only"), reachChecksSetting(ReachChecks::IcmpOnly));
    box->addItem(OptionsDialog::tr("TCP only"), reachChecksSetting(ReachChecks::TcpOnly));
    box->addItem(OptionsDialog::tr("Both ICMP and TCP"), reachChecksSetting(ReachChecks::Both));
    // If no item matches the current value, findData returns -1 and the combo shows no choice.
    box->setCurrentIndex(box->findData(reachChecksSetting(current)));
    auto* label = new QLabel(OptionsDialog::tr("Check"), page);
    label->setObjectName(QStringLiteral("reachChecksLabel"));
    label->setBuddy(box);
    auto* hint = new QLabel(OptionsDialog::tr("The session tree shows which servers answer. ICMP pings the host; TCP "
                                              "connects to the session's port (22 for SSH and 3389 for Remote "
                                              "Desktop when it has none)."),
                            page);
    hint->setObjectName(QStringLiteral("reachChecksHint"));
    hint->setWordWrap(true);
    grid->addWidget(label, 0, 0);
    grid->addWidget(box, 0, 1);
    grid->addWidget(hint, 1, 0, 1, 3);
    // The empty row takes the stretch, which keeps the controls at the top of a tall page.
    grid->setRowStretch(2, 1);
    return box;
}

} // namespace

OptionsDialog::OptionsDialog(DialogHost& host) : QDialog(host.hostWindow()), m_host(host)
{
    // A second dialog replaces the first; showOptions avoids this by reusing the open one.
    if (OptionsDialog* previous = openDialog())
        previous->close();
    openDialog() = this;

    setObjectName(QStringLiteral("optionsDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Tool Options"));
    setFont(dialogFont(8));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* pagePanel = createPanel(this, QStringLiteral("pagePanel"));
    auto* panelLayout = new QVBoxLayout(pagePanel);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    auto* pages = new QTabWidget(pagePanel);
    pages->setObjectName(QStringLiteral("pages"));
    pages->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 75px; }"));
    panelLayout->addWidget(pages);
    outer->addWidget(pagePanel, 1);
    auto* basicPage = new QWidget;
    basicPage->setObjectName(QStringLiteral("basicPage"));
    pages->addTab(basicPage, tr("Basic"));
    auto* grid = new QGridLayout(basicPage);
    grid->setContentsMargins(10, 14, 10, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(11);
    grid->setColumnMinimumWidth(0, 60);
    grid->setColumnMinimumWidth(1, 200);
    grid->setColumnStretch(3, 1);

    // A sample of the font being chosen; its text is never stored.
    m_fontSampleEdit = new QLineEdit(QStringLiteral("ABCDabcd가나다라1234#$#$"), basicPage);
    m_fontSampleEdit->setObjectName(QStringLiteral("treeFontSample"));
    m_fontSampleEdit->setMaxLength(255);
    m_fontButton = createImageButton(basicPage, QStringLiteral("treeFontButton"), QStringLiteral("options/btnTreeFont"),
                                     tr("Select Font..."));
    m_fontButton->setFixedSize(18, 18);
    m_fontButton->setCursor(Qt::PointingHandCursor);
    grid->addWidget(attachEditLabel(m_fontSampleEdit, QStringLiteral("treeFontLabel"), tr("Tree Font")), 0, 0);
    grid->addWidget(m_fontSampleEdit, 0, 1);
    grid->addWidget(m_fontButton, 0, 2);

    // 0: a file with a master password stays open until it is locked by hand.
    m_idleLockSpin = new QSpinBox(basicPage);
    m_idleLockSpin->setObjectName(QStringLiteral("idleLockSpin"));
    // Allows 0 to 1440 minutes, up to a day. 0 is shown as "never" through the special value text.
    m_idleLockSpin->setRange(0, 24 * 60);
    m_idleLockSpin->setSpecialValueText(tr("never"));
    m_idleLockSpin->setSuffix(tr(" min"));
    m_idleLockSpin->setMinimumWidth(100);
    auto* idleLabel = new QLabel(tr("Lock after idle minutes"), basicPage);
    idleLabel->setObjectName(QStringLiteral("idleLockLabel"));
    idleLabel->setBuddy(m_idleLockSpin);
    // Set after the range, so QSpinBox clamps a stored value: 2000 shows as 1440, and pressing OK
    // then writes 1440 as a change.
    m_idleLockSpin->setValue(m_host.config().get(Config::IdleLockMinutes).toInt());
    // The caption on the left, the box under the end of the font sample.
    auto* idleRow = new QHBoxLayout;
    idleRow->setSpacing(4);
    idleRow->addWidget(idleLabel);
    idleRow->addStretch(1);
    idleRow->addWidget(m_idleLockSpin);
    grid->addLayout(idleRow, 1, 0, 1, 2);
    grid->setRowStretch(2, 1);

    QWidget* buttonPanel = createPanel(this, QStringLiteral("buttonPanel"));
    auto* buttonRow = new QHBoxLayout(buttonPanel);
    buttonRow->setContentsMargins(6, 4, 5, 6);
    buttonRow->setSpacing(5);
    buttonRow->addStretch(1);
    m_okButton = new QPushButton(tr("Ok"), buttonPanel);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_cancelButton = new QPushButton(tr("Cancel"), buttonPanel);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton* button : {m_okButton, m_cancelButton}) {
        button->setAutoDefault(false);
        button->setMinimumSize(75, 25);
        buttonRow->addWidget(button);
    }
    outer->addWidget(buttonPanel);

    // The value goes through reachChecksFromSetting and back to text, so applyOptions compares
    // like with like: if the combo is left alone, it yields the same text and nothing is written.
    const ReachChecks checks = reachChecksFromSetting(m_host.config().get(Config::ReachabilityChecks).toString());
    m_storedReachChecks = reachChecksSetting(checks);
    m_reachChecksBox = addMonitorPage(pages, checks);
    // The size it always had, or more where the fonts need it.
    resize(QSize(426, 286).expandedTo(sizeHint()));

    // Only an ImageButton gets connected, and the lambda is tied to this so the connection ends
    // with the dialog.
    onImageButtonClick(m_fontButton, this, [this] { chooseTreeFont(); });
    connect(m_okButton, &QPushButton::clicked, this, &OptionsDialog::applyOptions);
    connect(m_cancelButton, &QPushButton::clicked, this, &OptionsDialog::cancel);

    // The sample starts in the dialog's own face unless a tree font is stored.
    QFont sample = font();
    const QString name = m_host.config().get(Config::TreeFontFamily).toString();
    if (!name.isEmpty())
        sample.setFamily(name);
    // The size is applied whether or not a family is stored. If the stored size is missing, toInt
    // gives 0, QFont ignores a size of 0 or less, and the sample keeps the dialog's size.
    sample.setPointSize(m_host.config().get(Config::TreeFontSize).toInt());
    m_fontSampleEdit->setFont(sample);
}

OptionsDialog::~OptionsDialog() = default;

OptionsDialog* OptionsDialog::current()
{
    return openDialog();
}

// Reuses the open dialog rather than replacing it, so edits not yet applied survive a second
// request.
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
    // Modal. It starts from the sample's current font, and the sample changes only if the dialog
    // is accepted.
    QFontDialog fontDialog(m_fontSampleEdit->font(), this);
    fontDialog.setObjectName(QStringLiteral("treeFontDialog"));
    if (fontDialog.exec() == QDialog::Accepted)
        m_fontSampleEdit->setFont(fontDialog.selectedFont());
}

void OptionsDialog::applyOptions()
{
    // Only face and size reach the trees; style and effects stay in the sample.
    const QFont chosen = m_fontSampleEdit->font();
    Config& config = m_host.config();
    // Face and size are written every time, even when unchanged, unlike the two settings below.
    config.set({{Config::TreeFontFamily, chosen.family()}, {Config::TreeFontSize, chosen.pointSize()}});
    // Written only when changed: a default nobody chose stays out of the file.
    const QString checks = m_reachChecksBox->currentData().toString();
    if (checks != m_storedReachChecks)
        config.set(Config::ReachabilityChecks, checks);
    // Written only when changed: the settings file keeps what the user never touched.
    if (m_idleLockSpin->value() != config.get(Config::IdleLockMinutes).toInt())
        config.set(Config::IdleLockMinutes, m_idleLockSpin->value());
    // The main window follows the settings' changed() signal.
    close();
}

void OptionsDialog::cancel()
{
    // Nothing is written: changes made in the dialog are dropped as it closes and is freed.
    close();
}

} // namespace korvane
