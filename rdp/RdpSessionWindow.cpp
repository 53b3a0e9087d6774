#include "rdp/RdpSessionWindow.h"

#include "config/Config.h"
#include "rdp/RdpArguments.h"
#include "rdp/RdpCertificateDialog.h"
#include "sessions/KeyboardHandOff.h"
#include "sessions/ProgramLauncher.h"
#include "sessions/SessionHost.h"
#include "widgets/ImageButton.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

using platform::WindowSystem;

namespace {

// xfreerdp waits for ever on a server that takes the connection and never answers.
int s_connectTimeoutMs = 15000;
// How often a connecting window looks for xfreerdp's window in its panel.
constexpr int kConnectWatchMs = 250;
// Keeps the end of xfreerdp's output: enough for the last error and a certificate.
constexpr qsizetype kOutputKept = 64 * 1024;

QString xfreerdpProgram()
{
    return sessions::findProgram(QStringLiteral("freerdp"), QStringLiteral("xfreerdp"));
}

} // namespace

void RdpSessionWindow::setConnectTimeout(int ms)
{
    s_connectTimeoutMs = ms > 0 ? ms : 15000;
}

RdpSessionWindow::RdpSessionWindow(SessionHost& host)
    : HostedSessionWindow(host, QStringLiteral("rdpSessionWindow"), QStringLiteral("RDP Client"), QStringLiteral("rdp"))
{
    // Picture buttons on the left of the bar, 8 pixels apart.
    auto* menu = new QHBoxLayout(menuPanel());
    menu->setContentsMargins(5, 3, 3, 3);
    menu->setSpacing(8);
    const auto addButton = [this, menu](const QString& name, const QString& picture, const QString& hint,
                                        void (RdpSessionWindow::*slot)()) {
        ImageButton* button = makeMenuButton(name, picture, hint);
        connect(button, &ImageButton::clicked, this, slot);
        return button;
    };
    const QList<ImageButton*> buttons{addButton(QStringLiteral("reconnectButton"), QStringLiteral("btnReconnect"),
                                                tr("Reconnect"), &RdpSessionWindow::reconnect),
                                      addButton(QStringLiteral("fitScreenButton"), QStringLiteral("btnRDPResize"),
                                                tr("Reconnect & Fit Screen"), &RdpSessionWindow::reconnectFitted),
                                      makeNoteButton(tr("Note"))};
    for (ImageButton* button : buttons) {
        button->setFixedSize(18, 18);
        menu->addWidget(button);
    }
    menu->addWidget(makeSaveButton());
    menu->addStretch(1);

    m_desktopArea = new QWidget(widget());
    m_desktopArea->setObjectName(QStringLiteral("desktopArea"));
    // xfreerdp's window becomes a child of this one: it needs a window of its own.
    m_desktopArea->setAttribute(Qt::WA_NativeWindow);
    setBackground(m_desktopArea, messageBackground());
    auto* panelLayout = new QVBoxLayout(m_desktopArea);
    m_message = makeMessageLabel(m_desktopArea);
    panelLayout->addWidget(m_message);
    bodyLayout()->addWidget(m_desktopArea, 1);
    // The remote desktop keeps its size whatever the window does.
    setCaptionDoubleClickMaximizes(true);

    m_connectWatch = new QTimer(this);
    m_connectWatch->setInterval(kConnectWatchMs);
    connect(m_connectWatch, &QTimer::timeout, this, &RdpSessionWindow::watchConnection);

    addToArea();
    show();
    resize(400, 300);
    startActiveWatch();
    // At once over the free area, so that the first connection asks for a
    // desktop as large as the panel can show.
    fitToClientArea();

    // A click into the remote desktop, or choosing the window, gives it the keyboard.
    setUpKeyboard(m_desktopArea, [this] { return m_remoteWindow; });
}

RdpSessionWindow::~RdpSessionWindow()
{
    endConnection();
}

qint64 RdpSessionWindow::processId() const
{
    return m_process ? m_process->processId() : 0;
}

QString RdpSessionWindow::message() const
{
    return m_message->isVisible() ? m_message->text() : QString();
}

