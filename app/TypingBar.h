#pragma once

// The typing input bar at the bottom of the main window: one line typed once
// goes to every SSH session window of the session area whose "Typing Input"
// box is ticked. Send (or Enter) pastes the line into each of them and runs
// it there; with Real Time every key goes out the moment it is typed. "Send
// All Open Sessions" ticks or clears every session's box, and a label says
// how many sessions receive input.
//
// It owns its controls, the lines sent in this run (memory only: they may
// hold secrets) and the queue of what goes to the sessions: a send ends only
// once every PuTTY has fetched its paste, and keys typed meanwhile follow its
// Return instead of overtaking it. It finds the session windows in the area
// afresh at every use, so windows may come and go at any time.

#include "platform/WindowSystem.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QTimer;

namespace korvane {

class ImageButton;
class SshSessionWindow;

class TypingBar : public QWidget {
    Q_OBJECT
public:
    // sessionArea: the area whose SSH session windows receive the input.
    explicit TypingBar(QMdiArea* sessionArea, QWidget* parent = nullptr);

    // Real Time is on: every key goes out as it is typed.
    bool isRealTime() const;
    // How many sessions receive input (their "Typing Input" box is ticked).
    int targetCount() const { return m_targetCount; }

public Q_SLOTS:
    // Sends the line as the send button does; an empty line sends nothing.
    void sendLine();
    // Ticks or clears "Typing Input" in every SSH session window.
    void selectAllSessions(bool checked);

Q_SIGNALS:
    // The number of sessions receiving input changed.
    void targetCountChanged(int count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Job = std::function<bool()>; // false: still running, finishSend ends it

    struct Target {
        QPointer<SshSessionWindow> form;
        platform::WindowHandle handle = 0;
        bool fetched = false;
    };

    // Returns true when the key is taken from the line.
    bool commandKeyPressed(QKeyEvent* event);
    bool tabKeyPressed(QKeyEvent* event);
    void showPlaceholder();
    void remember(const QString& line);
    void recall(int step);
    // The session windows of the area, the most recently active first.
    QList<QMdiSubWindow*> sessionWindows() const;
    QList<QPointer<SshSessionWindow>> selectedWindows() const;
    QList<platform::WindowHandle> selectedPutties() const;
    void enqueue(Job job);
    void runQueue();
    bool startSend(const QString& text);
    void sendInPasses(QList<Target> targets, Qt::Key key, Qt::KeyboardModifiers modifiers,
                      const std::function<void()>& then);
    static bool isThere(const Target& target);
    void selectionRequested(platform::WindowHandle requestor, bool contents);
    void finishWhenFetched();
    void finishSend();
    void scheduleRefresh();
    void refresh();

    QMdiArea* m_area;
    QCheckBox* m_realTimeBox = nullptr;
    QCheckBox* m_sendToAllBox = nullptr;
    QLineEdit* m_commandEdit = nullptr;
    ImageButton* m_sendButton = nullptr;
    QLabel* m_targetsLabel = nullptr;
    QTimer* m_fetchTimer = nullptr;
    QList<Job> m_queue;
    QStringList m_history;
    qsizetype m_recalled = 0; // position in m_history of the line shown; its size: a new line
    QString m_draft;          // what was typed before going back in the history
    QList<Target> m_pending;  // Shift+Insert sent, Return not yet
    int m_targetCount = 0;
    bool m_busy = false;
    bool m_finishScheduled = false;
    bool m_pasting = false; // Shift+Insert still going out
    bool m_refreshScheduled = false;
};

} // namespace korvane
