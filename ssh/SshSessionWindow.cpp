#include "ssh/SshSessionWindow.h"

#include "monitor/ServiceChecker.h"
#include "sessions/KeyboardHandOff.h"
#include "sessions/SessionHost.h"
#include "ssh/SshLaunch.h"
#include "widgets/ImageButton.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

using platform::WindowSystem;

namespace {

constexpr int kBorder = 3;
// PuTTY's settings box has its own title; it shares the program's window class.
const char* const kSettingsBoxTitle = "PuTTY Reconfiguration";
// PuTTY shows this box when a connection fails or breaks, and only then.
const char* const kFatalBoxTitle = "PuTTY Fatal Error";
// How long the look at the server after a failure may take.
constexpr int kProbeMs = 5000;

// Runs the event loop for up to ms milliseconds or until done() says so.
bool waitFor(int ms, const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace

SshSessionWindow::SshSessionWindow(SessionHost& host, qint64 puttyPid)
    : HostedSessionWindow(host, QStringLiteral("sshSessionWindow"), QStringLiteral("Putty Client"),
                          QStringLiteral("ssh")),
      m_puttyPid(puttyPid)
{
    QWidget* body = widget();
    QWidget* bar = menuPanel();
    auto* menu = new QHBoxLayout(bar);
    menu->setContentsMargins(3, 3, 3, 3);
    menu->setSpacing(6);
    const auto addButton = [&](const QString& name, const QString& picture, const QString& hint,
                               void (SshSessionWindow::*slot)()) {
        ImageButton* button = makeMenuButton(name, picture, hint);
        menu->addWidget(button);
        connect(button, &ImageButton::clicked, this, slot);
        return button;
    };
    m_puttyButtons << addButton(QStringLiteral("puttySettingsButton"), QStringLiteral("btnPuttyConfig"),
                                tr("Putty Config"), &SshSessionWindow::openPuttySettings);
    addButton(QStringLiteral("newSessionButton"), QStringLiteral("btnNewSession"), tr("New Session"),
              &SshSessionWindow::openNewSession);
    addButton(QStringLiteral("sftpButton"), QStringLiteral("btn_Ftp"), tr("Open SFTP Client"),
              &SshSessionWindow::openSftpClient);
    menu->addWidget(makeNoteButton(tr("Note")));
    menu->addWidget(makeSaveButton());
    auto* separator = new QWidget(bar);
    separator->setObjectName(QStringLiteral("toolBarSeparator"));
    separator->setFixedSize(1, 15);
    setBackground(separator, Qt::black);
    menu->addWidget(separator);
    m_puttyButtons << addButton(QStringLiteral("copyButton"), QStringLiteral("btnCopy"), tr("Copy"),
                                &SshSessionWindow::copyToClipboard);
    m_puttyButtons << addButton(QStringLiteral("pasteButton"), QStringLiteral("btnPaste"), tr("Paste"),
                                &SshSessionWindow::pasteFromClipboard);
    menu->addStretch(1);
    m_typingInputBox = new QCheckBox(tr("Typing Input"), bar);
    m_typingInputBox->setObjectName(QStringLiteral("typingInputCheck"));
    menu->addWidget(m_typingInputBox);

    m_terminal = new QWidget(body);
    auto* frameLayout = new QVBoxLayout(m_terminal);
    frameLayout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    m_puttyArea = new QWidget(m_terminal);
    m_puttyArea->setObjectName(QStringLiteral("puttyArea"));
    // PuTTY's window becomes a child of this one: it needs a window of its own.
    m_puttyArea->setAttribute(Qt::WA_NativeWindow);
    m_puttyArea->setFocusPolicy(Qt::StrongFocus);
    setBackground(m_puttyArea, Qt::black);
    m_puttyArea->installEventFilter(this);
    frameLayout->addWidget(m_puttyArea);
    bodyLayout()->addWidget(m_terminal, 1);

    // In place of the terminal once the connection has failed or broken.
    m_messagePanel = new QWidget(body);
    m_messagePanel->setObjectName(QStringLiteral("messagePanel"));
    setBackground(m_messagePanel, messageBackground());
    auto* messageLayout = new QVBoxLayout(m_messagePanel);
    messageLayout->addStretch(1);
    m_message = makeMessageLabel(m_messagePanel);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    messageLayout->addWidget(m_message);
    m_reconnect = new QPushButton(tr("Reconnect"), m_messagePanel);
    m_reconnect->setObjectName(QStringLiteral("reconnectButton"));
    connect(m_reconnect, &QPushButton::clicked, this, &SshSessionWindow::reconnect);
    messageLayout->addWidget(m_reconnect, 0, Qt::AlignHCenter);
    messageLayout->addStretch(1);
    m_messagePanel->hide();
    bodyLayout()->addWidget(m_messagePanel, 1);

    m_probeTimeout = new QTimer(this);
    m_probeTimeout->setSingleShot(true);
    m_probeTimeout->setInterval(kProbeMs);
    connect(m_probeTimeout, &QTimer::timeout, this,
            [this] { probeAnswered(tr("the server does not answer on port %1").arg(record().effectivePort())); });
    // PuTTY's dialogs (host key, errors, its settings) go over this window.
    WindowSystem& ws = WindowSystem::instance();
    connect(&ws, &WindowSystem::processWindowShown, this, &SshSessionWindow::puttyWindowShown);
    ws.watchProcessWindows(m_puttyPid, true);
    // PuTTY's end, and the end of its boxes, are reported as they happen.
    connect(&ws, &WindowSystem::windowHidden, this, &SshSessionWindow::windowHidden);
    connect(&ws, &WindowSystem::windowDestroyed, this, &SshSessionWindow::windowDestroyed);

    // PuTTY's window is taken in once the event loop is back: the session
    // window has been shown and activated by then.
    m_adoptTimer = new QTimer(this);
    m_adoptTimer->setSingleShot(true);
    m_adoptTimer->setInterval(0);
    connect(m_adoptTimer, &QTimer::timeout, this, &SshSessionWindow::adoptPutty);
}

void SshSessionWindow::hostPutty(platform::WindowHandle puttyWindow)
{
    m_puttyWindow = puttyWindow;
    WindowSystem::instance().watchWindow(m_puttyWindow, true);
    addToArea();
    resize(800, 480);
    show();
    m_adoptTimer->start();
    startActiveWatch();
    // A click into the terminal, or choosing the window, gives PuTTY the keyboard.
    setUpKeyboard(m_puttyArea, [this] { return m_adopted ? m_puttyWindow : 0; });
}

SshSessionWindow::~SshSessionWindow()
{
    releasePutty();
    if (m_puttyPid)
        WindowSystem::instance().watchProcessWindows(m_puttyPid, false);
}

QSize SshSessionWindow::initialTerminalSize()
{
    // 800 x 480 outside, less the frame, the tool bar, the active line and the border.
    return {800 - 2 * 4 - 2 * kBorder, 480 - 26 - kMenuHeight - kActiveLineHeight - 2 * kBorder - 4};
}

void SshSessionWindow::adoptPutty()
{
    m_adoptTimer->stop();
    WindowSystem& ws = WindowSystem::instance();
    if (!m_puttyWindow)
        return; // ended meanwhile
    if (!ws.adopt(m_puttyWindow, m_puttyArea->winId(), QPoint(0, 0))) {
        // Its window went before it could be taken in.
        puttyEnded();
        return;
    }
    m_adopted = true;
    scheduleActiveCheck();
    // A click into the terminal gives it the keyboard, and the click still reaches it.
    ws.focusOnClick(m_puttyArea->winId(), m_puttyWindow);
    sizePutty();
    // PuTTY may still be settling its own first size and answer ours with it;
    // on a busy machine that answer can come late. Fitting again a little
    // later makes it take the panel's size.
    for (int delay : {250, 1000, 3000})
        QTimer::singleShot(delay, this, &SshSessionWindow::sizePutty);
    keyboard()->programReady();
    // A dialog PuTTY showed before we listened.
    for (platform::WindowHandle window : ws.processWindows(m_puttyPid))
        puttyWindowShown(window, m_puttyPid);
}

void SshSessionWindow::attachPutty(platform::WindowHandle window, qint64 pid)
{
    WindowSystem& ws = WindowSystem::instance();
    if (m_puttyPid)
        ws.watchProcessWindows(m_puttyPid, false);
    m_puttyWindow = window;
    m_puttyPid = pid;
    m_adopted = false;
    m_failed = false;
    m_fatalBox = 0;
    m_settingsBox = 0;
    ws.watchProcessWindows(m_puttyPid, true);
    ws.watchWindow(m_puttyWindow, true);
    m_adoptTimer->start();
}

QString SshSessionWindow::message() const
{
    return m_messagePanel->isVisible() ? m_message->text() : QString();
}

void SshSessionWindow::showMessage(const QString& text)
{
    m_message->setText(text);
    m_messagePanel->setVisible(!text.isEmpty());
    m_terminal->setVisible(text.isEmpty());
    // The terminal's native window leaves the area it covered to be drawn
    // anew once the layout has settled.
    QTimer::singleShot(0, widget(), [body = widget()] { body->repaint(); });
    // PuTTY's own commands need PuTTY.
    for (ImageButton* button : std::as_const(m_puttyButtons))
        button->setButtonEnabled(text.isEmpty());
}

QString SshSessionWindow::serverName() const
{
    return record().address.trimmed() + QLatin1Char(':') + QString::number(record().effectivePort());
}

void SshSessionWindow::puttyWindowShown(platform::WindowHandle window, qint64 pid)
{
    if (pid != m_puttyPid || window == m_puttyWindow || !m_puttyWindow)
        return;
    WindowSystem& ws = WindowSystem::instance();
    const QString title = ws.windowTitle(window);
    if (title == QLatin1String(kFatalBoxTitle) && !m_fatalBox) {
        m_fatalBox = window;
        ws.watchWindow(window, true);
        connectionFailed();
    }
    placeOverSession(window);
    if (title == QLatin1String(kSettingsBoxTitle)) {
        m_settingsBox = window;
        ws.watchWindow(window, true);
        // Not a dialog of PuTTY's window: it would open behind ours.
        ws.raise(window);
        ws.setInputFocus(window);
    }
    // Closed again before the watch began.
    if ((window == m_fatalBox || window == m_settingsBox) && !ws.isViewable(window))
        boxClosed(window);
}

void SshSessionWindow::windowHidden(platform::WindowHandle window)
{
    if (window && (window == m_fatalBox || window == m_settingsBox))
        boxClosed(window);
}

void SshSessionWindow::windowDestroyed(platform::WindowHandle window)
{
    if (!window)
        return;
    // PuTTY has ended (the remote shell exited, or the user closed it).
    if (window == m_puttyWindow)
        puttyEnded();
    else if (window == m_fatalBox || window == m_settingsBox)
        boxClosed(window);
}

void SshSessionWindow::boxClosed(platform::WindowHandle box)
{
    WindowSystem& ws = WindowSystem::instance();
    ws.watchWindow(box, false);
    if (box == m_fatalBox) {
        // The user has read PuTTY's fatal error: a terminal without a
        // connection goes, and the message with its Reconnect button takes its place.
        m_fatalBox = 0;
        if (m_puttyWindow)
            ws.postClose(m_puttyWindow);
    }
    if (box == m_settingsBox) {
        // Whoever closes PuTTY's settings box goes on typing in the terminal.
        m_settingsBox = 0;
        if (m_puttyWindow)
            keyboard()->programDialogClosed();
    }
}

void SshSessionWindow::placeOverSession(platform::WindowHandle window)
{
    WindowSystem& ws = WindowSystem::instance();
    const QRect box = ws.windowRect(window);
    if (box.isEmpty())
        return;
    const QRect over(mapToGlobal(QPoint(0, 0)), size());
    QPoint pos = over.center() - QPoint(box.width() / 2, box.height() / 2);
    if (const QScreen* screen = this->screen()) {
        const QRect work = screen->availableGeometry();
        pos.setX(qBound(work.left(), pos.x(), qMax(work.left(), work.right() + 1 - box.width())));
        pos.setY(qBound(work.top(), pos.y(), qMax(work.top(), work.bottom() + 1 - box.height())));
    }
    ws.move(window, pos);
}

void SshSessionWindow::connectionFailed()
{
    m_failed = true;
    m_failure.clear();
    delete m_probe;
    // Whether the server takes connections at all tells a refused or
    // unreachable server from a connection that broke after it was made.
    m_probe = new TcpServiceChecker(this);
    connect(m_probe, &ServiceChecker::finished, this, [this](const ServiceCheckResult& result) {
        const int port = record().effectivePort();
        if (result.answered) {
            probeAnswered({});
            return;
        }
        switch (result.error) {
        case ProbeError::Refused:
            probeAnswered(tr("the server refused the connection (nothing accepts connections on port %1)").arg(port));
            break;
        case ProbeError::NameNotFound:
        case ProbeError::BadAddress: // never looked up: no name server knows it
            probeAnswered(tr("the server name is unknown"));
            break;
        default:
            probeAnswered(tr("the server does not answer on port %1").arg(port));
            break;
        }
    });
    ServiceCheckRequest request;
    request.hostName = record().address.trimmed();
    request.port = record().effectivePort();
    request.timeoutMs = kProbeMs;
    m_probe->check(request);
    m_probeTimeout->start();
}

void SshSessionWindow::probeAnswered(const QString& reason)
{
    m_probeTimeout->stop();
    if (m_probe) {
        m_probe->disconnect(this);
        m_probe->deleteLater(); // a check still out stops and answers no one
        m_probe = nullptr;
    }
    m_failure =
        reason.isEmpty()
            ? tr("The connection to %1 broke: the server took it, then it ended with an error.").arg(serverName())
            : tr("The connection to %1 failed: %2.").arg(serverName(), reason);
    if (!m_puttyWindow)
        showMessage(m_failure);
}

void SshSessionWindow::puttyEnded()
{
    WindowSystem& ws = WindowSystem::instance();
    ws.stopFocusOnClick(m_puttyArea->winId());
    ws.watchWindow(m_puttyWindow, false);
    m_puttyWindow = 0;
    m_adopted = false;
    scheduleActiveCheck();
    if (!m_failed) {
        close(); // a normal logout
        return;
    }
    // The server is still being probed: its answer (or the probe's time-out) gives the reason.
    if (m_probe)
        return;
    showMessage(m_failure.isEmpty() ? tr("The connection to %1 failed.").arg(serverName()) : m_failure);
}

void SshSessionWindow::reconnect()
{
    if (!unlockedForUse())
        return;
    showMessage({});
    QString error;
    qint64 pid = 0;
    platform::WindowHandle window = 0;
    if (!ssh::startPutty(host(), record(), m_puttyArea->size(), &pid, &window, &error)) {
        showMessage(error);
        return;
    }
    if (!window) {
        showMessage(tr("PuTTY showed no window for %1.").arg(serverName()));
        return;
    }
    attachPutty(window, pid);
    keyboard()->chooseProgram();
}

void SshSessionWindow::sizePutty()
{
    if (!m_adopted)
        return;
    WindowSystem& ws = WindowSystem::instance();
    if (ws.isWindow(m_puttyWindow))
        ws.moveResize(m_puttyWindow, QRect(QPoint(0, 0), m_puttyArea->size()));
}

bool SshSessionWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_puttyArea && event->type() == QEvent::Resize)
        sizePutty();
    return HostedSessionWindow::eventFilter(watched, event);
}