QSize RdpSessionWindow::desktopSize()
{
    // The layouts may not have caught up with the last resize yet.
    if (layout())
        layout()->activate();
    if (widget() && widget()->layout())
        widget()->layout()->activate();
    return m_desktopArea->size() * m_desktopArea->devicePixelRatio();
}

QString RdpSessionWindow::certificateKey() const
{
    // One settings value per server (Config keeps a "/" in it from opening a group).
    return m_server.toLower();
}

QString RdpSessionWindow::acceptedFingerprint() const
{
    return m_acceptedFingerprint.isEmpty() ? host().config().get(Config::RdpCertificate, certificateKey()).toString()
                                           : m_acceptedFingerprint;
}

void RdpSessionWindow::showMessage(const QString& text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void RdpSessionWindow::openSession()
{
    endConnection();
    m_output.clear();

    const rdp::RdpCommand target = rdp::makeRdpArguments(record(), {}, 0, {});
    m_server = target.host + QLatin1Char(':') + QString::number(target.port);
    const QString fingerprint = acceptedFingerprint();
    const rdp::RdpCommand launch = rdp::makeRdpArguments(record(), desktopSize(), m_desktopArea->winId(), fingerprint);
    if (!launch.error.isEmpty()) {
        showMessage(launch.error);
        return;
    }
    sessions::ProgramStart start;
    start.program = xfreerdpProgram();
    start.arguments = launch.arguments;
    start.standardInput = launch.standardInput;
    if (start.program.isEmpty()) {
        showMessage(tr("FreeRDP is not installed: no program \"xfreerdp\" was found."));
        return;
    }
    QString error;
    m_process = sessions::startAttachedProgram(start, this, &error);
    if (!m_process) {
        showMessage(tr("Cannot start \"%1\": %2").arg(start.program, error));
        return;
    }
    m_started.start();
    m_connectWatch->start();
    connect(m_process, &QProcess::readyRead, this, &RdpSessionWindow::readOutput);
    connect(m_process, &QProcess::finished, this, &RdpSessionWindow::processFinished);
    showMessage(tr("Connecting to %1 ...").arg(m_server));
}

void RdpSessionWindow::readOutput()
{
    if (!m_process)
        return;
    m_output += m_process->readAll();
    if (m_output.size() > kOutputKept)
        m_output.remove(0, m_output.size() - kOutputKept);
}

void RdpSessionWindow::processFinished(int exitCode, QProcess::ExitStatus status)
{
    auto* process = qobject_cast<QProcess*>(sender());
    if (!process || process != m_process)
        return;
    readOutput();
    const bool connected = m_remoteWindow != 0;
    WindowSystem& ws = WindowSystem::instance();
    ws.stopFocusOnClick(m_desktopArea->winId());
    ws.watchWindow(m_remoteWindow, false);
    m_connectWatch->stop();
    m_remoteWindow = 0;
    m_process = nullptr;
    process->deleteLater();

    if (status != QProcess::NormalExit) {
        showMessage(tr("FreeRDP has stopped unexpectedly."));
        return;
    }
    // A certificate it cannot verify makes xfreerdp refuse the connection; the
    // user decides, and an accepted certificate is named in a new connection.
    if (exitCode == 143 && !connected && !rdp::parseCertificate(m_output).fingerprint.isEmpty()) {
        showMessage(tr("The server's certificate cannot be verified."));
        QTimer::singleShot(0, this, &RdpSessionWindow::askAboutCertificate);
        return;
    }
    // With the password on its input, xfreerdp asks for it only once the
    // server has answered: a failure after that is the logon's.
    const bool loggingOn = m_output.contains("Password:");
    showMessage(rdp::describeExit(exitCode, connected, loggingOn));
}

void RdpSessionWindow::askAboutCertificate()
{
    if (m_process)
        return; // a new connection was started meanwhile
    const rdp::RdpCertificate certificate = rdp::parseCertificate(m_output);
    rdp::CertificateRequest request;
    request.owner = this;
    request.server = m_server;
    request.certificate = certificate;
    // A certificate accepted before that is not this one: the server's identity has changed.
    const QString accepted = acceptedFingerprint();
    if (!accepted.isEmpty() && accepted != certificate.fingerprint)
        request.rememberedFingerprint = accepted;

    QPointer<RdpSessionWindow> self(this);
    const rdp::CertificateAnswer answer = rdp::askCertificate(request);
    if (!self || m_process)
        return; // closed or reconnected while the question was open
    // Connecting again logs on with the record's password: the file may
    // have been locked while the question was open. Nothing is accepted
    // until it is unlocked.
    if (answer == rdp::CertificateAnswer::Cancel || !unlockedForUse()) {
        if (self)
            showMessage(rdp::describeExit(143, false, false));
        return;
    }
    if (answer == rdp::CertificateAnswer::AcceptAlways)
        host().config().set(Config::RdpCertificate, certificate.fingerprint, certificateKey());
    m_acceptedFingerprint = certificate.fingerprint;
    openSession();
}

void RdpSessionWindow::endConnection()
{
    if (!m_process)
        return;
    QProcess* process = m_process;
    m_process = nullptr;
    disconnect(process, nullptr, this, nullptr);
    WindowSystem& ws = WindowSystem::instance();
    ws.stopFocusOnClick(m_desktopArea->winId());
    ws.watchWindow(m_remoteWindow, false);
    m_connectWatch->stop();
    // The process outlives this window by the moment it takes to end.
    process->setParent(nullptr);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (m_remoteWindow && ws.isWindow(m_remoteWindow)) {
        // xfreerdp ends when its window is closed, not when our panel goes.
        // Its window goes back to the desktop first, unseen, so that it is
        // not destroyed under xfreerdp's hands with ours.
        ws.postClose(m_remoteWindow);
        ws.release(m_remoteWindow);
    } else {
        // Still connecting: there is no window to close yet.
        process->terminate();
    }
    QTimer::singleShot(5000, process, [process] { process->kill(); });
    m_remoteWindow = 0;
}

void RdpSessionWindow::findRemoteWindow()
{
    if (!m_process || m_remoteWindow)
        return;
    WindowSystem& ws = WindowSystem::instance();
    // xfreerdp makes its window inside our panel once the session is connected.
    // The panel's own widgets (the message, the buttons) may have windows of
    // their own there too: only another program's window is the remote desktop.
    const platform::WindowHandle panel = m_desktopArea->winId();
    platform::WindowHandle remote = 0;
    for (platform::WindowHandle child : ws.childWindows(panel)) {
        if (!ws.sameClient(child, panel))
            remote = child;
    }
    if (!remote)
        return;
    m_remoteWindow = remote;
    m_connectWatch->stop();
    // Its focus moves are reported from now on.
    ws.watchWindow(m_remoteWindow, true);
    showMessage({});
    // A click into the remote desktop gives it the keyboard, and the click still reaches it.
    ws.focusOnClick(m_desktopArea->winId(), m_remoteWindow);
    keyboard()->programReady();
    scheduleActiveCheck();
}

void RdpSessionWindow::watchConnection()
{
    findRemoteWindow();
    if (!m_process || m_remoteWindow) {
        m_connectWatch->stop();
        return;
    }
    if (m_started.elapsed() > s_connectTimeoutMs) {
        endConnection();
        showMessage(tr("The server did not answer within %1 seconds.").arg(s_connectTimeoutMs / 1000));
    }
}

void RdpSessionWindow::checkActive()
{
    if (!m_process)
        return;
    // Only the keyboard inside the remote desktop counts: unlike an SSH window,
    // the tab strip does not follow the user here.
    const bool hasKeyboard = m_remoteWindow && WindowSystem::instance().watchedWindowHasFocus(m_remoteWindow);
    markActive(hasKeyboard, hasKeyboard);
}

void RdpSessionWindow::reconnect()
{
    if (unlockedForUse())
        openSession();
}

void RdpSessionWindow::reconnectFitted()
{
    if (!unlockedForUse())
        return;
    fitToClientArea();
    openSession();
}

bool RdpSessionWindow::isLive() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void RdpSessionWindow::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    endConnection();
    HostedSessionWindow::closeEvent(event);
}

} // namespace korvane
