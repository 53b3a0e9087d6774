#pragma once

// The notes window of one session: free text in named tabs, kept in the NOTE
// column of the session's row. Tabs are added, renamed, deleted and edited in
// the window only; "Save" writes all of them at once. Closing a window with
// unsaved changes asks first (Save / Discard / Cancel): its own Close, the
// close of its owner window, and through mayCloseNotesIn whoever is about to
// destroy windows that hold notes (the main window on Close All and at exit).
// Any number of notes windows may be open, also several for one
// session (the last Save wins).
//
// Opening one (the session tree, the SSH and Remote Desktop windows):
//     auto* note = new NoteWindow(host, sessionWindow);   // or nullptr for no owner
//     note->setRecord(record);
//     note->showBeside(sessionWindow, FormDirection::Right);
// The window frees itself when closed. A window with an owner is destroyed
// with it; one without is kept by the host's window, so that none outlives
// the session database it writes to. When the stored note cannot be read,
// setRecord reports it through the host, and the window never shows and frees
// itself.

#include "catalog/SessionRecord.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace korvane {

class DialogHost;
class NoteTabBar;

enum class FormDirection { Right, Center, Left, LeftBottom };

// One tab of the window: its caption and its text as last taken from the editor.
class NoteTabItem {
public:
    NoteTabItem(const QString& tabName, const QString& tabText) : name(tabName), text(tabText) {}
    QString name;
    QString text;
};

class NoteWindow : public QWidget {
    Q_OBJECT
public:
    // owner: the window the notes belong to (a session window), or nullptr.
    NoteWindow(DialogHost& host, QWidget* owner);
    ~NoteWindow() override;

    const catalog::SessionRecord& record() const { return m_record; }
    // Shows the session's record (caption, server name) and loads its stored
    // note. False when the note could not be read: the error went to the
    // host's error report and the window frees itself without showing.
    bool setRecord(const catalog::SessionRecord& record);

    // Places the window beside, or centred over, `anchor` and shows it.
    void showBeside(QWidget* anchor, FormDirection direction);

    // The note text of the tabs as they stand, the editor's text included.
    QString noteText();

    // True when the tabs differ from what was loaded or last saved.
    bool hasUnsavedChanges();
    // Asks about unsaved changes and saves them if so answered. False when the
    // user cancelled or saving failed: the window must stay.
    bool mayClose();
    // mayClose for every notes window inside `root` (itself included): the
    // question before `root` and the notes in it are destroyed.
    static bool mayCloseNotesIn(QWidget* root);
    // Saves the unsaved changes of every notes window inside `root` without a
    // question, for an end of the program nobody can answer for.
    static void saveNotesIn(QWidget* root);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void currentTabChanged(int index);
    void addTab();
    void deleteTab(int index);
    void showTabMenu(int index, const QPoint& globalPos);
    void renameTab();
    void save();
    void closeWindow();

private:
    void createControls();
    void clearTabItems();
    int addTabItem(const QString& tabName, const QString& tabText);
    void storeActiveText();
    void showTabText(int index);
    // False with the reason in *error when the stored note cannot be read.
    bool loadNoteText(const QString& data, QString* error);
    bool isValidIndex(int index) const;
    // Runs a change of the strip whose notifications must not move texts.
    void quietly(const std::function<void()>& change);
    // Writes the tabs to the session file; tells the user when `confirm` is set.
    bool saveNote(bool confirm);

    DialogHost& m_host;
    catalog::SessionRecord m_record;
    std::vector<std::unique_ptr<NoteTabItem>> m_tabItems;
    int m_activeTabIndex = -1;
    bool m_initialized = false;
    bool m_quiet = false;
    bool m_loadFailed = false;
    QString m_savedNote; // the note text as loaded or last saved
    bool m_asking = false;
    QWidget* m_owner = nullptr;

    QLabel* m_serverNameLabel = nullptr;
    NoteTabBar* m_tabs = nullptr;
    QToolButton* m_addTabButton = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QMenu* m_tabMenu = nullptr;
    QAction* m_renameTabAction = nullptr;
};

// The input box of the notes window (adding and renaming a tab), with a seam
// through which tests answer it instead of a user.
struct InputRequest {
    QWidget* owner = nullptr;
    QString caption;
    QString prompt;
    QString value;
};

// The answer, or nothing when the user cancelled.
std::optional<QString> askForText(QWidget* owner, const QString& caption, const QString& prompt, const QString& value);

// Tests: every input box goes to the handler instead of the screen. An empty
// handler restores the real boxes.
using InputHandler = std::function<std::optional<QString>(const InputRequest&)>;
void setInputHandler(InputHandler handler);

} // namespace korvane
