#pragma once

// The child window of one Remote Desktop session. FreeRDP's xfreerdp draws
// the remote desktop into the panel below the tool bar; every connection is a
// new xfreerdp process, and reconnecting ends the old one. When a connection
// fails or ends, the window stays open and says why in the panel. Closing the
// window ends xfreerdp.

#include "catalog/SessionRecord.h"
#include "platform/WindowSystem.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QProcess>

class QLabel;
class QTimer;

namespace korvane {

class KeyboardHandOff;
class SessionHost;

class RdpSessionWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit RdpSessionWindow(SessionHost& host);
    ~RdpSessionWindow() override;

    // The session record, copied when the window was opened: reconnecting
    // uses it, whatever was edited since.
    const catalog::SessionRecord& Record() const { return FRecord; }
    void SetRecord(const catalog::SessionRecord& record) { FRecord = record; }
    // The folder the session belongs to (the name is spelled so elsewhere too).
    QString ParetNM() const { return FParentNM; }
    void SetParetNM(const QString& name) { FParentNM = name; }

    // Ends the current connection, if any, and makes a new one at the panel's size.
    void OpenSession();
    // Lays the window over the free area of the main window.
    void FitToClientArea();

    // The running xfreerdp: its process id (0 when none) and its window inside
    // the panel (0 until the session is connected).
    qint64 ProcessId() const;
    platform::WindowHandle RemoteWindow() const { return FRemoteWindow; }
    // What the panel says when no remote desktop covers it.
    QString Message() const;

    // Tests: how long a connection may take before it is given up.
    static void SetConnectTimeout(int ms);

public Q_SLOTS:
    void btnReconnectClick();
    void btnRDPResizeClick();
    void btnNoteClick();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void TimerCheckActiveTimer();
    void CheckActive();
    void FindRemoteWindow();
    void ReadOutput();
    void ProcessFinished(int exitCode, QProcess::ExitStatus status);
    void AskAboutCertificate();
    void EndConnection();
    void ShowMessage(const QString& text);
    QSize DesktopSize();
    QString CertificateKey() const;

    SessionHost& FHost;
    catalog::SessionRecord FRecord;
    QString FParentNM;
    // The connection: none until the first, replaced by every reconnection.
    QProcess* FProcess = nullptr;
    platform::WindowHandle FRemoteWindow = 0;
    QByteArray FOutput;
    QElapsedTimer FStarted;
    QString FServer;
    // A certificate the user accepted for this window only.
    QString FAcceptedFingerprint;
    bool FCaptionDoubleClick = false;
    bool FFitting = false;

    QWidget* pnlMenu = nullptr;
    QWidget* pnlActiveLine = nullptr;
    QWidget* pnlRDPMain = nullptr;
    QLabel* lblMessage = nullptr;
    QTimer* TimerCheckActive = nullptr;
    KeyboardHandOff* FKeyboard = nullptr;
};

} // namespace korvane
