#include "ssh/untPuttyClient.h"

#include "controls/LBButton.h"
#include "notes/untNote.h"
#include "resources/AppIcon.h"
#include "resources/ButtonPictures.h"
#include "shell/TSessionHost.h"
#include "shell/untSessionItem.h"
#include "ssh/KeyboardHandOff.h"
#include "ssh/untHostedWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

using platform::TWindowSystem;

namespace {

constexpr int kMenuHeight = 26;
constexpr int kActiveLineHeight = 3;
constexpr int kBorder = 3;
// PuTTY's settings box has its own title; it shares the program's window class.
const char* const kSettingsBoxTitle = "PuTTY Reconfiguration";

TLBButton* makeButton(QWidget* parent, const char* name, const QString& hint, QHBoxLayout* layout)
{
    auto* button = new TLBButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetAutoSize(true);
    button->SetPicture(ButtonPicture(QStringLiteral("ssh/") + QString::fromLatin1(name)));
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

TfrmPuttyClient::TfrmPuttyClient(TSessionHost& host, platform::TWindowHandle puttyHwnd, qint64 puttyPid)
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
    connect(makeButton(pnlMenu, "btnPuttyConfig", QStringLiteral("Putty Config"), menu), &TLBButton::OnClick, this,
            &TfrmPuttyClient::btnPuttyConfigClick);
    connect(makeButton(pnlMenu, "btnNewSession", QStringLiteral("New Session"), menu), &TLBButton::OnClick, this,
            &TfrmPuttyClient::btnNewSessionClick);
    connect(makeButton(pnlMenu, "btn_Ftp", QStringLiteral("Open SFTP Client"), menu), &TLBButton::OnClick, this,
            &TfrmPuttyClient::btn_FtpClick);
    connect(makeButton(pnlMenu, "btnNote", QStringLiteral("Note"), menu), &TLBButton::OnClick, this,
            &TfrmPuttyClient::btnNoteClick);
    auto* separator = new QWidget(pnlMenu);
    separator->setObjectName(QStringLiteral("Panel1"));
    separator->setFixedSize(1, 15);
    SetBackground(separator, Qt::black);
    menu->addWidget(separator);
    connect(makeButton(pnlMenu, "btnCopy", QStringLiteral("Copy"), menu), &TLBButton::OnClick, this,
            &TfrmPuttyClient::btnCopyClick);
    connect(makeButton(pnlMenu, "btnPaste", QStringLiteral("Paste"), menu), &TLBButton::OnClick, this,
            &TfrmPuttyClient::btnPasteClick);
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
    setWidget(body);

    TimerOpen = new QTimer(this);
    TimerOpen->setSingleShot(true);
    TimerOpen->setInterval(10);
    connect(TimerOpen, &QTimer::timeout, this, &TfrmPuttyClient::TimerOpenTimer);
    TimerConf = new QTimer(this);
    TimerConf->setSingleShot(true);
    TimerConf->setInterval(100);
    connect(TimerConf, &QTimer::timeout, this, &TfrmPuttyClient::TimerConfTimer);
    TimerCheckActive = new QTimer(this);
    TimerCheckActive->setInterval(250);
    connect(TimerCheckActive, &QTimer::timeout, this, &TfrmPuttyClient::TimerCheckActiveTimer);

    FHost.ClientArea()->addSubWindow(this);
    resize(800, 480);
    show();
    TimerOpen->start();
    TimerCheckActive->start();

    // A click into the terminal, or choosing the window, gives PuTTY the keyboard.
    FKeyboard = new KeyboardHandOff(this, FHost.ClientArea(), pnlPuttyMain,
                                    [this] { return FAdopted ? FPuttyHandle : 0; });
}

TfrmPuttyClient::~TfrmPuttyClient()
{
    ReleasePutty();
    try {
        FHost.RemoveOpenItem(this);
    } catch (...) {
        // The lists may be going away with the main window.
    }
}

QSize TfrmPuttyClient::InitialTerminalSize()
{
    // 800 x 480 outside, less the frame, the tool bar, the active line and the border.
    return {800 - 2 * 4 - 2 * kBorder, 480 - 26 - kMenuHeight - kActiveLineHeight - 2 * kBorder - 4};
}

void TfrmPuttyClient::TimerOpenTimer()
{
    TimerOpen->stop();
    TWindowSystem& ws = TWindowSystem::Instance();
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
        QTimer::singleShot(delay, this, &TfrmPuttyClient::SizePutty);
    FKeyboard->programReady();
}

void TfrmPuttyClient::SizePutty()
{
    if (!FAdopted)
        return;
    TWindowSystem& ws = TWindowSystem::Instance();
    if (ws.IsWindow(FPuttyHandle))
        ws.MoveResize(FPuttyHandle, QRect(QPoint(0, 0), pnlPuttyMain->size()));
}

bool TfrmPuttyClient::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnlPuttyMain && event->type() == QEvent::Resize)
        SizePutty();
    return QMdiSubWindow::eventFilter(watched, event);
}

