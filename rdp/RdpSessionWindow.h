#pragma once

// The child window of one Remote Desktop session. FreeRDP's xfreerdp draws
// the remote desktop into the panel below the tool bar; every connection is a
// new xfreerdp process, and reconnecting ends the old one. When a connection
// fails or ends, the window stays open and says why in the panel. Closing the
// window ends xfreerdp. What every hosted window shares (the tool bar frame,
// the active line, notes, fitting, the keyboard hand-off) is
// HostedSessionWindow's.

#include "sessions/HostedSessionWindow.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>

class QLabel;
class QTimer;

namespace korvane {

class RdpSessionWindow : public HostedSessionWindow {
    Q_OBJECT
public:
    explicit RdpSessionWindow(SessionHost& host);
    ~RdpSessionWindow() override;

    // Ends the current connection, if any, and makes a new one at the panel's size.
    void openSession();

    // The running xfreerdp: its process id (0 when none) and its window inside
    // the panel (0 until the session is connected).
    qint64 processId() const;
    platform::WindowHandle remoteWindow() const { return m_remoteWindow; }
    // What the panel says when no remote desktop covers it.
    QString message() const;
    bool isLive() const override;

    // Tests: how long a connection may take before it is given up.
    static void setConnectTimeout(int ms);

public Q_SLOTS:
    void reconnect();
    // Fits the window over the free area and connects again at the new size.
    void reconnectFitted();

protected:
    void checkActive() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void findRemoteWindow();
    // While connecting: looks for the remote desktop's window, and gives up
    // once the connection has taken too long.
    void watchConnection();
    void readOutput();
    void processFinished(int exitCode, QProcess::ExitStatus status);
    void askAboutCertificate();
    void endConnection();
    void showMessage(const QString& text);
    QSize desktopSize();
    QString certificateKey() const;
    // The fingerprint accepted for this server: in this window, else remembered in the settings.
    QString acceptedFingerprint() const;

    // The connection: none until the first, replaced by every reconnection.
    QProcess* m_process = nullptr;
    platform::WindowHandle m_remoteWindow = 0;
    QByteArray m_output;
    QElapsedTimer m_started;
    QTimer* m_connectWatch = nullptr;
    QString m_server;
    // A certificate the user accepted for this window only.
    QString m_acceptedFingerprint;

    QWidget* m_desktopArea = nullptr;
    QLabel* m_message = nullptr;
};

} // namespace korvane
