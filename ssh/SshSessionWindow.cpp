#include "ssh/SshSessionWindow.h"

#include "widgets/ImageButton.h"
#include "notes/NoteWindow.h"
#include "resources/AppIcon.h"
#include "resources/ButtonPictures.h"
#include "sessions/SessionHost.h"
#include "sessions/KeyboardHandOff.h"
#include "sessions/HostedWindow.h"
#include "ssh/SshLaunch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTcpSocket>
#include <QMdiArea>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

using platform::WindowSystem;

namespace {

constexpr int kMenuHeight = 26;
constexpr int kActiveLineHeight = 3;
constexpr int kBorder = 3;
// PuTTY's settings box has its own title; it shares the program's window class.
const char* const kSettingsBoxTitle = "PuTTY Reconfiguration";
// PuTTY shows this box when a connection fails or breaks, and only then.
const char* const kFatalBoxTitle = "PuTTY Fatal Error";
// How long the look at the server after a failure may take.
constexpr int kProbeMs = 5000;

ImageButton* makeButton(QWidget* parent, const char* name, const QString& hint, QHBoxLayout* layout)
{
    auto* button = new ImageButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetAutoSize(true);
    const QString pictureName = QStringLiteral("ssh/") + QString::fromLatin1(name);
    const QPixmap picture = ButtonPicture(pictureName);
    button->SetPicture(picture);
    QPixmap disabled = ButtonPictureDisable(pictureName);
    if (disabled.isNull() && !picture.isNull()) {
        // Faded into the bar's dark background.
        disabled = QPixmap(picture.size());
        disabled.setDevicePixelRatio(picture.devicePixelRatio());
        disabled.fill(Qt::transparent);
        QPainter painter(&disabled);
        painter.setOpacity(0.3);
        painter.drawPixmap(0, 0, picture);
    }
    button->SetPictureDisable(disabled);
    button->setToolTip(hint);
    button->setCursor(Qt::PointingHandCursor);
    layout->addWidget(button);
    return button;
}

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

SshSessionWindow::SshSessionWindow(SessionHost& host, platform::WindowHandle puttyHwnd, qint64 puttyPid)
    : FHost(host), FPuttyHandle(puttyHwnd), FPuttyPid(puttyPid)
{
    setObjectName(QStringLiteral("frmPuttyClient"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Putty Client"));
    setWindowIcon(KorvaneIcon());

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlMenu = new QWidget(body);
    pnlMenu->setObjectName(QStringLiteral("pnlMenu"));
    pnlMenu->setFixedHeight(kMenuHeight);
    auto* menu = new QHBoxLayout(pnlMenu);
    menu->setContentsMargins(3, 3, 3, 3);
    menu->setSpacing(6);
    connect(makeButton(pnlMenu, "btnPuttyConfig", QStringLiteral("Putty Config"), menu), &ImageButton::OnClick, this,
            &SshSessionWindow::btnPuttyConfigClick);
    connect(makeButton(pnlMenu, "btnNewSession", QStringLiteral("New Session"), menu), &ImageButton::OnClick, this,
            &SshSessionWindow::btnNewSessionClick);
    connect(makeButton(pnlMenu, "btn_Ftp", QStringLiteral("Open SFTP Client"), menu), &ImageButton::OnClick, this,
            &SshSessionWindow::btn_FtpClick);
    connect(makeButton(pnlMenu, "btnNote", QStringLiteral("Note"), menu), &ImageButton::OnClick, this,
            &SshSessionWindow::btnNoteClick);
    auto* separator = new QWidget(pnlMenu);
    separator->setObjectName(QStringLiteral("Panel1"));
    separator->setFixedSize(1, 15);
    SetBackground(separator, Qt::black);
    menu->addWidget(separator);
    connect(makeButton(pnlMenu, "btnCopy", QStringLiteral("Copy"), menu), &ImageButton::OnClick, this,
            &SshSessionWindow::btnCopyClick);
    connect(makeButton(pnlMenu, "btnPaste", QStringLiteral("Paste"), menu), &ImageButton::OnClick, this,
            &SshSessionWindow::btnPasteClick);
    menu->addStretch(1);
    cbxSimulInput = new QCheckBox(QStringLiteral("Typing Input"), pnlMenu);
    cbxSimulInput->setObjectName(QStringLiteral("cbxSimulInput"));
    menu->addWidget(cbxSimulInput);
    layout->addWidget(pnlMenu);

    pnlActiveLine = new QWidget(body);
    pnlActiveLine->setObjectName(QStringLiteral("pnlActiveLine"));
    pnlActiveLine->setFixedHeight(kActiveLineHeight);
    SetBackground(pnlActiveLine, palette().color(QPalette::Window));
    layout->addWidget(pnlActiveLine);

    auto* frame = new QWidget(body);
    pnlTerminal = frame;
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    pnlPuttyMain = new QWidget(frame);
    pnlPuttyMain->setObjectName(QStringLiteral("pnlPuttyMain"));
    // PuTTY's window becomes a child of this one: it needs a window of its own.
    pnlPuttyMain->setAttribute(Qt::WA_NativeWindow);
    pnlPuttyMain->setFocusPolicy(Qt::StrongFocus);
    SetBackground(pnlPuttyMain, Qt::black);
    pnlPuttyMain->installEventFilter(this);
    frameLayout->addWidget(pnlPuttyMain);
    layout->addWidget(frame, 1);

    // In place of the terminal once the connection has failed or broken.
    pnlMessage = new QWidget(body);
    pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    SetBackground(pnlMessage, QColor(0x2b, 0x2b, 0x2b));
    auto* messageLayout = new QVBoxLayout(pnlMessage);
    messageLayout->addStretch(1);
    lblMessage = new QLabel(pnlMessage);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette text = lblMessage->palette();
    text.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    lblMessage->setPalette(text);
    messageLayout->addWidget(lblMessage);
    btnReconnect = new QPushButton(QStringLiteral("Reconnect"), pnlMessage);
    btnReconnect->setObjectName(QStringLiteral("btnReconnect"));
    connect(btnReconnect, &QPushButton::clicked, this, &SshSessionWindow::btnReconnectClick);
    messageLayout->addWidget(btnReconnect, 0, Qt::AlignHCenter);
    messageLayout->addStretch(1);
    pnlMessage->hide();
    layout->addWidget(pnlMessage, 1);
    setWidget(body);

    FProbeTimeout = new QTimer(this);
    FProbeTimeout->setSingleShot(true);
    FProbeTimeout->setInterval(kProbeMs);
    connect(FProbeTimeout, &QTimer::timeout, this,
            [this] { ProbeAnswered(tr("the server does not answer on port %1").arg(ServerName().section(QLatin1Char(':'), -1))); });
    // PuTTY's dialogs (host key, errors, its settings) go over this window.
    connect(&WindowSystem::Instance(), &WindowSystem::ProcessWindowShown, this, &SshSessionWindow::PuttyWindowShown);
    WindowSystem::Instance().WatchProcessWindows(FPuttyPid, true);

    TimerOpen = new QTimer(this);
    TimerOpen->setSingleShot(true);
    TimerOpen->setInterval(10);
    connect(TimerOpen, &QTimer::timeout, this, &SshSessionWindow::TimerOpenTimer);
    TimerCheckActive = new QTimer(this);
    TimerCheckActive->setInterval(250);
    connect(TimerCheckActive, &QTimer::timeout, this, &SshSessionWindow::TimerCheckActiveTimer);

    FHost.ClientArea()->addSubWindow(this);
    resize(800, 480);
    show();
    TimerOpen->start();
    TimerCheckActive->start();

    // A click into the terminal, or choosing the window, gives PuTTY the keyboard.
    FKeyboard = new KeyboardHandOff(this, FHost.ClientArea(), pnlPuttyMain,
                                    [this] { return FAdopted ? FPuttyHandle : 0; });
}

SshSessionWindow::~SshSessionWindow()
{
    ReleasePutty();
    if (FPuttyPid)
        WindowSystem::Instance().WatchProcessWindows(FPuttyPid, false);
    try {
        FHost.RemoveOpenItem(this);
    } catch (...) {
        // The lists may be going away with the main window.
    }
}

QSize SshSessionWindow::InitialTerminalSize()
{
    // 800 x 480 outside, less the frame, the tool bar, the active line and the border.
    return {800 - 2 * 4 - 2 * kBorder, 480 - 26 - kMenuHeight - kActiveLineHeight - 2 * kBorder - 4};
}

void SshSessionWindow::TimerOpenTimer()
{
    TimerOpen->stop();
    WindowSystem& ws = WindowSystem::Instance();
    if (!ws.Adopt(FPuttyHandle, pnlPuttyMain->winId(), QPoint(0, 0)))
        return;
    FAdopted = true;
    FPuttyBorderSize = kBorder;
    // A click into the terminal gives it the keyboard, and the click still reaches it.
    ws.FocusOnClick(pnlPuttyMain->winId(), FPuttyHandle);
    SizePutty();
    // PuTTY may still be settling its own first size and answer ours with it;
    // on a busy machine that answer can come late. Fitting again a little
    // later makes it take the panel's size.
    for (int delay : {250, 1000, 3000})
        QTimer::singleShot(delay, this, &SshSessionWindow::SizePutty);
    FKeyboard->programReady();
    // A dialog PuTTY showed before we listened.
    for (platform::WindowHandle window : ws.ProcessWindows(FPuttyPid))
        PuttyWindowShown(window, FPuttyPid);
}

void SshSessionWindow::AttachPutty(platform::WindowHandle window, qint64 pid)
{
    WindowSystem& ws = WindowSystem::Instance();
    if (FPuttyPid)
        ws.WatchProcessWindows(FPuttyPid, false);
    FPuttyHandle = window;
    FPuttyPid = pid;
    FAdopted = false;
    FFailed = false;
    FFatalBox = 0;
    FSettingsBox = 0;
    ws.WatchProcessWindows(FPuttyPid, true);
    TimerOpen->start();
}

QString SshSessionWindow::Message() const
{
    return pnlMessage->isVisible() ? lblMessage->text() : QString();
}

void SshSessionWindow::ShowMessage(const QString& text)
{
    lblMessage->setText(text);
    pnlMessage->setVisible(!text.isEmpty());
    pnlTerminal->setVisible(text.isEmpty());
    // The terminal's native window leaves the area it covered to be drawn
    // anew once the layout has settled.
    QTimer::singleShot(0, widget(), [body = widget()] { body->repaint(); });
    // PuTTY's own commands need PuTTY.
    for (const char* name : {"btnPuttyConfig", "btnCopy", "btnPaste"})
        if (auto* button = pnlMenu->findChild<ImageButton*>(QLatin1String(name)))
            button->SetEnabled(text.isEmpty());
}

QString SshSessionWindow::ServerName() const
{
    const QString port = FRecord.port.trimmed();
    return FRecord.address.trimmed() + QLatin1Char(':') + (port.isEmpty() ? QStringLiteral("22") : port);
}

void SshSessionWindow::PuttyWindowShown(platform::WindowHandle window, qint64 pid)
{
    if (pid != FPuttyPid || window == FPuttyHandle || !FPuttyHandle)
        return;
    WindowSystem& ws = WindowSystem::Instance();
    const QString title = ws.WindowTitle(window);
    if (title == QLatin1String(kFatalBoxTitle) && !FFatalBox) {
        FFatalBox = window;
        ConnectionFailed();
    }
    PlaceOverSession(window);
    if (title == QLatin1String(kSettingsBoxTitle)) {
        FSettingsBox = window;
        // Not a dialog of PuTTY's window: it would open behind ours.
        ws.Raise(window);
        ws.SetInputFocus(window);
    }
}

void SshSessionWindow::PlaceOverSession(platform::WindowHandle window)
{
    WindowSystem& ws = WindowSystem::Instance();
    const QRect box = ws.WindowRect(window);
    if (box.isEmpty())
        return;
    const QRect over(mapToGlobal(QPoint(0, 0)), size());
    QPoint pos = over.center() - QPoint(box.width() / 2, box.height() / 2);
    if (const QScreen* screen = this->screen()) {
        const QRect work = screen->availableGeometry();
        pos.setX(qBound(work.left(), pos.x(), qMax(work.left(), work.right() + 1 - box.width())));
        pos.setY(qBound(work.top(), pos.y(), qMax(work.top(), work.bottom() + 1 - box.height())));
    }
    ws.Move(window, pos);
}

void SshSessionWindow::ConnectionFailed()
{
    FFailed = true;
    FFailure.clear();
    delete FProbe;
    // Whether the server takes connections at all tells a refused or
    // unreachable server from a connection that broke after it was made.
    FProbe = new QTcpSocket(this);
    connect(FProbe, &QTcpSocket::connected, this, [this] { ProbeAnswered({}); });
    connect(FProbe, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        const QString port = ServerName().section(QLatin1Char(':'), -1);
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            ProbeAnswered(tr("the server refused the connection (nothing accepts connections on port %1)").arg(port));
            break;
        case QAbstractSocket::HostNotFoundError:
            ProbeAnswered(tr("the server name is unknown"));
            break;
        default:
            ProbeAnswered(tr("the server does not answer on port %1").arg(port));
            break;
        }
    });
    bool ok = false;
    const int port = ServerName().section(QLatin1Char(':'), -1).toInt(&ok);
    FProbe->connectToHost(FRecord.address.trimmed(), static_cast<quint16>(ok ? port : 22));
    FProbeTimeout->start();
}

void SshSessionWindow::ProbeAnswered(const QString& reason)
{
    FProbeTimeout->stop();
    if (FProbe) {
        FProbe->disconnect(this);
        FProbe->abort();
        FProbe->deleteLater();
        FProbe = nullptr;
    }
    FFailure = reason.isEmpty() ? tr("The connection to %1 broke: the server took it, then it ended with an error.")
                                      .arg(ServerName())
                                : tr("The connection to %1 failed: %2.").arg(ServerName(), reason);
    if (!FPuttyHandle)
        ShowMessage(FFailure);
}

void SshSessionWindow::PuttyEnded()
{
    WindowSystem& ws = WindowSystem::Instance();
    ws.StopFocusOnClick(pnlPuttyMain->winId());
    FPuttyHandle = 0;
    FAdopted = false;
    if (!FFailed) {
        close(); // a normal logout
        return;
    }
    ShowMessage(FFailure.isEmpty() ? tr("The connection to %1 failed.").arg(ServerName()) : FFailure);
}

void SshSessionWindow::btnReconnectClick()
{
    ShowMessage({});
    QString error;
    qint64 pid = 0;
    platform::WindowHandle window = 0;
    if (!ssh::StartPutty(FHost, FRecord, pnlPuttyMain->size(), &pid, &window, &error)) {
        ShowMessage(error);
        return;
    }
    if (!window) {
        ShowMessage(tr("PuTTY showed no window for %1.").arg(ServerName()));
        return;
    }
    AttachPutty(window, pid);
    FKeyboard->chooseProgram();
}

void SshSessionWindow::SizePutty()
{
    if (!FAdopted)
        return;
    WindowSystem& ws = WindowSystem::Instance();
    if (ws.IsWindow(FPuttyHandle))
        ws.MoveResize(FPuttyHandle, QRect(QPoint(0, 0), pnlPuttyMain->size()));
}

bool SshSessionWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnlPuttyMain && event->type() == QEvent::Resize)
        SizePutty();
    return QMdiSubWindow::eventFilter(watched, event);
}

