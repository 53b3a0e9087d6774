// Notes opened from the session tree of the real main window.

#include "app/MainWindow.h"
#include "app/SessionArea.h"
#include "app/SessionTreePanel.h"
#include "catalog/SessionRecord.h"
#include "dialogs/MessageBoxes.h"
#include "notes/NoteWindow.h"
#include "tests/common/SessionTreeRows.h"
#include "tests/common/UiLanguageScope.h"
#include "views/TabStrip.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Key passed to every SessionStore these tests build; the catalogue file written with it is the
// one the main window is pointed at.
const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

QString sessionRecord(const QString& sid, const QString& name)
{
    return catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("f-a")},
                                     {QStringLiteral("sid"), sid},
                                     {QStringLiteral("svnm"), name},
                                     {QStringLiteral("svip"), QStringLiteral("127.0.0.1")},
                                     {QStringLiteral("stype"), QStringLiteral("ssh")}});
}

// The note action creates its windows itself, so they are found by scanning the top-level widgets.
// Only visible NoteWindow instances count, and the list is empty when none is open.
QList<NoteWindow*> noteWindows()
{
    QList<NoteWindow*> notes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* note = qobject_cast<NoteWindow*>(w); note && note->isVisible())
            notes << note;
    }
    return notes;
}

} // namespace

