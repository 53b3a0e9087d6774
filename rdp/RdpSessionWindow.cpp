#include "rdp/RdpSessionWindow.h"

#include "widgets/ImageButton.h"
#include "notes/NoteWindow.h"
#include "rdp/RdpArguments.h"
#include "rdp/RdpCertificateDialog.h"
#include "resources/AppIcon.h"
#include "resources/ButtonPictures.h"
#include "sessions/SessionHost.h"
#include "sessions/KeyboardHandOff.h"
#include "sessions/HostedWindow.h"
#include "sessions/ProgramLauncher.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

using platform::WindowSystem;

namespace {

constexpr int kMenuHeight = 26;
constexpr int kActiveLineHeight = 3;
// xfreerdp waits for ever on a server that takes the connection and never answers.
int gConnectTimeoutMs = 15000;
// Keeps the end of xfreerdp's output: enough for the last error and a certificate.
constexpr qsizetype kOutputKept = 64 * 1024;
// Where accepted server certificates are remembered, one value per server.
const QString kCertificateSection = QStringLiteral("RDPCertificates");

ImageButton* makeButton(QWidget* parent, const char* name, const QString& hint, int left)
{
    auto* button = new ImageButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetPicture(ButtonPicture(QStringLiteral("rdp/") + QString::fromLatin1(name)));
    button->setGeometry(left, 3, 18, 18);
    button->setToolTip(hint);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString xfreerdpProgram()
{
    return ssh::FindProgram(QStringLiteral("freerdp"), QStringLiteral("xfreerdp"));
}

} // namespace

void RdpSessionWindow::SetConnectTimeout(int ms)
{
    gConnectTimeoutMs = ms > 0 ? ms : 15000;
}

RdpSessionWindow::RdpSessionWindow(SessionHost& host) : FHost(host)
{
    setObjectName(QStringLiteral("frmRDPClient"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("RDP Client"));
    setWindowIcon(KorvaneIcon());

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlMenu = new QWidget(body);
    pnlMenu->setObjectName(QStringLiteral("pnlMenu"));
    pnlMenu->setFixedHeight(kMenuHeight);
    connect(makeButton(pnlMenu, "btnReconnect", QStringLiteral("Reconnect"), 5), &ImageButton::OnClick, this,
            &RdpSessionWindow::btnReconnectClick);
    connect(makeButton(pnlMenu, "btnRDPResize", QStringLiteral("Reconnect & Fit Screen"), 31), &ImageButton::OnClick,
            this, &RdpSessionWindow::btnRDPResizeClick);
    connect(makeButton(pnlMenu, "btnNote", QStringLiteral("Note"), 57), &ImageButton::OnClick, this,
            &RdpSessionWindow::btnNoteClick);
    layout->addWidget(pnlMenu);

    pnlActiveLine = new QWidget(body);
    pnlActiveLine->setObjectName(QStringLiteral("pnlActiveLine"));
    pnlActiveLine->setFixedHeight(kActiveLineHeight);
    SetBackground(pnlActiveLine, palette().color(QPalette::Window));
    layout->addWidget(pnlActiveLine);

    pnlRDPMain = new QWidget(body);
    pnlRDPMain->setObjectName(QStringLiteral("pnlRDPMain"));
    // xfreerdp's window becomes a child of this one: it needs a window of its own.
    pnlRDPMain->setAttribute(Qt::WA_NativeWindow);
    SetBackground(pnlRDPMain, QColor(0x2b, 0x2b, 0x2b));
    auto* panelLayout = new QVBoxLayout(pnlRDPMain);
    lblMessage = new QLabel(pnlRDPMain);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    QPalette text = lblMessage->palette();
    text.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    lblMessage->setPalette(text);
    panelLayout->addWidget(lblMessage);
    layout->addWidget(pnlRDPMain, 1);
    setWidget(body);

    TimerCheckActive = new QTimer(this);
    TimerCheckActive->setInterval(250);
    connect(TimerCheckActive, &QTimer::timeout, this, &RdpSessionWindow::TimerCheckActiveTimer);

    FHost.ClientArea()->addSubWindow(this);
    show();
    resize(400, 300);
    TimerCheckActive->start();
    // At once over the free area, so that the first connection asks for a
    // desktop as large as the panel can show.
    FitToClientArea();

    // A click into the remote desktop, or choosing the window, gives it the keyboard.
    FKeyboard = new KeyboardHandOff(this, FHost.ClientArea(), pnlRDPMain, [this] { return FRemoteWindow; });
}

RdpSessionWindow::~RdpSessionWindow()
{
    try {
        EndConnection();
    } catch (...) {
        // Nothing to report while the window goes.
    }
    try {
        FHost.RemoveOpenItem(this);
    } catch (...) {
        // The lists may be going away with the main window.
    }
}

qint64 RdpSessionWindow::ProcessId() const
{
    return FProcess ? FProcess->processId() : 0;
}

QString RdpSessionWindow::Message() const
{
    return lblMessage->isVisible() ? lblMessage->text() : QString();
}

QSize RdpSessionWindow::DesktopSize()
{
    // The layouts may not have caught up with the last resize yet.
    if (layout())
        layout()->activate();
    if (widget() && widget()->layout())
        widget()->layout()->activate();
    return pnlRDPMain->size() * pnlRDPMain->devicePixelRatio();
}

QString RdpSessionWindow::CertificateKey() const
{
    // One settings value per server; a "/" would open a group of its own.
    return QString(FServer).replace(QLatin1Char('/'), QLatin1Char('_')).toLower();
}

void RdpSessionWindow::ShowMessage(const QString& text)
{
    lblMessage->setText(text);
    lblMessage->setVisible(!text.isEmpty());
}

void RdpSessionWindow::OpenSession()
{
    EndConnection();
    FOutput.clear();

    const rdp::RdpCommand target = rdp::MakeRDPArguments(FRecord, {}, 0, {});
    FServer = target.host + QLatin1Char(':') + QString::number(target.port);
    const QString fingerprint =
        FAcceptedFingerprint.isEmpty() ? FHost.GetConfig(kCertificateSection, CertificateKey()) : FAcceptedFingerprint;
    const rdp::RdpCommand launch = rdp::MakeRDPArguments(FRecord, DesktopSize(), pnlRDPMain->winId(), fingerprint);
    if (!launch.error.isEmpty()) {
        ShowMessage(launch.error);
        return;
    }
    ssh::ProgramStart start;
    start.program = xfreerdpProgram();
    start.arguments = launch.arguments;
    start.standardInput = launch.standardInput;
    if (start.program.isEmpty()) {
        ShowMessage(tr("FreeRDP is not installed: no program \"xfreerdp\" was found."));
        return;
    }
    QString error;
    FProcess = ssh::StartAttachedProgram(start, this, &error);
    if (!FProcess) {
        ShowMessage(tr("Cannot start \"%1\": %2").arg(start.program, error));
        return;
    }
    FStarted.start();
    connect(FProcess, &QProcess::readyRead, this, &RdpSessionWindow::ReadOutput);
    connect(FProcess, &QProcess::finished, this, &RdpSessionWindow::ProcessFinished);
    ShowMessage(tr("Connecting to %1 ...").arg(FServer));
}

void RdpSessionWindow::ReadOutput()
{
    if (!FProcess)
        return;
    FOutput += FProcess->readAll();
    if (FOutput.size() > kOutputKept)
        FOutput.remove(0, FOutput.size() - kOutputKept);
}

void RdpSessionWindow::ProcessFinished(int exitCode, QProcess::ExitStatus status)
{
    auto* process = qobject_cast<QProcess*>(sender());
    if (!process || process != FProcess)
        return;
    ReadOutput();
    const bool connected = FRemoteWindow != 0;
    WindowSystem::Instance().StopFocusOnClick(pnlRDPMain->winId());
    FRemoteWindow = 0;
    FProcess = nullptr;
    process->deleteLater();

    if (status != QProcess::NormalExit) {
        ShowMessage(tr("FreeRDP has stopped unexpectedly."));
        return;
    }
    // A certificate it cannot verify makes xfreerdp refuse the connection; the
    // user decides, and an accepted certificate is named in a new connection.
    if (exitCode == 143 && !connected && !rdp::ParseCertificate(FOutput).fingerprint.isEmpty()) {
        ShowMessage(tr("The server's certificate cannot be verified."));
        QTimer::singleShot(0, this, &RdpSessionWindow::AskAboutCertificate);
        return;
    }
    // With the password on its input, xfreerdp asks for it only once the
    // server has answered: a failure after that is the logon's.
    const bool loggingOn = FOutput.contains("Password:");
    ShowMessage(rdp::DescribeExit(exitCode, connected, loggingOn));
}

void RdpSessionWindow::AskAboutCertificate()
{
    if (FProcess)
        return; // a new connection was started meanwhile
    const rdp::RdpCertificate certificate = rdp::ParseCertificate(FOutput);
    rdp::CertificateRequest request;
    request.owner = this;
    request.server = FServer;
    request.certificate = certificate;
    // A certificate accepted before that is not this one: the server's identity has changed.
    const QString accepted =
        FAcceptedFingerprint.isEmpty() ? FHost.GetConfig(kCertificateSection, CertificateKey()) : FAcceptedFingerprint;
    if (!accepted.isEmpty() && accepted != certificate.fingerprint)
        request.rememberedFingerprint = accepted;

    QPointer<RdpSessionWindow> self(this);
    const rdp::CertificateAnswer answer = rdp::AskCertificate(request);
    if (!self || FProcess)
        return; // closed or reconnected while the question was open
    switch (answer) {
    case rdp::CertificateAnswer::caCancel:
        ShowMessage(rdp::DescribeExit(143, false, false));
        return;
    case rdp::CertificateAnswer::caAcceptAlways:
        FHost.PutConfig(kCertificateSection, CertificateKey(), certificate.fingerprint);
        [[fallthrough]];
    case rdp::CertificateAnswer::caAcceptOnce:
        FAcceptedFingerprint = certificate.fingerprint;
        OpenSession();
        return;
    }
}

void RdpSessionWindow::EndConnection()
{
    if (!FProcess)
        return;
    QProcess* process = FProcess;
    FProcess = nullptr;
    disconnect(process, nullptr, this, nullptr);
    WindowSystem& ws = WindowSystem::Instance();
    ws.StopFocusOnClick(pnlRDPMain->winId());
    // The process outlives this window by the moment it takes to end.
    process->setParent(nullptr);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (FRemoteWindow && ws.IsWindow(FRemoteWindow)) {
        // xfreerdp ends when its window is closed, not when our panel goes.
        // Its window goes back to the desktop first, unseen, so that it is
        // not destroyed under xfreerdp's hands with ours.
        ws.PostClose(FRemoteWindow);
        ws.Release(FRemoteWindow);
    } else {
        // Still connecting: there is no window to close yet.
        process->terminate();
    }
    QTimer::singleShot(5000, process, [process] { process->kill(); });
    FRemoteWindow = 0;
}

void RdpSessionWindow::FindRemoteWindow()
{
    if (!FProcess || FRemoteWindow)
        return;
    WindowSystem& ws = WindowSystem::Instance();
    // xfreerdp makes its window inside our panel once the session is connected.
    // The panel's own widgets (the message, the buttons) may have windows of
    // their own there too: only another program's window is the remote desktop.
    const platform::WindowHandle panel = pnlRDPMain->winId();
    platform::WindowHandle remote = 0;
    for (platform::WindowHandle child : ws.ChildWindows(panel)) {
        if (!ws.SameClient(child, panel))
            remote = child;
    }
    if (!remote)
        return;
    FRemoteWindow = remote;
    ShowMessage({});
    // A click into the remote desktop gives it the keyboard, and the click still reaches it.
    ws.FocusOnClick(pnlRDPMain->winId(), FRemoteWindow);
    FKeyboard->programReady();
}

void RdpSessionWindow::TimerCheckActiveTimer()
{
    CheckActive();
}

void RdpSessionWindow::CheckActive()
{
    if (!FProcess)
        return;
    FindRemoteWindow();
    if (!FRemoteWindow && FStarted.elapsed() > gConnectTimeoutMs) {
        EndConnection();
        ShowMessage(tr("The server did not answer within %1 seconds.").arg(gConnectTimeoutMs / 1000));
        return;
    }
    WindowSystem& ws = WindowSystem::Instance();
    QMdiArea* area = FHost.ClientArea();
    // Only the keyboard inside the remote desktop counts: unlike an SSH window,
    // the tab strip does not follow the user here.
    if (FRemoteWindow && ws.HasInputFocus(FRemoteWindow)) {
        SetBackground(pnlActiveLine, Qt::red);
        if (area->activeSubWindow() != this)
            area->setActiveSubWindow(this);
    } else {
        SetBackground(pnlActiveLine, palette().color(QPalette::Window));
    }
}

void RdpSessionWindow::btnReconnectClick()
{
    OpenSession();
}

void RdpSessionWindow::btnRDPResizeClick()
{
    FitToClientArea();
    OpenSession();
}

void RdpSessionWindow::btnNoteClick()
{
    auto* note = new NoteWindow(FHost, this);
    if (note->SetRecord(FRecord))
        note->ShowOwner(this, FormDirection::fdRight);
}

void RdpSessionWindow::FitToClientArea()
{
    FFitting = true;
    FHost.FitToFreeArea(this);
    FFitting = false;
}

void RdpSessionWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on the caption maximises for real; only the maximise
    // command itself (button or system menu) is turned into fitting.
    FCaptionDoubleClick = true;
    QMdiSubWindow::mouseDoubleClickEvent(event);
    FCaptionDoubleClick = false;
}

void RdpSessionWindow::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
    // The window stays normal over the free area, so that the other windows and
    // the tabs stay reachable; the remote desktop keeps its size.
    if (event->type() == QEvent::WindowStateChange && isMaximized() && !FFitting && !FCaptionDoubleClick)
        QTimer::singleShot(0, this, &RdpSessionWindow::FitToClientArea);
}

void RdpSessionWindow::closeEvent(QCloseEvent* event)
{
    EndConnection();
    QMdiSubWindow::closeEvent(event);
}

} // namespace korvane