void SshSessionWindow::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
    // A session window is never truly maximised: it fills the free area and
    // keeps its frame, so the other windows and the tabs stay reachable.
    if (event->type() == QEvent::WindowStateChange && isMaximized() && !FFitting)
        QTimer::singleShot(0, this, &SshSessionWindow::FitToClientArea);
}

void SshSessionWindow::FitToClientArea()
{
    FFitting = true;
    FHost.FitToFreeArea(this);
    FFitting = false;
}

void SshSessionWindow::TimerCheckActiveTimer()
{
    WindowSystem& ws = WindowSystem::Instance();
    QMdiArea* area = FHost.ClientArea();
    FActive = (FAdopted && ws.HasInputFocus(FPuttyHandle)) || area->activeSubWindow() == this;
    if (FActive) {
        SetBackground(pnlActiveLine, Qt::red);
        if (area->activeSubWindow() != this)
            area->setActiveSubWindow(this);
        FHost.ChangeActionSession(this);
    } else {
        SetBackground(pnlActiveLine, palette().color(QPalette::Window));
    }
    if (!FPuttyHandle)
        return; // its message is shown
    // PuTTY has ended (the remote shell exited, or the user closed it).
    if (!ws.IsWindow(FPuttyHandle)) {
        PuttyEnded();
        return;
    }
    // The user has read PuTTY's fatal error: a terminal without a connection
    // goes, and the message with its Reconnect button takes its place.
    if (FFatalBox && !ws.IsViewable(FFatalBox)) {
        FFatalBox = 0;
        ws.PostClose(FPuttyHandle);
    }
    // Whoever closes PuTTY's settings box goes on typing in the terminal.
    if (FSettingsBox && !ws.IsViewable(FSettingsBox)) {
        FSettingsBox = 0;
        FKeyboard->programDialogClosed();
    }
}

