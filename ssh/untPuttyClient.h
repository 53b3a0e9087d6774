#pragma once

// The child window of one running PuTTY: it takes PuTTY's window in below a
// small tool bar, keeps it sized to itself, follows the user's focus in and
// out of it, and closes when PuTTY ends. Closing it asks PuTTY to close.

#include "platform/WindowSystem.h"

#include <QMdiSubWindow>

class QCheckBox;
class QTimer;

namespace korvane {

class KeyboardHandOff;
class TLBButton;
class TSessionHost;

class TfrmPuttyClient : public QMdiSubWindow {
    Q_OBJECT
public:
    TfrmPuttyClient(TSessionHost& host, platform::TWindowHandle puttyHwnd, qint64 puttyPid);
    ~TfrmPuttyClient() override;

    platform::TWindowHandle PuttyHandle() const { return FPuttyHandle; }
    qint64 PuttyPid() const { return FPuttyPid; }
    QString Data() const { return FData; }
    void SetData(const QString& data) { FData = data; }
    // The folder the session belongs to (the name is spelled so elsewhere too).
    QString ParetNM() const { return FParentNM; }
    void SetParetNM(const QString& name) { FParentNM = name; }
    // Whether typed input from the main window's bar goes to this session.
    QCheckBox* SimulInput() const { return cbxSimulInput; }
    bool IsActiveSession() const { return FActive; }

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

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TimerOpenTimer();
    void TimerConfTimer();
    void TimerCheckActiveTimer();
    void SizePutty();
    void ChooseMenuItem(int downPresses);
    void ReleasePutty();

    TSessionHost& FHost;
    platform::TWindowHandle FPuttyHandle = 0;
    qint64 FPuttyPid = 0;
    int FPuttyBorderSize = 0;
    bool FAdopted = false;
    bool FActive = false;
    bool FFitting = false;
    QString FData;
    QString FParentNM;

    QWidget* pnlMenu = nullptr;
    QWidget* pnlActiveLine = nullptr;
    QWidget* pnlPuttyMain = nullptr;
    QCheckBox* cbxSimulInput = nullptr;
    QTimer* TimerOpen = nullptr;
    QTimer* TimerConf = nullptr;
    QTimer* TimerCheckActive = nullptr;
    KeyboardHandOff* FKeyboard = nullptr;
};

} // namespace korvane
