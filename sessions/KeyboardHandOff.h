#pragma once

// Who holds the keyboard while a session window hosts another program's
// window (PuTTY's terminal, FreeRDP's desktop): that program, or Korvane.
//
// Only the user's last act decides it:
// - the program: a click into its area; choosing its window by tab, list
//   entry, frame or shortcut; opening the session;
// - Korvane: a click on any of Korvane's own controls (menus excepted: a menu
//   only lends the keyboard while it is open), or choosing another window.
//
// The window system's own focus moves are answered, never anticipated by
// timers: when the window manager puts the focus on our top-level right after
// an act that chose the program, the program gets it back, once per act; when
// our top-level becomes active again (a dialog of ours closed, the user came
// back from another program), the program gets it back if it holds it by the
// user's last act. While one of our menus or modal dialogs is open nothing is
// handed on, and a dialog of ours that holds the keyboard keeps it. Keys that
// still reach the program's panel meanwhile are passed on to the program.

#include "platform/WindowSystem.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace korvane {

class KeyboardHandOff : public QObject {
    Q_OBJECT
public:
    enum class Owner { Korvane, Program };

    // programArea is the native widget the program's window lives in;
    // program() answers the program's window, 0 while there is none. The
    // window is watched (WindowSystem::watchWindow) while program() answers it.
    KeyboardHandOff(QMdiSubWindow* window, QMdiArea* area, QWidget* programArea,
                    std::function<platform::WindowHandle()> program);
    ~KeyboardHandOff() override;

    Owner owner() const { return m_owner; }

    // The user chose this window (tab, list entry, frame, shortcut).
    void chooseProgram();
    // The program's window is in place now (adopted, connected).
    void programReady();
    // A box of the program's own (its settings) has gone: whoever closes it
    // goes on working in the program.
    void programDialogClosed();

    // The hand-off of a session window, nullptr for other windows.
    static KeyboardHandOff* of(QObject* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clickedInto(platform::WindowHandle area, quint32 serverTime);
    // A press the window system made before the user's latest act (it was
    // still on its way through the toolkit when a later click was handled).
    bool isStale(quint32 serverTime) const;
    void focusArrived(platform::WindowHandle window, bool fromInside);
    void activeWindowChanged(platform::WindowHandle window);
    void ownControlPressed();
    void dialogClosed();
    // Another window gave this one the keyboard by going (or going back).
    void chooseImplicitly();
    // The program may be given the keyboard without taking it from anything
    // the user has open: this window is the active one, and no menu or modal
    // dialog of ours is up.
    bool mayGive() const;
    // Nothing else of the user's holds the keyboard: our main window (or a
    // program inside it) has it, or nobody has.
    bool focusIsFree() const;
    platform::WindowHandle top() const;
    // Our main window, or a window of ours inside it.
    bool isOurMainWindow(platform::WindowHandle window) const;
    void give();

    QPointer<QMdiSubWindow> m_window;
    QPointer<QMdiArea> m_area;
    QPointer<QWidget> m_programArea;
    std::function<platform::WindowHandle()> m_program;
    Owner m_owner = Owner::Program;
    // How often a focus the window manager puts on our top-level is answered
    // by giving the program the keyboard again, until the user's next act.
    int m_regives = 0;
    quint64 m_lastPress = 0;
    QPointF m_lastPressAt;
    // The window system's time of the latest act, 0 before the first.
    quint32 m_lastActTime = 0;
};

} // namespace korvane