void SshSessionWindow::ChooseMenuItem(int moves)
{
    // PuTTY's commands live in its pop-up menu (Ctrl + right button); its
    // items are chosen with the arrow keys: down from the top, up from the bottom.
    WindowSystem& ws = WindowSystem::Instance();
    const QList<platform::WindowHandle> children = ws.ChildWindows(FPuttyHandle);
    const platform::WindowHandle area = children.isEmpty() ? FPuttyHandle : children.constLast();
    ws.PostButton(area, 3, platform::ssCtrl, QPoint(10, 10));
    platform::WindowHandle popup = 0;
    if (!waitFor(3000, [&] { return (popup = ws.FindProcessPopup(FPuttyPid)) != 0; }))
        return;
    const int key = moves > 0 ? platform::VK_DOWN : platform::VK_UP;
    for (int i = 0; i < qAbs(moves); ++i)
        ws.PostKeyToWindow(popup, key, 0, false);
    ws.PostKeyToWindow(popup, platform::VK_RETURN, 0, false);
}

void SshSessionWindow::btnCopyClick()
{
    ChooseMenuItem(-4); // "Copy to CLIPBOARD"
}

void SshSessionWindow::btnPasteClick()
{
    ChooseMenuItem(-3); // "Paste from CLIPBOARD"
}

