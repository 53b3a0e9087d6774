#pragma once

// The child window of the main window's area that hosts another program's
// window: PuTTY's terminal, xfreerdp's remote desktop. It owns what every such
// window has: the tool bar (toolBar) over a red line (activeLine) that marks
// the window holding the keyboard, the session record and its folder, the
// notes button, the keyboard hand-off between the program and Korvane, and its
// place among the open sessions: registered with the host by registerSession,
// taken off again when it is destroyed. Maximising it fits it over the free
// area instead, so that the other windows and the tabs stay reachable.
//
// A subclass builds the area the program lives in below the line, starts the
// program, says in checkActive() whether it holds the keyboard (markActive),
// and ends the program when the window closes. checkActive() runs whenever
// that may have changed: the window system reports a focus move, another
// window becomes the area's active one, or the subclass asks for it. Nothing
// polls.

#include "catalog/SessionRecord.h"
#include "platform/WindowSystem.h"

#include <QMdiSubWindow>

#include <functional>

class QColor;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QTimer;

namespace korvane {

class ImageButton;
class KeyboardHandOff;
class SessionHost;

class HostedSessionWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    // The heights of the tool bar and of the active line below it.
    static constexpr int kMenuHeight = 26;
    static constexpr int kActiveLineHeight = 3;

    ~HostedSessionWindow() override;

    // The session record, copied when the window was opened: a new
    // connection uses it, whatever was edited since.
    const catalog::SessionRecord& record() const { return m_record; }
    void setRecord(const catalog::SessionRecord& record) { m_record = record; }
    // The folder the session belongs to, for another window of the same session.
    QString folderName() const { return m_folderName; }
    void setFolderName(const QString& name) { m_folderName = name; }
    // Whether the program in this window held the keyboard at the last look.
    bool isActiveSession() const { return m_active; }

    // Takes record (as it was when the opening began), captions the window
    // ("Web / web01 [3] / 10.0.0.5"; folderName may be empty) and registers it
    // with the host under title: one entry in the open-sessions list, one tab.
    void registerSession(const catalog::SessionRecord& record, const QString& folderName, const QString& title);

    // Lays the window over the free area of the main window.
    void fitToClientArea();

    // Whether the session's program runs and its connection has not ended:
    // closing the window then ends a connection the user may still be using.
    virtual bool isLive() const = 0;
    // The server the session goes to, as the user knows it: its name in the
    // catalogue, else its address.
    QString sessionName() const;

    // A session opened from a typed address has no key: it is in no
    // catalogue, has no notes, and the tool bar offers to save it.
    bool isInCatalogue() const { return !m_record.key.isEmpty(); }
    // The session has been saved into the catalogue as record, in folderName:
    // from now on the window is that session (caption, notes, new windows).
    void becomeCatalogued(const catalog::SessionRecord& record, const QString& folderName);

public Q_SLOTS:
    // Opens the notes of the session beside this window; they go with it.
    void openNotes();

protected:
    // objectName, caption and the folder of the tool bar's pictures ("ssh", "rdp").
    HostedSessionWindow(SessionHost& host, const QString& name, const QString& caption, const QString& pictures);

    SessionHost& host() const { return m_host; }
    QWidget* menuPanel() const { return m_menu; }
    // The column below the active line, where the subclass adds its area.
    QVBoxLayout* bodyLayout() const { return m_bodyLayout; }
    KeyboardHandOff* keyboard() const { return m_keyboard; }

    // A tool bar button with objectName name, showing pictureFile (a picture of
    // the window's picture folder) and hint as its tooltip, sized to its
    // picture; the subclass places it.
    ImageButton* makeMenuButton(const QString& name, const QString& pictureFile, const QString& hint);
    // The notes button (openNotes), enabled only while the session is in the
    // catalogue; the subclass places it.
    ImageButton* makeNoteButton(const QString& hint);
    // "Save to Catalogue…", shown only while the session is not in the
    // catalogue; the subclass places it on its tool bar.
    QPushButton* makeSaveButton();
    // Before the window uses its record again (connects, opens another
    // session or a client with it): the host unlocks a locked file first
    // (SessionHost::unlockToUseSecrets). False when the file stays locked or
    // the window went while the password was asked for; the caller returns.
    bool unlockedForUse();
    // Centred, wrapped light text for the dark area a program leaves.
    static QLabel* makeMessageLabel(QWidget* parent);
    // The dark grey of an area no program covers.
    static QColor messageBackground();
    // Fills widget's background with colour.
    static void setBackground(QWidget* widget, const QColor& colour);

    // Puts the window into the host's area.
    void addToArea();
    // From now on checkActive() follows the keyboard, and runs once soon.
    void startActiveWatch();
    // checkActive() runs once the event loop runs again, once for any number of calls.
    void scheduleActiveCheck();
    // Sets up who holds the keyboard: programArea is the native widget the
    // program's window lives in, program() answers that window, 0 while there is none.
    void setUpKeyboard(QWidget* programArea, std::function<platform::WindowHandle()> program);
    // A double click on the caption maximises for real; only the maximise
    // command itself (button or system menu) is turned into fitting.
    void setCaptionDoubleClickMaximizes(bool maximizes) { m_doubleClickMaximizes = maximizes; }

    // Called by the active watch. Cheap: it asks the window system nothing
    // it has not reported already (WindowSystem::watchedWindowHasFocus).
    virtual void checkActive() = 0;
    // Shows on the active line whether this is the window the user works in.
    // When its program has just got the keyboard (programHasKeyboard, and it
    // had not at the last check), this becomes the area's active window too:
    // the keyboard moved there. A program that merely still holds it while
    // another window is being chosen does not take the area back.
    void markActive(bool active, bool programHasKeyboard);

    // Closing a live session asks the host first; false: the window stays.
    bool mayClose();
    void changeEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // What depends on whether the session is in the catalogue: the save
    // button shows, the notes button works, or the other way round.
    void showCatalogueState();

    SessionHost& m_host;
    QString m_pictures;
    QString m_title;
    QPushButton* m_saveButton = nullptr;
    ImageButton* m_noteButton = nullptr;
    catalog::SessionRecord m_record;
    QString m_folderName;
    bool m_active = false;
    bool m_programHadKeyboard = false;
    bool m_fitting = false;
    bool m_doubleClickMaximizes = false;
    bool m_captionDoubleClick = false;
    bool m_watchingActive = false;
    bool m_activeCheckScheduled = false;

    QWidget* m_menu = nullptr;
    QWidget* m_activeLine = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    KeyboardHandOff* m_keyboard = nullptr;
};

} // namespace korvane
