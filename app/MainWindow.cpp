#include "app/MainWindow.h"

#include "app/ExitSignals.h"
#include "app/FileDialogs.h"
#include "app/ImportController.h"
#include "app/TypingBar.h"
#include "catalog/SqlCipher.h"
#include "config/SshDefaults.h"
#include "config/TextUtil.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/OptionsDialog.h"
#include "dialogs/SessionDialog.h"
#include "notes/NoteWindow.h"
#include "platform/WindowSystem.h"
#include "rdp/RdpLaunch.h"
#include "rdp/RdpSessionWindow.h"
#include "resources/AppIcon.h"
#include "resources/ButtonPictures.h"
#include "sessions/KeyboardHandOff.h"
#include "sessions/SessionOpeners.h"
#include "ssh/SshLaunch.h"
#include "ssh/SshSessionWindow.h"
#include "views/SessionFilterModel.h"
#include "views/SessionTreeView.h"
#include "views/TabStrip.h"
#include "widgets/FindBox.h"
#include "widgets/FontScale.h"
#include "widgets/ImageButton.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <fontconfig/fontconfig.h>

#include <future>

namespace korvane {

namespace {

// The program's own start (see prepareStart).
bool s_startPrepared = false;

constexpr int kDefaultPanelWidth = 150;
constexpr int kMinPanelWidth = 31; // a left panel is never 30 pixels or narrower
constexpr int kMaximisedNormalWidth = 1120;
constexpr int kMaximisedNormalHeight = 700;
// How often (10 ms apart) an exit without questions waits for open boxes to end.
constexpr int kExitAttempts = 300;
const char* const kHomepage = "https://quorlan.example/korvane";

QColor rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QWidget* makePanel(QWidget* parent, const char* name)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

ImageButton* makeButton(QWidget* parent, const char* name, const QString& hint, const QString& picture)
{
    auto* button = new ImageButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoSize(true);
    button->setPicture(buttonPicture(picture));
    const QPixmap disabled = disabledButtonPicture(picture);
    if (!disabled.isNull())
        button->setPictureDisable(disabled);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTipDuration(10000);
    return button;
}

// Rows of a fixed height, without the cost of a style sheet on a large tree.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    RowHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

// Borders of check boxes, radio buttons and edit fields, and focus frames,
// stand out against the dark panels (contrast above 3:1); Fusion draws them
// from the window colour, nearly invisible there.
const QColor kControlBorder(143, 153, 174);
const QColor kFocusFrame(86, 156, 214);

// Hints come up after 100 ms instead of the platform's usual delay; see above for the borders.
class KorvaneStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const bool enabled = option->state & State_Enabled;
        const QColor border = enabled ? kControlBorder : option->palette.color(QPalette::Disabled, QPalette::Text);
        switch (element) {
        case PE_IndicatorCheckBox:
        case PE_IndicatorRadioButton: {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
            const bool on = option->state & State_On;
            const QColor accent = enabled ? kFocusFrame : border;
            painter->setPen(QPen((option->state & State_HasFocus) ? kFocusFrame : border, 1.5));
            painter->setBrush(option->palette.color(QPalette::Base));
            if (element == PE_IndicatorRadioButton) {
                painter->drawEllipse(box);
                if (on) {
                    painter->setPen(Qt::NoPen);
                    painter->setBrush(accent);
                    painter->drawEllipse(box.adjusted(3, 3, -3, -3));
                }
            } else {
                painter->drawRoundedRect(box, 2, 2);
                const QColor mark = enabled ? option->palette.color(QPalette::Text) : border;
                if (on) {
                    painter->setPen(QPen(mark, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    painter->drawPolyline(QPolygonF({QPointF(box.left() + box.width() * 0.22, box.center().y()),
                                                     QPointF(box.left() + box.width() * 0.42, box.bottom() - box.height() * 0.22),
                                                     QPointF(box.right() - box.width() * 0.18, box.top() + box.height() * 0.25)}));
                } else if (option->state & State_NoChange) {
                    painter->setPen(QPen(mark, 2));
                    painter->drawLine(QPointF(box.left() + 3, box.center().y()), QPointF(box.right() - 3, box.center().y()));
                }
            }
            painter->restore();
            return;
        }
        case PE_FrameLineEdit: {
            painter->save();
            const bool focus = enabled && (option->state & State_HasFocus);
            painter->setPen(QPen(focus ? kFocusFrame : border, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
            if (focus)
                painter->drawRect(QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5));
            painter->restore();
            return;
        }
        case PE_Frame:
            if (widget && (widget->inherits("QPlainTextEdit") || widget->inherits("QTextEdit"))) {
                drawPrimitive(PE_FrameLineEdit, option, painter, widget);
                return;
            }
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        case PE_FrameFocusRect: {
            painter->save();
            painter->setPen(QPen(kFocusFrame, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
            painter->restore();
            return;
        }
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 100;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QAction* makeAction(QObject* parent, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

MainWindow::MainWindow(const QString& configName, QWidget* parent)
    : QMainWindow(parent), m_config(configName),
      // Read once: every session file of this run uses the same passphrase.
      m_catalog(std::make_unique<catalog::Catalog>(m_config.get(Config::SessionCipher).toString()))
{
    setObjectName(QStringLiteral("frmPTMain"));
    // The protocols this program opens; the rest of it opens any session the same way.
    sessions::registerOpener(
        catalog::Protocol::Ssh,
        [](SessionHost& host, const catalog::SessionRecord& record, const QString& folderName) -> HostedSessionWindow* {
            return ssh::openSshSession(host, record, folderName);
        });
    sessions::registerOpener(
        catalog::Protocol::Rdp,
        [](SessionHost& host, const catalog::SessionRecord& record, const QString& folderName) -> HostedSessionWindow* {
            return rdp::openRdpSession(host, record, folderName);
        });
    // A file made with the built-in passphrase opens without a master password also where db.cipher names another.
    m_catalog->store().setFallbackCipher(Config::builtInCipher());
    prefetchSessionKey(configName);
    setWindowTitle(QStringLiteral("Korvane"));
    // Every window of the program (dialogs, notes) shows it unless it has its own.
    QApplication::setWindowIcon(korvaneIcon());
    setWindowIcon(korvaneIcon());
    setMinimumSize(640, 480);
    resize(1242, 752);
    // The system font (fontconfig finds a Hangul face for Korean captions), at
    // the size the layout was drawn for unless the system's font is larger.
    QFont font = QApplication::font();
    font.setPointSizeF(followSystemFont(9));
    setFont(font);

    applyStyle();
    createControls();
    m_importController = new ImportController(*this, this);
    connect(m_importController, &ImportController::imported, this, &MainWindow::selectTreeNode);
    createMenus();
    createPopupMenus();
    createTools();
    applyColors();

    m_pingTimer = new QTimer(this);
    m_pingTimer->setObjectName(QStringLiteral("TimerPing"));
    m_pingTimer->setInterval(150);
    connect(m_pingTimer, &QTimer::timeout, this, &MainWindow::pingNext);
    createPingMonitor();

    // An error while opening the last session file is reported; the window still opens.
    m_sessionFile = m_config.get(Config::SessionFile).toString();
    if (!m_sessionFile.isEmpty() && QFileInfo::exists(m_sessionFile)) {
        setWindowTitle(QStringLiteral("Korvane [%1]").arg(QFileInfo(m_sessionFile).fileName()));
        if (std::exchange(s_startPrepared, false))
            m_loadAfterPaint = true;
        else
            loadLastFile();
    }
    updateEmptyTree();
    restorePlacement();
    restorePanelWidths();
    loadOptions();
    // Tools -> Options writes the settings; the window follows.
    connect(&m_config, &Config::changed, this, [this](Config::Key key) {
        if (key == Config::TreeFontFamily || key == Config::TreeFontSize)
            applyTreeFont();
        else if (key == Config::ReachabilityChecks)
            applyReachChecks();
        else if (key == Config::IdleLockMinutes)
            applyIdleLock();
    });
    if (m_config.get(Config::SessionsFillArea).toBool()) {
        m_fillAreaAction->setChecked(true);
        setSessionsFillArea(true);
    }
    setSshClientDefaults(QDir::homePath());
    while (m_tabStrip->count() > 0)
        m_tabStrip->removeTab(0);
    arrangeTabStrip();
}

void MainWindow::prefetchSessionKey(const QString& configName)
{
    const Config config(configName);
    const QString lastFile = config.get(Config::SessionFile).toString();
    if (!lastFile.isEmpty())
        catalog::prefetchSessionList(lastFile, config.get(Config::SessionCipher).toString());
}

void MainWindow::loadLastFile()
{
    m_loadAfterPaint = false;
    QString error;
    if (!m_catalog->load(m_sessionFile, &error)) {
        // Asked for once the window is on the screen.
        if (m_catalog->lastErrorNeedsPassword())
            QMetaObject::invokeMethod(this, &MainWindow::unlockAtStart, Qt::QueuedConnection);
        else
            reportError(error);
    } else {
        openPendingSession();
    }
    updateEmptyTree();
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (!m_loadAfterPaint || m_loadScheduled)
        return;
    // Once this paint is on the screen.
    m_loadScheduled = true;
    QMetaObject::invokeMethod(this, &MainWindow::loadAfterFirstPaint, Qt::QueuedConnection);
}

void MainWindow::loadAfterFirstPaint()
{
    // A file the user chose meanwhile wins.
    if (m_catalog->isOpen()) {
        m_loadAfterPaint = false;
        updateEmptyTree();
        return;
    }
    // While the rows are still being read on their thread the window stays
    // responsive; they are taken once they are there.
    if (catalog::isReadingAhead(m_sessionFile)) {
        QTimer::singleShot(5, this, &MainWindow::loadAfterFirstPaint);
        return;
    }
    loadLastFile();
}

void MainWindow::prepareStart(const QString& configName)
{
    s_startPrepared = true;
    catalog::prepareCipherLibrary();
    // One helper thread, so that the main thread keeps a core of its own on a
    // small machine. The font configuration and its caches come first (most of
    // the first text layout; fontconfig may be initialised from any thread and
    // Qt's own call then finds it done), then the key, which is needed later.
    // Waited for at exit.
    static std::future<void> helper = std::async(std::launch::async, [configName] {
        FcInit();
        prefetchSessionKey(configName);
    });
}

MainWindow::~MainWindow()
{
    tearDown();
    // Child windows destroyed from here on find no list to leave.
    m_tearingDown = true;
}

void MainWindow::applyStyle()
{
    // A dark Fusion look stands in for the visual style; the colour table goes on top.
    QApplication::setStyle(new KorvaneStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QPalette dark;
    dark.setColor(QPalette::Window, rgb(27, 34, 48));
    dark.setColor(QPalette::WindowText, rgb(220, 230, 244));
    dark.setColor(QPalette::Base, rgb(31, 36, 48));
    dark.setColor(QPalette::AlternateBase, rgb(36, 42, 55));
    dark.setColor(QPalette::Text, rgb(220, 230, 244));
    dark.setColor(QPalette::Button, rgb(36, 42, 55));
    dark.setColor(QPalette::ButtonText, rgb(220, 230, 244));
    dark.setColor(QPalette::Highlight, rgb(47, 58, 79));
    dark.setColor(QPalette::HighlightedText, rgb(255, 255, 255));
    dark.setColor(QPalette::ToolTipBase, rgb(255, 255, 205));
    dark.setColor(QPalette::ToolTipText, rgb(0, 0, 0));
    dark.setColor(QPalette::PlaceholderText, rgb(143, 153, 174));
    // Links (the About box) in the accent blue, readable on the dark background.
    dark.setColor(QPalette::Link, rgb(86, 156, 214));
    dark.setColor(QPalette::LinkVisited, rgb(86, 156, 214));
    dark.setColor(QPalette::Disabled, QPalette::Text, rgb(110, 118, 135));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, rgb(110, 118, 135));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, rgb(110, 118, 135));
    QApplication::setPalette(dark);
    // Hints: yellow, shown for ten seconds.
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, rgb(255, 255, 205));
    tips.setColor(QPalette::ToolTipText, rgb(0, 0, 0));
    QToolTip::setPalette(tips);
}

void MainWindow::createControls()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_splitter->setObjectName(QStringLiteral("Splitters"));
    m_splitter->setHandleWidth(4);
    m_splitter->setChildrenCollapsible(false);
    outer->addWidget(m_splitter, 1);

    // Session list.
    m_sessionPanel = makePanel(m_splitter, "pnlDBMain");
    m_sessionPanel->setMinimumWidth(kMinPanelWidth);
    auto* dbLayout = new QVBoxLayout(m_sessionPanel);
    dbLayout->setContentsMargins(0, 0, 0, 0);
    dbLayout->setSpacing(0);
    m_sessionPanelHeader = makePanel(m_sessionPanel, "pnlDBMainTab");
    m_sessionPanelHeader->setMinimumHeight(29);
    auto* dbTab = new QHBoxLayout(m_sessionPanelHeader);
    dbTab->setContentsMargins(8, 0, 4, 0);
    dbTab->setSpacing(2);
    auto* sessionListLabel = new QLabel(tr("Session List"), m_sessionPanelHeader);
    sessionListLabel->setObjectName(QStringLiteral("lblSessionList"));
    dbTab->addWidget(sessionListLabel);
    dbTab->addStretch(1);
    // Always clickable: before a session file exists it says why it cannot add one.
    m_addFolderButton =
        makeButton(m_sessionPanelHeader, "btnGroupAdd", tr("Add Folder"), QStringLiteral("main/btnGroupAdd"));
    m_addSessionButton =
        makeButton(m_sessionPanelHeader, "btnNewSession", tr("Add Session"), QStringLiteral("main/btnNewSession"));
    m_addSessionButton->setButtonEnabled(false);
    m_closeSessionPanelButton =
        makeButton(m_sessionPanelHeader, "btnSessionClose", QString(), QStringLiteral("main/btnSessionClose"));
    dbTab->addWidget(m_addFolderButton);
    dbTab->addWidget(m_addSessionButton);
    dbTab->addWidget(m_closeSessionPanelButton);
    dbLayout->addWidget(m_sessionPanelHeader);
    auto* dbLine = makePanel(m_sessionPanel, "pnlDBMainTabLine");
    dbLine->setFixedHeight(1);
    dbLayout->addWidget(dbLine);

    createSessionTree(m_sessionPanel);
    dbLayout->addWidget(createFindBox(m_sessionPanel));
    dbLayout->addWidget(m_sessionTree, 1);
    // Shown instead of the tree while it is empty.
    m_emptyTreePanel = makePanel(m_sessionPanel, "pnlEmptyTree");
    auto* emptyLayout = new QVBoxLayout(m_emptyTreePanel);
    emptyLayout->setContentsMargins(8, 12, 8, 8);
    emptyLayout->setSpacing(6);
    m_emptyTreeLabel = new QLabel(m_emptyTreePanel);
    m_emptyTreeLabel->setObjectName(QStringLiteral("lblEmptyTree"));
    m_emptyTreeLabel->setWordWrap(true);
    emptyLayout->addWidget(m_emptyTreeLabel);
    auto makeEmptyButton = [this](const char* name, const QString& caption) {
        auto* button = new QPushButton(caption, m_emptyTreePanel);
        button->setObjectName(QString::fromLatin1(name));
        m_emptyTreePanel->layout()->addWidget(button);
        return button;
    };
    m_emptyNewFileButton = makeEmptyButton("btnEmptyNewFile", tr("New Session File…"));
    m_emptyOpenFileButton = makeEmptyButton("btnEmptyOpenFile", tr("Open Session File…"));
    m_emptyAddFolderButton = makeEmptyButton("btnEmptyAddFolder", tr("Add Folder…"));
    m_emptyUnlockButton = makeEmptyButton("btnEmptyUnlock", tr("Unlock…"));
    connect(m_emptyUnlockButton, &QPushButton::clicked, this, &MainWindow::unlockSessionFile);
    emptyLayout->addStretch(1);
    dbLayout->addWidget(m_emptyTreePanel, 1);
    connect(m_emptyNewFileButton, &QPushButton::clicked, this, &MainWindow::newSessionFile);
    connect(m_emptyOpenFileButton, &QPushButton::clicked, this, &MainWindow::openSessionFile);
    connect(m_emptyAddFolderButton, &QPushButton::clicked, this, &MainWindow::addFolder);

    // Open sessions, hidden at start.
    m_openPanel = makePanel(m_splitter, "pnlOpenMain");
    m_openPanel->setMinimumWidth(kMinPanelWidth);
    auto* openLayout = new QVBoxLayout(m_openPanel);
    openLayout->setContentsMargins(0, 0, 0, 0);
    openLayout->setSpacing(0);
    m_openPanelHeader = makePanel(m_openPanel, "pnlOpenMainTab");
    m_openPanelHeader->setMinimumHeight(29);
    auto* openTab = new QHBoxLayout(m_openPanelHeader);
    openTab->setContentsMargins(8, 0, 4, 0);
    auto* openSessionsLabel = new QLabel(tr("Open Sessions"), m_openPanelHeader);
    openSessionsLabel->setObjectName(QStringLiteral("lblOpenSessions"));
    openTab->addWidget(openSessionsLabel);
    openTab->addStretch(1);
    m_closeOpenPanelButton =
        makeButton(m_openPanelHeader, "btnOpenClose", QString(), QStringLiteral("main/btnOpenClose"));
    openTab->addWidget(m_closeOpenPanelButton);
    openLayout->addWidget(m_openPanelHeader);
    auto* openLine = makePanel(m_openPanel, "pnlOpenMainTabLine");
    openLine->setFixedHeight(1);
    openLayout->addWidget(openLine);
    m_openSessionList = new QTreeWidget(m_openPanel);
    m_openSessionList->setObjectName(QStringLiteral("lvOpenList"));
    m_openSessionList->setHeaderHidden(true);
    m_openSessionList->setRootIsDecorated(false);
    m_openSessionList->setFrameShape(QFrame::NoFrame);
    m_openSessionList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_openSessionList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_openSessionList->setItemDelegate(new RowHeightDelegate(22, m_openSessionList));
    m_openSessionList->viewport()->installEventFilter(this);
    m_openSessionList->setFont(font());
    openLayout->addWidget(m_openSessionList, 1);
    m_openPanel->hide();

    // Tab strip above the child windows.
    auto* right = new QWidget(m_splitter);
    right->setObjectName(QStringLiteral("pnlClient"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    m_tabPanel = makePanel(right, "pnlTabMain");
    m_tabPanel->setMinimumHeight(30);
    auto* tabLayout = new QHBoxLayout(m_tabPanel);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    m_tabStrip = new TabStrip(m_tabPanel);
    m_tabStrip->setObjectName(QStringLiteral("TabManager"));
    tabLayout->addWidget(m_tabStrip);
    m_tabMenu = new QMenu(m_tabStrip);
    m_tabMenu->setObjectName(QStringLiteral("TabMenu"));
    connect(m_tabMenu, &QMenu::triggered, this, &MainWindow::tabMenuItemChosen);
    connect(m_tabStrip, &QTabBar::tabCloseRequested, this, &MainWindow::closeTab);
    connect(m_tabStrip, &QTabBar::tabBarClicked, this, [this](int index) {
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            tabClicked(index);
    });
    connect(m_tabStrip, &TabStrip::tabPopupMenu, this, &MainWindow::showTabMenu);
    attachTabActivation(true);
    rightLayout->addWidget(m_tabPanel);
    m_mdiArea = new QMdiArea(right);
    m_mdiArea->setObjectName(QStringLiteral("MDIClient"));
    m_mdiArea->setBackground(rgb(27, 34, 48));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rightLayout->addWidget(m_mdiArea, 1);
    // A session the user maximised stays so while the tabs switch to others.
    m_mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    m_mdiArea->viewport()->installEventFilter(this);

    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setStretchFactor(2, 1);
    m_splitter->handle(1)->setObjectName(QStringLiteral("SplitterDB"));
    m_splitter->handle(2)->setObjectName(QStringLiteral("SplitterSession"));
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { arrangeTabStrip(); });
    m_sessionPanel->installEventFilter(this);
    m_openPanel->installEventFilter(this);

    // Typing input bar.
    m_typingBar = new TypingBar(m_mdiArea, central);
    outer->addWidget(m_typingBar);

    setCentralWidget(central);

    connect(m_addFolderButton, &ImageButton::clicked, this, &MainWindow::addFolder);
    connect(m_closeSessionPanelButton, &ImageButton::clicked, this, &MainWindow::hideSessionTree);
    connect(m_closeOpenPanelButton, &ImageButton::clicked, this, &MainWindow::hideOpenSessionList);
    connect(m_addSessionButton, &ImageButton::clicked, this, &MainWindow::addSessionToSelectedFolder);
}

void MainWindow::createSessionTree(QWidget* parent)
{
    m_sessionModel = new SessionTreeModel(*m_catalog, this);
    // Rows pass through a filter model on their way to the view; it keeps the
    // model's order.
    m_sessionFilter = new SessionFilterModel(*m_catalog, *m_sessionModel, this);

    m_sessionTree = new SessionTreeView(parent);
    m_sessionTree->setObjectName(QStringLiteral("tvSessionList"));
    m_sessionTree->setModel(m_sessionFilter);
    m_sessionTree->setHeaderHidden(true);
    m_sessionTree->setRootIsDecorated(false);
    m_sessionTree->setIndentation(16);
    m_sessionTree->setIconSize(QSize(18, 18));
    m_sessionTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows move by drag and drop onto a folder, or onto the empty area (the
    // top level, for folders); the model moves them in the catalogue.
    m_sessionTree->setDragEnabled(true);
    m_sessionTree->setAcceptDrops(true);
    m_sessionTree->setDropIndicatorShown(true);
    m_sessionTree->setDragDropMode(QAbstractItemView::DragDrop);
    m_sessionTree->setDefaultDropAction(Qt::MoveAction);
    m_sessionTree->setDragDropOverwriteMode(true);
    m_sessionTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sessionTree->setFrameShape(QFrame::NoFrame);
    // Reachable with Tab too: the tree works from the keyboard.
    m_sessionTree->setFocusPolicy(Qt::StrongFocus);
    m_sessionTree->setUniformRowHeights(true);
    m_sessionTree->setToolTipDuration(10000);
    m_sessionTree->setExpandsOnDoubleClick(true);
    m_sessionTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sessionTree->setItemDelegate(new RowHeightDelegate(25, m_sessionTree));
    m_sessionTree->setFont(font());
    m_sessionTree->viewport()->installEventFilter(this);
    m_sessionTree->installEventFilter(this);
    // "Add Session" follows the selection, whether the mouse or the keyboard moved it.
    connect(m_sessionTree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndex selected = selectedIndex();
        m_addSessionButton->setButtonEnabled(selected.isValid() && SessionTreeModel::isFolder(selected));
    });
    connect(m_sessionTree, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { sessionTreeExpandedChanged(index, true); });
    connect(m_sessionTree, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { sessionTreeExpandedChanged(index, false); });
    connect(m_sessionModel, &QAbstractItemModel::modelReset, this, &MainWindow::sessionTreeReset);
    connect(m_sessionModel, &SessionTreeModel::moveFailed, this, &MainWindow::reportError);
    connect(m_sessionModel, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        for (int row = first; row <= last; ++row)
            expandRememberedFolder(m_sessionModel->index(row, 0, parent));
        if (!parent.isValid())
            updateEmptyTree();
    });
    connect(m_sessionModel, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
            m_addSessionButton->setButtonEnabled(selectedIndex().isValid() &&
                                                 SessionTreeModel::isFolder(selectedIndex()));
        if (!m_pingedKey.isEmpty() && !m_sessionModel->sessionIndex(m_pingedKey).isValid() &&
            !m_sessionModel->folderIndex(m_pingedKey).isValid())
            m_pingedKey.clear();
        updateEmptyTree();
    });
}

void MainWindow::createMenus()
{
    QMenu* file = menuBar()->addMenu(tr("File"));
    file->setObjectName(QStringLiteral("mm_File"));
    QAction* newDb = makeAction(this, "ac_NewDB", tr("New Session File"));
    newDb->setIconText(tr("New DB"));
    newDb->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(newDb, &QAction::triggered, this, &MainWindow::newSessionFile);
    file->addAction(newDb);
    QAction* openDb = makeAction(this, "mm_OpenDB", tr("Open Session File"));
    connect(openDb, &QAction::triggered, this, &MainWindow::openSessionFile);
    file->addAction(openDb);
    file->addSeparator();
    QAction* quickConnectAction = makeAction(this, "mm_QuickConnect", tr("Quick Connect…"));
    quickConnectAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    connect(quickConnectAction, &QAction::triggered, this, &MainWindow::showQuickConnect);
    file->addAction(quickConnectAction);
    m_recentMenu = file->addMenu(tr("Recent"));
    m_recentMenu->setObjectName(QStringLiteral("mm_Recent"));
    connect(m_recentMenu, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    fillRecentMenu();
    file->addSeparator();
    QMenu* importMenu = file->addMenu(tr("Import"));
    importMenu->setObjectName(QStringLiteral("mm_Import"));
    QAction* importSsh = makeAction(this, "mm_ImportSshConfig", tr("OpenSSH Configuration…"));
    connect(importSsh, &QAction::triggered, this, [this] { importOrExport(&ImportController::importOpenSshConfig); });
    importMenu->addAction(importSsh);
    QAction* importCsvAction = makeAction(this, "mm_ImportCsv", tr("CSV…"));
    connect(importCsvAction, &QAction::triggered, this, [this] { importOrExport(&ImportController::importCsv); });
    importMenu->addAction(importCsvAction);
    QMenu* exportMenu = file->addMenu(tr("Export"));
    exportMenu->setObjectName(QStringLiteral("mm_Export"));
    QAction* exportCsvAction = makeAction(this, "mm_ExportCsv", tr("CSV…"));
    connect(exportCsvAction, &QAction::triggered, this, [this] { importOrExport(&ImportController::exportCsv); });
    exportMenu->addAction(exportCsvAction);
    QAction* importPutty = makeAction(this, "mm_ImportPutty", tr("PuTTY Sessions…"));
    connect(importPutty, &QAction::triggered, this, [this] { importOrExport(&ImportController::importPuttySessions); });
    importMenu->addAction(importPutty);
    QAction* importRemmina = makeAction(this, "mm_ImportRemmina", tr("Remmina Profiles…"));
    connect(importRemmina, &QAction::triggered, this,
            [this] { importOrExport(&ImportController::importRemminaProfiles); });
    importMenu->addAction(importRemmina);
    QAction* importMRemoteNg = makeAction(this, "mm_ImportMRemoteNg", tr("mRemoteNG Connections…"));
    connect(importMRemoteNg, &QAction::triggered, this,
            [this] { importOrExport(&ImportController::importMRemoteNgConnections); });
    importMenu->addAction(importMRemoteNg);
    file->addSeparator();
    m_setPasswordAction = makeAction(this, "mm_SetMasterPassword", tr("Set Master Password…"));
    connect(m_setPasswordAction, &QAction::triggered, this, &MainWindow::setMasterPassword);
    m_changePasswordAction = makeAction(this, "mm_ChangeMasterPassword", tr("Change Master Password…"));
    connect(m_changePasswordAction, &QAction::triggered, this, &MainWindow::changeMasterPassword);
    m_removePasswordAction = makeAction(this, "mm_RemoveMasterPassword", tr("Remove Master Password…"));
    connect(m_removePasswordAction, &QAction::triggered, this, &MainWindow::removeMasterPassword);
    m_lockAction = makeAction(this, "mm_Lock", tr("Lock"));
    m_lockAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(m_lockAction, &QAction::triggered, this, &MainWindow::lockSessionFile);
    file->addActions({m_setPasswordAction, m_changePasswordAction, m_removePasswordAction, m_lockAction});
    connect(file, &QMenu::aboutToShow, this, &MainWindow::updatePasswordActions);
    updatePasswordActions();
    file->addSeparator();
    QAction* fileCloseAll = makeAction(this, "mm_FileCloseAll", tr("Close All"));
    fileCloseAll->setVisible(false);
    connect(fileCloseAll, &QAction::triggered, this, &MainWindow::askAndCloseAllSessions);
    file->addAction(fileCloseAll);
    file->addSeparator()->setVisible(false);
    QAction* exitAction = makeAction(this, "mm_Exit", tr("Exit"));
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    file->addAction(exitAction);

    QMenu* edit = menuBar()->addMenu(tr("Edit"));
    edit->setObjectName(QStringLiteral("mm_Edit"));
    m_undoAction = makeAction(this, "mm_Undo", tr("Undo"));
    m_undoAction->setShortcut(QKeySequence::Undo);
    m_undoAction->setEnabled(false);
    connect(m_undoAction, &QAction::triggered, this, &MainWindow::undoLastChange);
    connect(m_catalog.get(), &catalog::Catalog::undoChanged, m_undoAction, &QAction::setEnabled);
    edit->addAction(m_undoAction);
    edit->addSeparator();
    QAction* find = makeAction(this, "mm_Find", tr("Find…"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, &MainWindow::focusFindBox);
    edit->addAction(find);

    QMenu* view = menuBar()->addMenu(tr("View"));
    view->setObjectName(QStringLiteral("mm_View"));
    auto addCommand = [this](QMenu* menu, const char* name, const QString& caption, void (MainWindow::*slot)()) {
        QAction* action = makeAction(this, name, caption);
        connect(action, &QAction::triggered, this, slot);
        menu->addAction(action);
        return action;
    };
    addCommand(view, "mm_ViewSessionTree", tr("View Session List"), &MainWindow::toggleSessionTree);
    addCommand(view, "mm_OpenList", tr("View Open Sessions"), &MainWindow::toggleOpenSessionList);
    QMenu* clientSize = view->addMenu(tr("Client Size"));
    clientSize->setObjectName(QStringLiteral("mm_ClientSize"));
    addCommand(clientSize, "N_400X300", QStringLiteral("400 x 300"), &MainWindow::resizeSessionsTo400x300);
    addCommand(clientSize, "N_600x400", QStringLiteral("600 x 400"), &MainWindow::resizeSessionsTo600x400);
    view->addSeparator();
    m_fillAreaAction = makeAction(this, "mm_FillArea", tr("Sessions Fill the Area"));
    m_fillAreaAction->setCheckable(true);
    connect(m_fillAreaAction, &QAction::triggered, this, &MainWindow::setSessionsFillArea);
    view->addAction(m_fillAreaAction);

    QMenu* tools = menuBar()->addMenu(tr("Tools"));
    tools->setObjectName(QStringLiteral("mm_Tools"));
    QAction* options = makeAction(this, "Options1", tr("Options"));
    connect(options, &QAction::triggered, this, &MainWindow::showOptions);
    tools->addAction(options);
    tools->addSeparator();
    tools->addAction(makeAction(this, "Putty1", QStringLiteral("PuTTY")));
    tools->addAction(makeAction(this, "PuttyGenexe1", tr("PuTTY Key Generator")));
    tools->addAction(makeAction(this, "FileZilla1", tr("FileZilla FTP Client")));
    tools->addAction(makeAction(this, "WinSCPClient1", tr("WinSCP Client")));
    tools->addAction(makeAction(this, "RDPmstsc1", tr("RDP(Remote Desktop)")));

    QMenu* windows = menuBar()->addMenu(tr("Windows"));
    windows->setObjectName(QStringLiteral("mm_Windows"));
    addCommand(windows, "mm_Cascade", tr("Cascade"), &MainWindow::cascadeSessions);
    addCommand(windows, "mm_Tile", tr("Title"), &MainWindow::tileSessions)->setVisible(false);
    addCommand(windows, "mm_TitleHorz", tr("Tile Horizontally"), &MainWindow::tileSessionsHorizontally);
    addCommand(windows, "mm_TitleVert", tr("Tile Vertically"), &MainWindow::tileSessionsVertically);
    addCommand(windows, "mm_ArrangeIcons", tr("Arrange Icons"), &MainWindow::arrangeIcons)->setVisible(false);
    windows->addSeparator();
    addCommand(windows, "mm_CloseAll", tr("Close All"), &MainWindow::askAndCloseAllSessions);

    QMenu* help = menuBar()->addMenu(tr("Help"));
    help->setObjectName(QStringLiteral("mm_Help"));
    QAction* about = makeAction(this, "About1", tr("About"));
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
    help->addAction(about);
}

void MainWindow::createPopupMenus()
{
    m_folderMenu = new QMenu(this);
    m_folderMenu->setObjectName(QStringLiteral("popmGroup"));
    QAction* addSession = makeAction(m_folderMenu, "AddSession1", tr("Add Session"));
    connect(addSession, &QAction::triggered, this, &MainWindow::addSessionToSelectedFolder);
    QAction* groupModify = makeAction(m_folderMenu, "N_Group_Modify", tr("Modify"));
    connect(groupModify, &QAction::triggered, this, &MainWindow::modifySelectedFolder);
    QAction* groupDelete = makeAction(m_folderMenu, "N_Group_Delete", tr("Delete"));
    connect(groupDelete, &QAction::triggered, this, &MainWindow::deleteSelection);
    QAction* groupMove = makeAction(m_folderMenu, "N_Group_Move", tr("Move to…"));
    connect(groupMove, &QAction::triggered, this, &MainWindow::moveSelection);
    QAction* openAll = makeAction(m_folderMenu, "OpenAllSessions1", tr("Open All Sessions"));
    connect(openAll, &QAction::triggered, this, &MainWindow::openAllSessionsOfFolder);
    m_folderMenu->addActions({addSession, groupModify, groupDelete, groupMove});
    m_folderMenu->addSeparator();
    m_folderMenu->addAction(openAll);

    m_sessionMenu = new QMenu(this);
    m_sessionMenu->setObjectName(QStringLiteral("popmList"));
    QAction* open = makeAction(m_sessionMenu, "OpenSession1", tr("Open Session"));
    connect(open, &QAction::triggered, this, &MainWindow::openSelectedSessions);
    QAction* modify = makeAction(m_sessionMenu, "N_Session_Modify", tr("Modify"));
    connect(modify, &QAction::triggered, this, &MainWindow::modifySelectedSession);
    QAction* remove = makeAction(m_sessionMenu, "N_Session_Delete", tr("Delete"));
    connect(remove, &QAction::triggered, this, &MainWindow::deleteSelection);
    QAction* duplicate = makeAction(m_sessionMenu, "N_Session_Duplicate", tr("Duplicate"));
    connect(duplicate, &QAction::triggered, this, &MainWindow::duplicateSelection);
    QAction* move = makeAction(m_sessionMenu, "N_Session_Move", tr("Move to…"));
    connect(move, &QAction::triggered, this, &MainWindow::moveSelection);
    m_sessionMenu->addAction(open);
    m_sessionMenu->addSeparator();
    m_sessionMenu->addActions({modify, remove, duplicate, move});
    m_sftpSeparator = m_sessionMenu->addSeparator();
    m_sftpSeparator->setObjectName(QStringLiteral("N4"));
    const std::pair<const char*, const char*> sftp[] = {
        {"ftp1", "SFTP - Auto"}, {"ftpFileZilla", "SFTP - FileZilla"}, {"ftpWinSCP", "SFTP - WinSCP"}};
    for (const auto& [name, caption] : sftp) {
        QAction* action = makeAction(m_sessionMenu, name, QString::fromLatin1(caption));
        const QString client = QString::fromLatin1(caption).mid(7);
        connect(action, &QAction::triggered, this, [this, client] { openSftpClientOfSelection(client); });
        m_sessionMenu->addAction(action);
        m_sftpActions.append(action);
    }
    m_sessionMenu->addSeparator();
    QAction* note = makeAction(m_sessionMenu, "Note1", tr("Note"));
    connect(note, &QAction::triggered, this, &MainWindow::openSelectedNotes);
    m_sessionMenu->addAction(note);
    connect(m_sessionMenu, &QMenu::aboutToShow, this, &MainWindow::prepareSessionMenu);
}

void MainWindow::applyColors()
{
    setBackground(this, rgb(27, 34, 48));
    for (int i = 1; i < m_splitter->count(); ++i)
        setBackground(m_splitter->handle(i), rgb(63, 70, 89));
    for (QWidget* panel : {m_tabPanel, m_sessionPanelHeader, m_openPanel, m_openPanelHeader})
        setBackground(panel, rgb(36, 42, 55));
    for (QWidget* header : {m_sessionPanelHeader, m_openPanelHeader}) {
        QPalette palette = header->palette();
        palette.setColor(QPalette::WindowText, rgb(143, 153, 174));
        header->setPalette(palette);
    }
    for (const char* line : {"pnlDBMainTabLine", "pnlOpenMainTabLine"})
        setBackground(findChild<QWidget*>(QString::fromLatin1(line)), rgb(63, 70, 89));
    for (QAbstractItemView* tree :
         {static_cast<QAbstractItemView*>(m_sessionTree), static_cast<QAbstractItemView*>(m_openSessionList)}) {
        QPalette palette = tree->palette();
        palette.setColor(QPalette::Base, rgb(31, 36, 48));
        palette.setColor(QPalette::Window, rgb(31, 36, 48));
        palette.setColor(QPalette::Text, rgb(220, 230, 244));
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Highlight, rgb(47, 58, 79));
            palette.setColor(group, QPalette::HighlightedText, rgb(220, 230, 244));
        }
        tree->setPalette(palette);
    }
    setBackground(m_typingBar, rgb(36, 42, 55));
}

void MainWindow::arrangeTabStrip()
{
    // The tab strip heads the column right of the visible left panels, as wide
    // as what they leave; the layout keeps it there and the child area below it.
    m_tabPanel->parentWidget()->layout()->activate();
}

void MainWindow::loadOptions()
{
    applyTreeFont();
    applyReachChecks();
    applyIdleLock();
}

void MainWindow::applyTreeFont()
{
    // The family the user chose wins; without one the trees keep the window's font.
    const QString name = m_config.get(Config::TreeFontFamily).toString();
    const int size = m_config.get(Config::TreeFontSize).toInt();
    for (QAbstractItemView* tree :
         {static_cast<QAbstractItemView*>(m_sessionTree), static_cast<QAbstractItemView*>(m_openSessionList)}) {
        QFont font = tree->font();
        if (!name.isEmpty())
            font.setFamily(name);
        font.setPointSize(size);
        tree->setFont(font);
    }
}

void MainWindow::reportError(const QString& text)
{
    showCenteredMessage(this, QMessageBox::Critical, text);
}

void MainWindow::restorePlacement()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    auto centreOnPrimary = [&] {
        if (!primary)
            return;
        const QRect screen = primary->geometry();
        move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
    };

    if (m_config.get(Config::WindowMaximized).toBool()) {
        // Restoring from maximised gives a sensible size in the middle of the work area.
        QScreen* screen = this->screen() ? this->screen() : primary;
        const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        setGeometry((work.width() - kMaximisedNormalWidth) / 2, (work.height() - kMaximisedNormalHeight) / 2,
                    kMaximisedNormalWidth, kMaximisedNormalHeight);
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const QString position = m_config.get(Config::WindowPosition).toString();
    if (position.isEmpty()) {
        centreOnPrimary();
        return;
    }
    const TextRect rect = textToRect(position);
    if (QGuiApplication::screenAt(QPoint(rect.left, rect.top))) {
        move(rect.left, rect.top);
        resize(rect.right, rect.bottom); // the minimum size still applies
    } else {
        centreOnPrimary(); // the monitor it was on is gone
    }
}

void MainWindow::savePlacement()
{
    if (isMaximized()) {
        m_config.set(Config::WindowMaximized, true);
        return;
    }
    m_config.set(
        {{Config::WindowMaximized, false}, {Config::WindowPosition, rectToText({x(), y(), width(), height()})}});
}

void MainWindow::restorePanelWidths()
{
    auto widthSetting = [this](Config::Key key, int current) {
        const QVariant value = m_config.get(key);
        return value.isValid() ? qMax(value.toInt(), kMinPanelWidth) : current;
    };
    // Unless the user chose a width, wide enough for the panel's caption and buttons in any font.
    const int db =
        widthSetting(Config::SessionPanelWidth, qMax(kDefaultPanelWidth, m_sessionPanelHeader->sizeHint().width()));
    const int open =
        widthSetting(Config::OpenPanelWidth, qMax(kDefaultPanelWidth, m_openPanelHeader->sizeHint().width()));
    m_splitter->setSizes({db, open, qMax(width() - db - open, 100)});
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (m_mdiArea && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placementEvent(watched, event);
    if (event->type() == QEvent::Resize && !m_destroyed) {
        if (watched == m_sessionPanel && m_sessionPanel->isVisible())
            m_config.set(Config::SessionPanelWidth, m_sessionPanel->width());
        else if (watched == m_openPanel && m_openPanel->isVisible())
            m_config.set(Config::OpenPanelWidth, m_openPanel->width());
    } else if (m_sessionTree && watched == m_sessionTree->viewport() && event->type() == QEvent::MouseButtonPress) {
        sessionTreePressed(static_cast<QMouseEvent*>(event));
    } else if (m_openSessionList && watched == m_openSessionList->viewport() &&
               event->type() == QEvent::MouseButtonRelease) {
        openSessionListReleased(static_cast<QMouseEvent*>(event));
    } else if (m_sessionTree && watched == m_sessionTree && event->type() == QEvent::KeyPress) {
        if (sessionTreeKeyPressed(static_cast<QKeyEvent*>(event)) || startFindFromTree(static_cast<QKeyEvent*>(event)))
            return true;
    } else if (m_sessionTree && watched == m_sessionTree->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The press before it has selected the node; a folder still toggles open.
        sessionTreeDoubleClicked();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_exitingUnasked && !m_destroyed)
        NoteWindow::saveNotesIn(this);
    else if (!m_destroyed && (!mayCloseSessions() || !NoteWindow::mayCloseNotesIn(this))) {
        event->ignore();
        return;
    }
    tearDown();
    QMainWindow::closeEvent(event);
}

void MainWindow::exitWithoutQuestions()
{
    if (m_exitingUnasked)
        return;
    m_exitingUnasked = true;
    finishExitWithoutQuestions(0);
}

void MainWindow::exitOnSignals()
{
    if (findChild<ExitSignals*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* watcher = new ExitSignals(this);
    connect(watcher, &ExitSignals::received, this, &MainWindow::exitWithoutQuestions);
}

void MainWindow::finishExitWithoutQuestions(int attempt)
{
    // Menus go. A modal box is ended first, and the window closes once the
    // box's event loop has returned (10 ms later, from the loop below it), so
    // that nothing the closing destroys is still in use further up the stack.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
    if (QWidget* modal = QApplication::activeModalWidget(); modal && attempt < kExitAttempts) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(10, this, [this, attempt] { finishExitWithoutQuestions(attempt + 1); });
        return;
    }
    close();
    // Windows of their own (a notes window) would keep the program running.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void MainWindow::tearDown()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Closing sessions must not activate tabs on the way out.
    attachTabActivation(false);
    closeAllSessions();
    attachTabActivation(false);
    savePlacement();
    m_pingTimer->stop();
    m_catalog->store().close();
}

// ---- session file commands ----

void MainWindow::setCurrentFile(const QString& file)
{
    setWindowTitle(QStringLiteral("Korvane [%1]").arg(QFileInfo(file).fileName()));
    m_config.set(Config::SessionFile, file);
}

void MainWindow::updateEmptyTree()
{
    // The file about to be read is not announced as missing.
    const bool noFile = !m_catalog->isOpen() && !m_loadAfterPaint;
    const bool empty = !m_loadAfterPaint && (noFile || m_sessionModel->rowCount() == 0);
    if (isLocked()) {
        m_emptyTreeLabel->setText(tr("The session file \"%1\" is locked. Type its master password to "
                                     "see its sessions again.")
                                      .arg(QFileInfo(m_lockedFile).fileName()));
    } else {
        m_emptyTreeLabel->setText(noFile ? tr("No session file is open yet. Create one to keep your servers "
                                              "in, or open one you already have.")
                                         : tr("This session file has no folders yet. Add a folder, then add "
                                              "sessions to it."));
    }
    updatePasswordActions();
    m_emptyUnlockButton->setVisible(isLocked());
    m_emptyNewFileButton->setVisible(noFile && !isLocked());
    m_emptyOpenFileButton->setVisible(noFile && !isLocked());
    m_emptyAddFolderButton->setVisible(!noFile);
    m_emptyTreePanel->setVisible(empty);
    m_sessionTree->setVisible(!empty);
    if (m_findBox)
        m_findBox->parentWidget()->setVisible(!empty);
}

void MainWindow::newSessionFile()
{
    FileRequest request;
    request.save = true;
    request.title = tr("Create New File...");
    request.filter = QStringLiteral("*.dat (*.dat)");
    const QString proposed =
        QStringLiteral("kvn_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".dat");
    request.proposedFile =
        m_sessionFile.isEmpty() ? proposed : QFileInfo(m_sessionFile).absolutePath() + QLatin1Char('/') + proposed;
    const QString file = runFileDialog(this, request);
    if (file.isEmpty())
        return;
    // As for Open: a file that cannot be made leaves the current one in use.
    QString error;
    if (!m_catalog->create(file, &error)) {
        reportError(error);
        return;
    }
    forgetHiddenWindows();
    m_sessionFile = file;
    setCurrentFile(file);
    offerMasterPassword();
}

void MainWindow::openSessionFile()
{
    FileRequest request;
    request.title = tr("Open File...");
    request.filter = QStringLiteral("*.dat (*.dat)");
    request.proposedFile = m_sessionFile;
    const QString file = runFileDialog(this, request);
    if (file.isEmpty())
        return;
    // A file that cannot be opened leaves the current one in use, saves included;
    // so does a master password the user does not give.
    QString error;
    bool opened = m_catalog->open(file, &error);
    if (!opened && m_catalog->lastErrorNeedsPassword()) {
        const std::shared_ptr<const catalog::FileKey> key = askForKey(file);
        if (!key)
            return;
        opened = m_catalog->open(file, &error, key);
    }
    if (m_catalog->fileName() == file) {
        forgetHiddenWindows();
        m_sessionFile = file;
        setCurrentFile(file);
    }
    if (!opened)
        reportError(error);
}

// ---- session tree ----

catalog::SessionStore& MainWindow::sessionStore()
{
    return m_catalog->store();
}

void MainWindow::loadSessionList()
{
    if (!m_catalog->isOpen())
        return;
    QString error;
    if (!m_catalog->load(m_catalog->fileName(), &error, m_catalog->fileKey()))
        reportError(error);
}

void MainWindow::sessionTreeReset()
{
    // Another file (or the file read again): finding starts anew.
    m_expansionBeforeFind.clear();
    m_currentBeforeFind = QPersistentModelIndex();
    if (m_findBox)
        m_findBox->clear();
    m_pingedKey.clear();
    m_treeTag = 0;
    for (int row = 0; row < m_sessionModel->rowCount(); ++row)
        expandRememberedFolder(m_sessionModel->index(row, 0));
    m_treeTag = 1;
    m_addSessionButton->setButtonEnabled(false);
    updateEmptyTree();
    m_pingTimer->stop();
    m_pingTimer->start();
}

void MainWindow::expandRememberedFolder(const QModelIndex& folder)
{
    if (!SessionTreeModel::isFolder(folder))
        return;
    if (isFolderOpen(SessionTreeModel::key(folder))) {
        const int tag = m_treeTag;
        m_treeTag = 0; // no expansion is remembered for a row being shown
        m_sessionTree->expand(viewIndex(folder));
        m_treeTag = tag;
    }
    // The folders in it come first among its rows.
    for (int row = 0; row < m_sessionModel->rowCount(folder); ++row) {
        const QModelIndex child = m_sessionModel->index(row, 0, folder);
        if (!SessionTreeModel::isFolder(child))
            break;
        expandRememberedFolder(child);
    }
}

bool MainWindow::isFolderOpen(const QString& key) const
{
    return m_config.get(Config::FolderExpanded, key).toBool();
}

QModelIndex MainWindow::sourceIndex(const QModelIndex& viewIndex) const
{
    return m_sessionFilter->mapToSource(viewIndex);
}

QModelIndex MainWindow::viewIndex(const QModelIndex& sourceIndex) const
{
    return m_sessionFilter->mapFromSource(sourceIndex);
}

QString MainWindow::folderNameOf(const QModelIndex& index) const
{
    const QModelIndex folder = SessionTreeModel::isFolder(index) ? index : index.parent();
    return folder.data().toString();
}

QModelIndex MainWindow::selectedIndex() const
{
    // The current row when it is among the selected, else the first of them.
    const QItemSelectionModel* selection = m_sessionTree->selectionModel();
    if (selection->isSelected(selection->currentIndex()))
        return sourceIndex(selection->currentIndex());
    const QModelIndexList selected = selection->selectedRows();
    return selected.isEmpty() ? QModelIndex() : sourceIndex(selected.constFirst());
}

void MainWindow::sessionTreePressed(QMouseEvent* event)
{
    const QModelIndex hit = m_sessionTree->indexAt(event->position().toPoint());
    QItemSelectionModel* selection = m_sessionTree->selectionModel();
    if (!hit.isValid()) {
        m_sessionTree->setCurrentIndex(hit);
        m_sessionTree->clearSelection();
    } else if (selection->isSelected(hit)) {
        // A press on a selected row keeps the selection: the menu and a drag
        // act on all of it.
        selection->setCurrentIndex(hit, QItemSelectionModel::NoUpdate);
    } else if (!(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        m_sessionTree->setCurrentIndex(hit);
    } // with Ctrl or Shift the view extends the selection itself
    m_addSessionButton->setButtonEnabled(hit.isValid() && SessionTreeModel::isFolder(hit));
    if (hit.isValid() && event->button() == Qt::RightButton) {
        const QRect rect = m_sessionTree->visualRect(hit);
        const QPoint where = m_sessionTree->viewport()->mapToGlobal(rect.bottomLeft());
        // Shown after the press is handled, so the selection is in place.
        QMenu* menu = SessionTreeModel::isFolder(hit) ? m_folderMenu : m_sessionMenu;
        QTimer::singleShot(0, menu, [menu, where] { menu->popup(where); });
    }
}

void MainWindow::prepareSessionMenu()
{
    const std::optional<catalog::SessionRecord> record = m_sessionModel->session(selectedIndex());
    if (!record)
        return;
    const bool ssh = !record->isRdp();
    m_sftpSeparator->setVisible(ssh);
    for (QAction* action : std::as_const(m_sftpActions))
        action->setVisible(ssh);
}

void MainWindow::sessionTreeExpandedChanged(const QModelIndex& index, bool expanded)
{
    const QModelIndex folder = sourceIndex(index);
    if (!SessionTreeModel::isFolder(folder))
        return;
    m_sessionModel->setImage(folder, expanded ? FolderOpenIcon : FolderClosedIcon);
    // Folders opened for what is found are not the user's choice.
    if (m_treeTag == 1 && !m_finding)
        m_config.set(Config::FolderExpanded, expanded, SessionTreeModel::key(folder));
}

void MainWindow::openSession(const catalog::SessionRecord& record, const QString& folderName)
{
    if (m_opener)
        m_opener->openSession(record, folderName);
    else
        sessions::openSession(*this, record, folderName); // reports its own failure through this window
    // Written to the settings file once the session's program runs, not before it starts.
    rememberRecent(record.key);
}

void MainWindow::sessionTreeDoubleClicked()
{
    openSelectedSession();
}

bool MainWindow::sessionTreeKeyPressed(QKeyEvent* event)
{
    const QModelIndex item = selectedIndex();
    if (!item.isValid() || event->modifiers() & ~Qt::KeypadModifier)
        return false;
    const bool session = !SessionTreeModel::isFolder(item);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selectedItems().sessions.size() > 1)
            openSelectedSessions();
        else if (session)
            openSelectedSession();
        else
            m_sessionTree->setExpanded(viewIndex(item), !m_sessionTree->isExpanded(viewIndex(item)));
        return true;
    case Qt::Key_Delete:
        deleteSelection();
        return true;
    case Qt::Key_F2:
        session ? modifySelectedSession() : modifySelectedFolder();
        return true;
    default:
        return false;
    }
}

void MainWindow::selectTreeNode(const QString& key)
{
    QModelIndex found = m_sessionModel->folderIndex(key);
    if (!found.isValid())
        found = m_sessionModel->sessionIndex(key);
    const QModelIndex row = viewIndex(found);
    if (!row.isValid())
        return;
    if (row.parent().isValid())
        m_sessionTree->expand(row.parent()); // a new session shows in its folder
    m_sessionTree->setCurrentIndex(row);
    m_sessionTree->scrollTo(row);
}

void MainWindow::openSelectedSession()
{
    const std::optional<catalog::SessionRecord> selected = m_sessionModel->session(selectedIndex());
    if (!selected)
        return;
    // A copy: opening runs the event loop, which may change the catalogue.
    const catalog::SessionRecord record = *selected;
    const QString folderName = folderNameOf(selectedIndex());
    openSession(record, folderName);
}

void MainWindow::openSelectedNotes()
{
    const std::optional<catalog::SessionRecord> record = m_sessionModel->session(selectedIndex());
    if (!record)
        return;
    if (m_opener)
        m_opener->openNote(*record);
    else
        showNoteWindow(*record);
}

void MainWindow::addSessionToSelectedFolder()
{
    const QModelIndex item = selectedIndex();
    if (!item.isValid() || !SessionTreeModel::isFolder(item)) {
        m_addSessionButton->setButtonEnabled(false);
        return;
    }
    m_sessionDialog = new SessionDialog(*this); // it closes one that is still open
    m_sessionDialog->setFolderKey(SessionTreeModel::key(item));
    m_sessionDialog->show();
}

void MainWindow::modifySelectedFolder()
{
    const QModelIndex item = selectedIndex();
    const catalog::FolderRecord* record =
        item.isValid() && SessionTreeModel::isFolder(item) ? m_catalog->folder(SessionTreeModel::key(item)) : nullptr;
    if (!record)
        return;
    m_folderDialog = new FolderDialog(*this);
    m_folderDialog->setRecord(*record);
    m_folderDialog->show();
}

void MainWindow::modifySelectedSession()
{
    const std::optional<catalog::SessionRecord> record = m_sessionModel->session(selectedIndex());
    if (!record)
        return;
    m_sessionDialog = new SessionDialog(*this);
    m_sessionDialog->setRecord(*record);
    m_sessionDialog->show();
}

void MainWindow::showOptions()
{
    if (m_optionsDialog) {
        m_optionsDialog->show();
        m_optionsDialog->raise();
        m_optionsDialog->activateWindow();
        return;
    }
    m_optionsDialog = new OptionsDialog(*this);
    m_optionsDialog->show();
}

void MainWindow::showAbout()
{
    const QString homepage = QString::fromLatin1(kHomepage);
    const QString text =
        tr("<h3>Korvane %1</h3>"
           "<p>A session manager for system administrators: SSH and Remote Desktop hosts in one "
           "encrypted session file, opened as sessions inside one window.</p>"
           "<p>Released under the MIT License.</p>"
           "<p>Qt %2 (built with %3)<br>SQLCipher %4 on SQLite %5</p>"
           "<p><a href=\"%6\">%6</a></p>")
            .arg(QStringLiteral(KORVANE_VERSION), QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR),
                 catalog::cipherVersion().toHtmlEscaped(), catalog::sqliteVersion().toHtmlEscaped(), homepage);
    showAboutBox(this, tr("About Korvane"), text);
}

// ---- open sessions, tabs and window management ----

QString MainWindow::makeSessionTitle(const QString& serverName)
{
    ++m_titleCounter;
    return QStringLiteral("%1 [%2]").arg(serverName).arg(m_titleCounter);
}

void MainWindow::addOpenItem(const QString& title, const QString& serverName, QMdiSubWindow* form)
{
    auto* entry = new OpenSessionItem(m_openSessionList);
    entry->setText(0, title);
    entry->serverName = serverName;
    entry->form = form;
    // A new tab is active at once; it has no window yet, so activating it does nothing.
    const int index = m_tabStrip->addTab(title);
    m_tabStrip->setCurrentIndex(index);
    m_tabStrip->setTabWindow(index, form);
    placeNewWindow(form);
}

void MainWindow::removeOpenItem(QMdiSubWindow* form)
{
    if (m_tearingDown || !m_openSessionList)
        return;
    for (int i = 0; i < m_openSessionList->topLevelItemCount(); ++i) {
        auto* entry = static_cast<OpenSessionItem*>(m_openSessionList->topLevelItem(i));
        if (entry->form == form) {
            delete entry;
            break;
        }
    }
    const int index = m_tabStrip->indexOfWindow(form);
    if (index >= 0)
        m_tabStrip->removeTab(index);
}

void MainWindow::selectTabOf(QMdiSubWindow* form)
{
    const int index = m_tabStrip->indexOfWindow(form);
    if (index >= 0)
        m_tabStrip->setCurrentIndex(index);
}

QList<QMdiSubWindow*> MainWindow::sessionWindows() const
{
    QList<QMdiSubWindow*> children = m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    std::reverse(children.begin(), children.end());
    return children;
}

void MainWindow::attachTabActivation(bool attach)
{
    QObject::disconnect(m_tabActivation);
    if (attach)
        m_tabActivation = connect(m_tabStrip, &QTabBar::currentChanged, this, &MainWindow::currentTabChanged);
}

void MainWindow::showSessionWindow(QMdiSubWindow* form)
{
    if (!form)
        return;
    m_mdiArea->setActiveSubWindow(form);
    form->raise();
    form->setFocus();
    if (m_fillArea || isFitted(form))
        fitToFreeArea(form);
    else
        keepInView(form);
}

void MainWindow::activateSessionWindow(QMdiSubWindow* form)
{
    if (!form)
        return;
    showSessionWindow(form);
    // The user chose it: a hosted program in it gets the keyboard.
    if (KeyboardHandOff* keyboard = KeyboardHandOff::of(form))
        keyboard->chooseProgram();
}

void MainWindow::currentTabChanged(int index)
{
    // The current tab also follows the active window by itself: that alone
    // moves no keyboard. A click on a tab is the user's choice (below).
    if (index >= 0)
        showSessionWindow(qobject_cast<QMdiSubWindow*>(m_tabStrip->tabWindow(index)));
}

void MainWindow::tabClicked(int index)
{
    if (index >= 0)
        activateSessionWindow(qobject_cast<QMdiSubWindow*>(m_tabStrip->tabWindow(index)));
}

void MainWindow::closeTab(int index)
{
    // The window's destruction takes its entry and its tab, and only those.
    auto* form = qobject_cast<QMdiSubWindow*>(m_tabStrip->tabWindow(index));
    if (form && !NoteWindow::mayCloseNotesIn(form))
        return;
    delete form;
}

void MainWindow::addTabMenuItem(QMenu* menu, const QString& caption, int tag, int popupIndex)
{
    if (caption == QLatin1String("-")) {
        menu->addSeparator();
        return;
    }
    QAction* item = menu->addAction(caption);
    item->setData(tag);
    // Radio items up to the 85th tab; a longer menu is plain.
    if (tag != -1 && tag < 95) {
        item->setCheckable(true);
        item->setActionGroup(menu->findChild<QActionGroup*>());
        item->setChecked(tag >= 10 && tag - 10 == popupIndex);
    }
}

void MainWindow::showTabMenu(int index, const QPoint& globalPos)
{
    m_tabMenu->clear();
    delete m_tabMenu->findChild<QActionGroup*>();
    auto* group = new QActionGroup(m_tabMenu);
    group->setExclusive(true);
    addTabMenuItem(m_tabMenu, tr("Close All"), 0, index);
    addTabMenuItem(m_tabMenu, QStringLiteral("-"), 0, index);
    for (int i = 0; i < m_tabStrip->count(); ++i)
        addTabMenuItem(m_tabMenu, m_tabStrip->tabText(i), i + 10, index);
    m_tabMenu->popup(globalPos);
}

void MainWindow::tabMenuItemChosen(QAction* item)
{
    const int tag = item->data().toInt();
    if (tag == 0)
        askAndCloseAllSessions();
    else if (tag - 10 < m_tabStrip->count()) {
        m_tabStrip->setCurrentIndex(tag - 10);
        tabClicked(tag - 10);
    }
    m_tabStrip->update();
}

void MainWindow::openSessionListReleased(QMouseEvent* event)
{
    QTreeWidgetItem* hit = m_openSessionList->itemAt(event->position().toPoint());
    m_openSessionList->setCurrentItem(hit);
    if (!hit) {
        m_openSessionList->clearSelection();
        return;
    }
    activateSessionWindow(qobject_cast<QMdiSubWindow*>(static_cast<OpenSessionItem*>(hit)->form.data()));
}

bool MainWindow::mayCloseSessions()
{
    const qsizetype count = sessionWindows().size();
    if (count > 0 && m_config.get(Config::ConfirmCloseSessions).toBool()) {
        bool dontAsk = false;
        const QString text = count == 1 ? tr("Close 1 open session?") : tr("Close %1 open sessions?").arg(count);
        if (showCenteredQuestion(this, text, QMessageBox::Yes | QMessageBox::No, tr("Don't ask again"), &dontAsk) !=
            QMessageBox::Yes)
            return false;
        if (dontAsk)
            m_config.set(Config::ConfirmCloseSessions, false);
    }
    return true;
}

void MainWindow::askAndCloseAllSessions()
{
    if (mayCloseSessions() && NoteWindow::mayCloseNotesIn(m_mdiArea))
        closeAllSessions();
}

void MainWindow::closeAllSessions()
{
    attachTabActivation(false);
    try {
        const QList<QMdiSubWindow*> children = sessionWindows();
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            delete children.at(i);
    } catch (...) {
        // Windows not closed yet stay open; the tabs must work again either way.
    }
    attachTabActivation(true);
}

void MainWindow::tileChildren(Qt::Orientation orientation)
{
    // Horizontal: one above the other, each the full width; vertical: side by side.
    const QList<QMdiSubWindow*> children = sessionWindows();
    QList<QMdiSubWindow*> tiled;
    for (QMdiSubWindow* child : children) {
        if (!child->isMinimized() && child->isVisible())
            tiled.append(child);
    }
    if (tiled.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    const int n = static_cast<int>(tiled.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* child = tiled.at(i);
        if (child->isMaximized())
            child->showNormal();
        if (orientation == Qt::Horizontal) {
            const int top = area.height() * i / n;
            child->setGeometry(0, top, area.width(), area.height() * (i + 1) / n - top);
        } else {
            const int left = area.width() * i / n;
            child->setGeometry(left, 0, area.width() * (i + 1) / n - left, area.height());
        }
    }
}

void MainWindow::tileSessions()
{
    tileChildren(m_tileMode);
}

void MainWindow::tileSessionsHorizontally()
{
    m_tileMode = Qt::Horizontal;
    tileChildren(m_tileMode);
}

void MainWindow::tileSessionsVertically()
{
    m_tileMode = Qt::Vertical;
    tileChildren(m_tileMode);
}

void MainWindow::arrangeIcons()
{
    // Minimised windows in a row along the bottom edge.
    int left = 0;
    const int bottom = m_mdiArea->viewport()->height();
    for (QMdiSubWindow* child : sessionWindows()) {
        if (!child->isMinimized())
            continue;
        child->move(left, bottom - child->height());
        left += child->width();
    }
}

void MainWindow::setChildrenSize(int width, int height)
{
    const QList<QMdiSubWindow*> children = sessionWindows();
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        QMdiSubWindow* child = children.at(i);
        if (child->isMaximized() || child->isMinimized())
            child->showNormal();
        child->resize(width, height); // a child's size includes its frame
    }
}

void MainWindow::resizeSessionsTo400x300()
{
    setChildrenSize(400, 300);
}

void MainWindow::resizeSessionsTo600x400()
{
    setChildrenSize(600, 400);
}

void MainWindow::hideSessionTree()
{
    m_sessionPanel->hide();
    arrangeTabStrip();
}

void MainWindow::toggleSessionTree()
{
    m_sessionPanel->show();
    arrangeTabStrip();
}

void MainWindow::hideOpenSessionList()
{
    m_openPanel->hide();
    arrangeTabStrip();
}

void MainWindow::toggleOpenSessionList()
{
    // The splitter keeps the order: session list, open sessions, then the tabs.
    m_openPanel->show();
    arrangeTabStrip();
}

} // namespace korvane