void SshSessionWindow::btnPuttyConfigClick()
{
    ChooseMenuItem(4); // "Change Settings..." (its box is placed as it comes on screen)
}

void SshSessionWindow::btnNewSessionClick()
{
    FHost.OpenSSHSession(FRecord, FParentNM);
}

void SshSessionWindow::btn_FtpClick()
{
    FHost.OpenFTPClient(FRecord);
}

void SshSessionWindow::btnNoteClick()
{
    // Owned by this window: the notes go when the session window goes.
    auto* note = new NoteWindow(FHost, this);
    if (note->SetRecord(FRecord))
        note->ShowOwner(this, FormDirection::fdRight);
}

void SshSessionWindow::ReleasePutty()
{
    if (!FPuttyHandle)
        return;
    WindowSystem& ws = WindowSystem::Instance();
    ws.StopFocusOnClick(pnlPuttyMain->winId());
    if (ws.IsWindow(FPuttyHandle)) {
        // PuTTY closes without asking (its WarnOnClose is off). Its window goes
        // back to the desktop first, unseen: destroying ours with it inside
        // would take PuTTY down with an X error.
        ws.PostClose(FPuttyHandle);
        ws.Release(FPuttyHandle);
    }
    FPuttyHandle = 0;
}

void SshSessionWindow::closeEvent(QCloseEvent* event)
{
    ReleasePutty();
    QMdiSubWindow::closeEvent(event);
}

} // namespace korvane
