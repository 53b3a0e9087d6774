#pragma once

// The notes window of one session: free text in named tabs, kept in the NOTE
// column of the session's row. Tabs are added, renamed, deleted and edited in
// the window only; "Save" writes all of them at once. Closing a window with
// unsaved changes asks first (Save / Discard / Cancel): its own Close, the
// close of its owner window, and through MayCloseNotesIn whoever is about to
// destroy windows that hold notes (the main window on Close All and at exit).
// Any number of notes windows may be open, also several for one
// session (the last Save wins).
//
// Opening one (the session tree, the SSH and Remote Desktop windows):
//     auto* note = new NoteWindow(host, sessionWindow);   // or nullptr for no owner
//     note->SetRecord(record);
//     note->ShowOwner(sessionWindow, FormDirection::fdRight);
// The window frees itself when closed. A window with an owner is destroyed
// with it; one without is kept by the host's window, so that none outlives
// the session database it writes to. When the stored note cannot be read,
// SetRecord reports it through the host, and the window never shows and frees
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

enum class FormDirection { fdRight, fdCenter, fdLeft, fdLeftBottom };

// One tab of the window: its caption and its text as last taken from the editor.
class NoteTabItem {
public:
    NoteTabItem(const QString& AName, const QString& AText) : Name(AName), Text(AText) {}
    QString Name;
    QString Text;
};

class NoteWindow : public QWidget {
    Q_OBJECT
public:
    // owner: the window the notes belong to (a session window), or nullptr.
    NoteWindow(DialogHost& host, QWidget* owner);
    ~NoteWindow() override;

    const catalog::SessionRecord& Record() const { return FRecord; }
    // Shows the session's record (caption, server name) and loads its stored
    // note. False when the note could not be read: the error went to the
    // host's error report and the window frees itself without showing.
    bool SetRecord(const catalog::SessionRecord& record);

    // Places the window beside, or centred over, `AOwner` and shows it.
    void ShowOwner(QWidget* AOwner, FormDirection Direction);

    // The note text of the tabs as they stand, the editor's text included.
    QString BuildNoteData();

    // True when the tabs differ from what was loaded or last saved.
    bool HasUnsavedChanges();
    // Asks about unsaved changes and saves them if so answered. False when the
    // user cancelled or saving failed: the window must stay.
    bool MayClose();
    // MayClose for every notes window inside `root` (itself included): the
    // question before `root` and the notes in it are destroyed.
    static bool MayCloseNotesIn(QWidget* root);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void NoteTabsActiveTabChanged(int index);
    void NoteTabsButtonAddClick();
    void NoteTabsButtonCloseTabClick(int index);
    void NoteTabsTabPopupMenu(int index, const QPoint& globalPos);
    void miTabRenameClick();
    void btnOkClick();
    void btnCancelClick();

private:
    void CreateControls();
    void ClearTabItems();
    int AddTabItem(const QString& AName, const QString& AText);
    void StoreActiveText();
    void ShowTabText(int Index);
    void LoadNoteData(const QString& data);
    bool ValidIndex(int index) const;
    // Runs a change of the strip whose notifications must not move texts.
    void Quietly(const std::function<void()>& change);
    // Writes the tabs to the session file; tells the user when `confirm` is set.
    bool SaveNote(bool confirm);

    DialogHost& m_host;
    catalog::SessionRecord FRecord;
    std::vector<std::unique_ptr<NoteTabItem>> FTabItems;
    int FActiveTabIndex = -1;
    bool FInit = false;
    bool FQuiet = false;
    bool FLoadFailed = false;
    QString FSavedNote; // the note text as loaded or last saved
    bool FAsking = false;
    QWidget* FOwner = nullptr;

    QLabel* lblServerName = nullptr;
    NoteTabBar* NoteTabs = nullptr;
    QToolButton* btnAddTab = nullptr;
    QPlainTextEdit* memoNote = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QMenu* pmTab = nullptr;
    QAction* miTabRename = nullptr;
};

// The input box of the notes window ("탭 추가", "탭 이름 변경"), with a seam
// through which tests answer it instead of a user.
struct InputRequest {
    QWidget* owner = nullptr;
    QString caption;
    QString prompt;
    QString value;
};

// The answer, or nothing when the user cancelled.
std::optional<QString> InputQuery(QWidget* owner, const QString& caption, const QString& prompt, const QString& value);

// Tests: every input box goes to the handler instead of the screen. An empty
// handler restores the real boxes.
using InputHandler = std::function<std::optional<QString>(const InputRequest&)>;
void SetInputHandler(InputHandler handler);

} // namespace korvane