void SshSessionWindow::checkActive()
{
    WindowSystem& ws = WindowSystem::instance();
    // The tab strip follows the window the user works in.
    const bool hasKeyboard = m_adopted && ws.watchedWindowHasFocus(m_puttyWindow);
    const bool active = hasKeyboard || host().clientArea()->activeSubWindow() == this;
    markActive(active, hasKeyboard);
    if (active)
        host().selectTabOf(this);
}

void SshSessionWindow::chooseMenuItem(int moves)
{
    // PuTTY's commands live in its pop-up menu (Ctrl + right button); its
    // items are chosen with the arrow keys: down from the top, up from the bottom.
    WindowSystem& ws = WindowSystem::instance();
    const QList<platform::WindowHandle> children = ws.childWindows(m_puttyWindow);
    const platform::WindowHandle area = children.isEmpty() ? m_puttyWindow : children.constLast();
    ws.postButton(area, Qt::RightButton, Qt::ControlModifier, QPoint(10, 10));
    platform::WindowHandle popup = 0;
    if (!waitFor(3000, [&] { return (popup = ws.findProcessPopup(m_puttyPid)) != 0; }))
        return;
    const Qt::Key key = moves > 0 ? Qt::Key_Down : Qt::Key_Up;
    for (int i = 0; i < qAbs(moves); ++i)
        ws.postKeyToWindow(popup, key, Qt::NoModifier);
    ws.postKeyToWindow(popup, Qt::Key_Return, Qt::NoModifier);
}

