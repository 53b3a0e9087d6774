#include "dialogs/OptionsDialog.h"

#include "dialogs/DialogHost.h"
#include "dialogs/DialogParts.h"

#include <QFontDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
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

} // namespace

OptionsDialog::OptionsDialog(DialogHost& host) : QDialog(host.HostWindow()), m_host(host)
{
    if (OptionsDialog* previous = openDialog())
        previous->close();
    openDialog() = this;

    setObjectName(QStringLiteral("frmOption"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tool Options"));
    setFont(DialogFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(426, 286);

    QWidget* Panel1 = CreatePanel(this, QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 426, 251);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    auto* pgcMain = new QTabWidget(Panel1);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    pgcMain->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 75px; }"));
    panelLayout->addWidget(pgcMain);
    auto* tsMain = new QWidget;
    tsMain->setObjectName(QStringLiteral("tsMain"));
    pgcMain->addTab(tsMain, QStringLiteral("Basic"));

    // A sample of the font being chosen; its text is never stored.
    edtTreeFont = new QLineEdit(QStringLiteral("ABCDabcd가나다라1234#$#$"), tsMain);
    edtTreeFont->setObjectName(QStringLiteral("edtTreeFont"));
    edtTreeFont->setGeometry(80, 14, 200, 21);
    edtTreeFont->setMaxLength(255);
    AttachEditLabel(edtTreeFont, QStringLiteral("Tree Font"), 10);
    btnTreeFont = CreateImageButton(tsMain, QStringLiteral("btnTreeFont"), QStringLiteral("options/btnTreeFont"),
                                    QStringLiteral("Select Font..."));
    btnTreeFont->setGeometry(284, 18, 18, 18);
    btnTreeFont->setCursor(Qt::PointingHandCursor);

    QWidget* Panel2 = CreatePanel(this, QStringLiteral("Panel2"));
    Panel2->setGeometry(0, 251, 426, 35);
    btnOk = new QPushButton(QStringLiteral("Ok"), Panel2);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(266, 4, 75, 25);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), Panel2);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(346, 4, 75, 25);
    for (QPushButton* button : {btnOk, btnCancel})
        button->setAutoDefault(false);

    OnImageButtonClick(btnTreeFont, this, [this] { btnTreeFontClick(); });
    connect(btnOk, &QPushButton::clicked, this, &OptionsDialog::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &OptionsDialog::btnCancelClick);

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
    edtTreeFont->setFont(sample);
}

OptionsDialog::~OptionsDialog() = default;

OptionsDialog* OptionsDialog::Current()
{
    return openDialog();
}

OptionsDialog* OptionsDialog::ShowOptions(DialogHost& host)
{
    OptionsDialog* dialog = openDialog();
    if (!dialog)
        dialog = new OptionsDialog(host);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void OptionsDialog::btnTreeFontClick()
{
    QFontDialog FontDialog1(edtTreeFont->font(), this);
    FontDialog1.setObjectName(QStringLiteral("FontDialog1"));
    if (FontDialog1.exec() == QDialog::Accepted)
        edtTreeFont->setFont(FontDialog1.selectedFont());
}

void OptionsDialog::btnOkClick()
{
    // Only face and size reach the trees; style and effects stay in the sample.
    const QFont chosen = edtTreeFont->font();
    m_host.setSetting(QString(), kFontNameKey, chosen.family());
    m_host.setSetting(QString(), kFontSizeKey, QString::number(chosen.pointSize()));
    DialogHost& host = m_host;
    close();
    host.LoadOptions();
}

void OptionsDialog::btnCancelClick()
{
    close();
}

} // namespace korvane