void TfrmPuttyClient::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
    // A session window is never truly maximised: it fills the free area and
    // keeps its frame, so the other windows and the tabs stay reachable.
    if (event->type() == QEvent::WindowStateChange && isMaximized() && !FFitting)
        QTimer::singleShot(0, this, &TfrmPuttyClient::FitToClientArea);
}

void TfrmPuttyClient::FitToClientArea()
{
    FFitting = true;
    if (isMaximized())
        showNormal();
    setGeometry(QRect(QPoint(0, 0), FHost.ClientArea()->viewport()->size()));
    FFitting = false;
}

void TfrmPuttyClient::TimerCheckActiveTimer()
{
    TWindowSystem& ws = TWindowSystem::Instance();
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
    // PuTTY has ended (the remote shell exited, or the user closed it).
    if (!ws.IsWindow(FPuttyHandle)) {
        FPuttyHandle = 0;
        close();
    }
}

void TfrmPuttyClient::ChooseMenuItem(int moves)
{
    // PuTTY's commands live in its pop-up menu (Ctrl + right button); its
    // items are chosen with the arrow keys: down from the top, up from the bottom.
    TWindowSystem& ws = TWindowSystem::Instance();
    const QList<platform::TWindowHandle> children = ws.ChildWindows(FPuttyHandle);
    const platform::TWindowHandle area = children.isEmpty() ? FPuttyHandle : children.constLast();
    ws.PostButton(area, 3, platform::ssCtrl, QPoint(10, 10));
    platform::TWindowHandle popup = 0;
    if (!waitFor(1000, [&] { return (popup = ws.FindProcessPopup(FPuttyPid)) != 0; }))
        return;
    const int key = moves > 0 ? platform::VK_DOWN : platform::VK_UP;
    for (int i = 0; i < qAbs(moves); ++i)
        ws.PostKeyToWindow(popup, key, 0, false);
    ws.PostKeyToWindow(popup, platform::VK_RETURN, 0, false);
}

void TfrmPuttyClient::btnCopyClick()
{
    ChooseMenuItem(-4); // "Copy to CLIPBOARD"
}

void TfrmPuttyClient::btnPasteClick()
{
    ChooseMenuItem(-3); // "Paste from CLIPBOARD"
}

void TfrmPuttyClient::btnPuttyConfigClick()
{
    ChooseMenuItem(4); // "Change Settings..."
    TimerConf->start();
}

void TfrmPuttyClient::TimerConfTimer()
{
    TimerConf->stop();
    TWindowSystem& ws = TWindowSystem::Instance();
    const platform::TWindowHandle box = ws.FindProcessWindowByClass(FPuttyPid, QString::fromLatin1(kSettingsBoxTitle));
    if (!box)
        return;
    const QRect boxRect = ws.WindowRect(box);
    const QRect mainRect = FHost.HostWindow()->frameGeometry();
    ws.Move(box, QPoint(mainRect.left() + (mainRect.width() - boxRect.width()) / 2,
                        mainRect.top() + (mainRect.height() - boxRect.height()) / 2));
    ws.Raise(box);
    ws.SetInputFocus(box);
}

void TfrmPuttyClient::btnNewSessionClick()
{
    TSessionItem item;
    item.SetData(FData);
    FHost.OpenSSHSession(&item, FParentNM);
}

void TfrmPuttyClient::btn_FtpClick()
{
    TSessionItem item;
    item.SetData(FData);
    FHost.OpenFTPClient(&item);
}

void TfrmPuttyClient::btnNoteClick()
{
    // Owned by this window: the notes go when the session window goes.
    auto* note = new TfrmNote(FHost, this);
    if (note->SetData(FData))
        note->ShowOwner(this, TFormDirection::fdRight);
}

void TfrmPuttyClient::ReleasePutty()
{
    if (!FPuttyHandle)
        return;
    TWindowSystem& ws = TWindowSystem::Instance();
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

void TfrmPuttyClient::closeEvent(QCloseEvent* event)
{
    ReleasePutty();
    QMdiSubWindow::closeEvent(event);
}

} // namespace korvane
