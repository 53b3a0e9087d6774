#pragma once

// The child window of one running PuTTY: it takes PuTTY's window in below a
// small tool bar, keeps it sized to itself, follows the user's focus in and
// out of it, and puts PuTTY's own dialogs over itself. It closes when PuTTY
// ends normally (the shell logged out); when the connection failed or broke
// (PuTTY showed its fatal error box), it stays and says why, with a button
// that starts PuTTY again. Closing it asks PuTTY to close.

#include "catalog/SessionRecord.h"
#include "platform/WindowSystem.h"

#include <QMdiSubWindow>

class QCheckBox;
class QLabel;
class QPushButton;
class QTcpSocket;
class QTimer;

namespace korvane {

class KeyboardHandOff;
class ImageButton;
class SessionHost;

class SshSessionWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    SshSessionWindow(SessionHost& host, platform::WindowHandle puttyHwnd, qint64 puttyPid);
    ~SshSessionWindow() override;

    platform::WindowHandle PuttyHandle() const { return FPuttyHandle; }
    qint64 PuttyPid() const { return FPuttyPid; }
    const catalog::SessionRecord& Record() const { return FRecord; }
    void SetRecord(const catalog::SessionRecord& record) { FRecord = record; }
    // The folder the session belongs to (the name is spelled so elsewhere too).
    QString ParetNM() const { return FParentNM; }
    void SetParetNM(const QString& name) { FParentNM = name; }
    // Whether typed input from the main window's bar goes to this session.
    QCheckBox* SimulInput() const { return cbxSimulInput; }
    bool IsActiveSession() const { return FActive; }
    // What the window says in place of the terminal, empty while PuTTY runs in it.
    QString Message() const;

    // Lays the window over the free area of the main window.
    void FitToClientArea();

    // The size the terminal gets inside a new window, for parking PuTTY's
    // window at its final size before it first draws.
    static QSize InitialTerminalSize();

public Q_SLOTS:
    void btnPuttyConfigClick();
    void btnNewSessionClick();
    void btn_FtpClick();
    void btnNoteClick();
    void btnCopyClick();
    void btnPasteClick();
    // Starts PuTTY again for the session after its connection failed or broke.
    void btnReconnectClick();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TimerOpenTimer();
    void TimerCheckActiveTimer();
    void SizePutty();
    void ChooseMenuItem(int downPresses);
    void ReleasePutty();
    void AttachPutty(platform::WindowHandle window, qint64 pid);
    void PuttyWindowShown(platform::WindowHandle window, qint64 pid);
    void PlaceOverSession(platform::WindowHandle window);
    // PuTTY has reported a fatal error: find out why the server could not be
    // reached, for the message shown once PuTTY has gone.
    void ConnectionFailed();
    void ProbeAnswered(const QString& reason);
    void PuttyEnded();
    void ShowMessage(const QString& text);
    QString ServerName() const;

    SessionHost& FHost;
    platform::WindowHandle FPuttyHandle = 0;
    qint64 FPuttyPid = 0;
    int FPuttyBorderSize = 0;
    bool FAdopted = false;
    bool FActive = false;
    bool FFitting = false;
    // PuTTY's fatal error box, once seen: the connection failed or broke.
    platform::WindowHandle FFatalBox = 0;
    // PuTTY's settings box while it is open.
    platform::WindowHandle FSettingsBox = 0;
    bool FFailed = false;
    QString FFailure;
    QTcpSocket* FProbe = nullptr;
    QTimer* FProbeTimeout = nullptr;
    catalog::SessionRecord FRecord;
    QString FParentNM;

    QWidget* pnlMenu = nullptr;
    QWidget* pnlActiveLine = nullptr;
    QWidget* pnlPuttyMain = nullptr;
    QWidget* pnlTerminal = nullptr;
    QWidget* pnlMessage = nullptr;
    QLabel* lblMessage = nullptr;
    QPushButton* btnReconnect = nullptr;
    QCheckBox* cbxSimulInput = nullptr;
    QTimer* TimerOpen = nullptr;
    QTimer* TimerCheckActive = nullptr;
    KeyboardHandOff* FKeyboard = nullptr;
};

} // namespace korvane
