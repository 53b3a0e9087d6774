#pragma once

// The child window of one running PuTTY: it takes PuTTY's window in below the
// tool bar, keeps it sized to itself, and puts PuTTY's own dialogs over
// itself. It closes when PuTTY ends normally (the shell logged out); when the
// connection failed or broke (PuTTY showed its fatal error box), it stays and
// says why, with a button that starts PuTTY again. Closing it asks PuTTY to
// close; PuTTY is never killed from here. What every hosted window shares (the
// tool bar frame, the active line, notes, fitting, the keyboard hand-off) is
// HostedSessionWindow's.

#include "sessions/HostedSessionWindow.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace korvane {

class TcpServiceChecker;

class SshSessionWindow : public HostedSessionWindow {
    Q_OBJECT
public:
    // Built while PuTTY (puttyPid) starts up; stays hidden until hostPutty().
    SshSessionWindow(SessionHost& host, qint64 puttyPid);
    ~SshSessionWindow() override;

    // Takes PuTTY's main window in and shows the session window in the host's area.
    void hostPutty(platform::WindowHandle puttyWindow);

    // PuTTY's window and process; the window is 0 once PuTTY has gone.
    platform::WindowHandle puttyWindow() const { return m_puttyWindow; }
    qint64 puttyPid() const { return m_puttyPid; }
    // Whether typed input from the main window's bar goes to this session.
    QCheckBox* typingInputBox() const { return m_typingInputBox; }
    // What the window says in place of the terminal, empty while PuTTY runs in it.
    QString message() const;
    bool isLive() const override;

    // The size the terminal gets inside a new window, for parking PuTTY's
    // window at its final size before it first draws.
    static QSize initialTerminalSize();

public Q_SLOTS:
    void openPuttySettings();
    // Another window of the same session.
    void openNewSession();
    void openSftpClient();
    void copyToClipboard();
    void pasteFromClipboard();
    // Starts PuTTY again for the session after its connection failed or broke.
    void reconnect();

protected:
    void checkActive() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void adoptPutty();
    void sizePutty();
    void chooseMenuItem(int moves);
    void releasePutty();
    void attachPutty(platform::WindowHandle window, qint64 pid);
    void puttyWindowShown(platform::WindowHandle window, qint64 pid);
    void placeOverSession(platform::WindowHandle window);
    // PuTTY has reported a fatal error: find out why the server could not be
    // reached, for the message shown once PuTTY has gone.
    void connectionFailed();
    void probeAnswered(const QString& reason);
    void puttyEnded();
    // What the window system reports of PuTTY's windows.
    void windowHidden(platform::WindowHandle window);
    void windowDestroyed(platform::WindowHandle window);
    // The user has closed one of PuTTY's boxes (fatal error, settings).
    void boxClosed(platform::WindowHandle box);
    void showMessage(const QString& text);
    QString serverName() const;

    platform::WindowHandle m_puttyWindow = 0;
    qint64 m_puttyPid = 0;
    bool m_adopted = false;
    // PuTTY's fatal error box, once seen: the connection failed or broke.
    platform::WindowHandle m_fatalBox = 0;
    // PuTTY's settings box while it is open.
    platform::WindowHandle m_settingsBox = 0;
    bool m_failed = false;
    QString m_failure;
    TcpServiceChecker* m_probe = nullptr; // the look at the server after a failure
    QTimer* m_probeTimeout = nullptr;

    QWidget* m_puttyArea = nullptr;
    QWidget* m_terminal = nullptr;
    QWidget* m_messagePanel = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_reconnect = nullptr;
    QCheckBox* m_typingInputBox = nullptr;
    // The tool bar's commands that need PuTTY's window (its settings, copy, paste).
    QList<ImageButton*> m_puttyButtons;
    QTimer* m_adoptTimer = nullptr;
};

} // namespace korvane