class TestNoteFromMain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Follows a note from the session menu's action through opening, placement and saving, to its
    // end together with the main window.
    void noteFromTheTree()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("catalogue.dat"));
        {
            catalog::SessionStore db(kCipher);
            db.setSessionFile(file);
            db.saveFolder(QStringLiteral("f-a"),
                          catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("f-a")},
                                                    {QStringLiteral("cname"), QStringLiteral("servers")},
                                                    {QStringLiteral("expand"), QString()}}));
            db.saveSession(QStringLiteral("f-a"), QStringLiteral("s1"),
                          sessionRecord(QStringLiteral("s1"), QStringLiteral("web1")));
            db.saveNote(QStringLiteral("s1"), QStringLiteral("[{\"name\":\"\\uC810\\uAC80\",\"text\":\"t\"}]"));
        }
        // Points the Default profile's settings at the catalogue just written, so
        // MainWindow("Default") loads folder f-a with session s1.
        QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/Quorlan/Korvane/Default.conf"),
                  QSettings::IniFormat)
            .setValue(QStringLiteral("db"), file);
        QStringList messages;
        // Every message box is answered Ok without being shown, and its text is kept so the save
        // confirmation can be compared.
        setMessageHandler([&](const MessageRequest& request) {
            messages << request.text;
            return QMessageBox::Ok;
        });

        // The notes window's messages were written in Korean: read as a Korean user does.
        const test::UiLanguageScope korean(test::UiLanguageScope::korean());
        // A missing Korean catalogue would make the confirmation comparison fail for another
        // reason, so it is checked first.
        QCOMPARE(korean.loaded(), QStringLiteral("korvane_ko"));
        auto window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTreeView* tree = window->sessionTreePanel()->view();
        // The menu and the action are found by object name; if either name changes, note1 is null
        // and the QVERIFY stops the test.
        auto* sessionMenu = window->findChild<QMenu*>(QStringLiteral("sessionMenu"));
        auto* note1 = sessionMenu->findChild<QAction*>(QStringLiteral("noteAction"));
        QVERIFY(note1);

        // A folder selected: nothing opens.
        node(tree, QStringLiteral("servers")).select();
        note1->trigger();
        QVERIFY(noteWindows().isEmpty());

        node(tree, QStringLiteral("web1")).select();
        // Triggered twice with the same session selected: two separate windows must appear, not
        // one reused.
        note1->trigger();
        note1->trigger();
        const QList<NoteWindow*> notes = noteWindows();
        QCOMPARE(notes.size(), 2); // every request opens a window of its own
        // Held by a QPointer so the end of the test can see that the window was deleted together
        // with the main window.
        QPointer<NoteWindow> note = notes[0];
        QVERIFY(QTest::qWaitForWindowExposed(note));
        QCOMPARE(note->windowTitle(), QStringLiteral("web1 / 127.0.0.1"));
        QCOMPARE(note->findChild<QTabBar*>(QStringLiteral("noteTabs"))->tabText(0), QStringLiteral("점검"));
        QCOMPARE(note->findChild<QPlainTextEdit*>(QStringLiteral("noteEditor"))->toPlainText(), QStringLiteral("t"));

        // Centred over the main window.
        const QRect main = window->frameGeometry();
        const QSize size = note->frameGeometry().size();
        QCOMPARE(note->frameGeometry().topLeft(),
                 QPoint(main.x() + (main.width() - size.width()) / 2, main.y() + (main.height() - size.height()) / 2));

        note->findChild<QPlainTextEdit*>(QStringLiteral("noteEditor"))
            ->setPlainText(QStringLiteral("saved from the tree"));
        // Save writes through the main window's session store and reports with a message box,
        // whose Korean text the handler records.
        QTest::mouseClick(note->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(messages, QStringList{QStringLiteral("저장되었습니다.")});
        // Only the text changes; the tab name keeps its escaped form.
        QCOMPARE(window->sessionStore().note(QStringLiteral("s1")),
                 QStringLiteral("[{\"name\":\"\\uC810\\uAC80\",\"text\":\"saved from the tree\"}]"));

        // No notes window outlives the main window and its session database.
        window.reset();
        // The QPointer is null only if the NoteWindow was deleted, so this shows it did not
        // survive window.reset().
        QVERIFY(note.isNull());
        // The handler captures messages by reference, and messages goes out of scope when this
        // function returns.
        setMessageHandler({});
    }

    // Before the main window ends sessions (a tab's close button, Close All,
    // Exit) it asks about every notes window with unsaved changes inside them,
    // and at exit about the tree's notes too; Cancel keeps everything open.
    void unsavedNotesAskBeforeTheirWindowsGo()
    {
        // Two sessions in folder f-a, with no folder record and no stored notes.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("catalogue.dat"));
        {
            catalog::SessionStore db(kCipher);
            db.setSessionFile(file);
            db.saveSession(QStringLiteral("f-a"), QStringLiteral("s1"), sessionRecord(QStringLiteral("s1"), QStringLiteral("web1")));
            db.saveSession(QStringLiteral("f-a"), QStringLiteral("s2"), sessionRecord(QStringLiteral("s2"), QStringLiteral("db1")));
        }
        QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/Quorlan/Korvane/Default.conf"),
                  QSettings::IniFormat)
            .setValue(QStringLiteral("db"), file);
        QStringList messages;
        QList<QMessageBox::StandardButton> noteAnswers;
        // Requests with checked set are the "Close N open session?" confirmations and get Yes. Any
        // other request, a note's save question, takes the next queued answer, or Cancel once the
        // queue is empty.
        setMessageHandler([&](const MessageRequest& request) {
            messages << request.text;
            if (request.checked)
                return QMessageBox::Yes; // "Close 1 open session?"
            return noteAnswers.isEmpty() ? QMessageBox::Cancel : noteAnswers.takeFirst();
        });
        auto window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // A session window as the SSH and Remote Desktop windows register, with its own notes.
        QPointer<QMdiSubWindow> session = new QMdiSubWindow;
        session->setWidget(new QWidget);
        window->clientArea()->addSubWindow(session);
        session->show();
        window->addOpenItem(QStringLiteral("web1 [1]"), QStringLiteral("web1"), session);
        // Removes the open item once the sub window is destroyed. The raw address is captured at
        // connect time and used as the key.
        connect(session, &QObject::destroyed, window.get(),
                [&window, raw = session.data()] { window->removeOpenItem(raw); });
        // The session window is the owner, so this note belongs to the session the main window
        // ends.
        auto* sessionNote = new NoteWindow(*window, session);
        QVERIFY(sessionNote->setRecord(
            catalog::SessionRecord::fromJson(sessionRecord(QStringLiteral("s1"), QStringLiteral("web1")))));
        sessionNote->showBeside(session, FormDirection::Right);
        sessionNote->findChild<QPlainTextEdit*>(QStringLiteral("noteEditor"))
            ->setPlainText(QStringLiteral("session note"));
        const QString question = QStringLiteral("Save changes to the notes of web1?");

        // The tab's close button asks only about the unsaved note, not "Close 1 open session?".
        // The queue is empty, so Cancel keeps the session.
        QTest::mouseClick(window->sessionArea()->tabStrip()->tabButton(0, QTabBar::RightSide), Qt::LeftButton);
        QCOMPARE(messages, QStringList{question});
        QVERIFY(session);
        messages.clear();
        // Close All asks the session confirmation first and then the note question; Cancel on the
        // note keeps the session open.
        window->findChild<QAction*>(QStringLiteral("closeAllSessionsAction"))->trigger();
        QCOMPARE(messages, QStringList({QStringLiteral("Close 1 open session?"), question}));
        QVERIFY(session);

        // The tree's notes window, without an owner, is asked about at exit.
        auto* treeNote = new NoteWindow(*window, nullptr);
        QVERIFY(treeNote->setRecord(
            catalog::SessionRecord::fromJson(sessionRecord(QStringLiteral("s2"), QStringLiteral("db1")))));
        treeNote->showBeside(window.get(), FormDirection::Center);
        treeNote->findChild<QPlainTextEdit*>(QStringLiteral("noteEditor"))->setPlainText(QStringLiteral("tree note"));
        messages.clear();
        // Exit asks in order: the session confirmation, then web1's note (Discard), then db1's
        // note (Cancel). Cancel stops the exit, so the window stays visible and the session stays
        // open, even though web1's edit is already dropped.
        noteAnswers = {QMessageBox::Discard, QMessageBox::Cancel};
        window->findChild<QAction*>(QStringLiteral("exitAction"))->trigger();
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.at(2), QStringLiteral("Save changes to the notes of db1?"));
        QVERIFY(window->isVisible());
        QVERIFY(session);

        messages.clear();
        // One Save answer is enough, because web1's note is no longer asked about.
        noteAnswers = {QMessageBox::Save};
        window->findChild<QAction*>(QStringLiteral("exitAction"))->trigger();
        // The session's notes were discarded before: only the tree's are asked about.
        QCOMPARE(messages, QStringList({QStringLiteral("Close 1 open session?"), QStringLiteral("Save changes to the notes of db1?")}));
        QVERIFY(!window->isVisible());
        // The session sub window went with the exit, so the destroyed connection above has run.
        QVERIFY(session.isNull());
        // The tree note was saved under its default tab name. s1 has no note at all, because its
        // edit was discarded and never written.
        QCOMPARE(window->sessionStore().note(QStringLiteral("s2")),
                 QStringLiteral("[{\"name\":\"Default\",\"text\":\"tree note\"}]"));
        QCOMPARE(window->sessionStore().note(QStringLiteral("s1")), QString());
        // The main window is destroyed before the handler is cleared, because the handler captures
        // locals by reference.
        window.reset();
        setMessageHandler({});
    }
};

QTEST_MAIN(TestNoteFromMain)
#include "tst_noteFromMain.moc"