void SshSessionWindow::copyToClipboard()
{
    chooseMenuItem(-4); // "Copy to CLIPBOARD"
}

void SshSessionWindow::pasteFromClipboard()
{
    chooseMenuItem(-3); // "Paste from CLIPBOARD"
}

void SshSessionWindow::openPuttySettings()
{
    chooseMenuItem(4); // "Change Settings..." (its box is placed as it comes on screen)
}

void SshSessionWindow::openNewSession()
{
    if (unlockedForUse())
        host().openSession(record(), folderName());
}

void SshSessionWindow::openSftpClient()
{
    if (unlockedForUse())
        host().openSftpClient(record());
}

void SshSessionWindow::releasePutty()
{
    if (!m_puttyWindow)
        return;
    WindowSystem& ws = WindowSystem::instance();
    ws.stopFocusOnClick(m_puttyArea->winId());
    for (platform::WindowHandle window : {m_puttyWindow, m_fatalBox, m_settingsBox})
        ws.watchWindow(window, false);
    if (ws.isWindow(m_puttyWindow)) {
        // PuTTY closes without asking (its WarnOnClose is off). Its window goes
        // back to the desktop first, unseen: destroying ours with it inside
        // would take PuTTY down with an X error.
        ws.postClose(m_puttyWindow);
        ws.release(m_puttyWindow);
    }
    m_puttyWindow = 0;
}

bool SshSessionWindow::isLive() const
{
    return m_puttyWindow != 0 && !m_failed;
}

void SshSessionWindow::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    releasePutty();
    HostedSessionWindow::closeEvent(event);
}

} // namespace korvane
