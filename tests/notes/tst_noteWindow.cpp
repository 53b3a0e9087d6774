// The notes window over a real session file: tabs, the editor, saving,
// placing beside its owner, and notes that cannot be read.

#include "catalog/NoteCodec.h"
#include "catalog/SessionRecord.h"
#include "notes/NoteWindow.h"
#include "tests/common/UiLanguageScope.h"
#include "tests/dialogs/DialogTestHost.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using namespace korvane;
using korvane::test::DialogTestHost;

namespace {

// Session JSON in folder f1 with only id, name and address; the name and address make up the
// window title the tests check.
QString record(const QString& sid, const QString& name, const QString& ip)
{
    return catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("f1")},
                                     {QStringLiteral("sid"), sid},
                                     {QStringLiteral("svnm"), name},
                                     {QStringLiteral("svip"), ip}});
}

// A null member means the window has no child with that object name.
struct Controls {
    QTabBar* tabs;
    QToolButton* add;
    QPlainTextEdit* memo;
    QPushButton* save;
    QPushButton* close;
};

Controls controls(NoteWindow* note)
{
    // Looked up by object name, so the pointers stay valid only while the window lives.
    return {note->findChild<QTabBar*>(QStringLiteral("noteTabs")),
            note->findChild<QToolButton*>(QStringLiteral("addTabButton")),
            note->findChild<QPlainTextEdit*>(QStringLiteral("noteEditor")),
            note->findChild<QPushButton*>(QStringLiteral("saveButton")),
            note->findChild<QPushButton*>(QStringLiteral("closeButton"))};
}

// Tab captions in order, compared as one list.
QStringList tabNames(QTabBar* tabs)
{
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i)
        names << tabs->tabText(i);
    return names;
}

} // namespace

class TestNoteWindow : public QObject {
    Q_OBJECT

private:
    // Built anew in init for each test and destroyed in cleanup, so no store or window carries
    // over between tests.
    std::unique_ptr<DialogTestHost> m_host;
    QStringList m_messages;
    // Returned by the message handler only when the request offers that button; otherwise the
    // handler returns Ok.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    // Every input request received, kept so caption, prompt and suggested value can be checked.
    QList<InputRequest> m_inputs;
    // Returned to every input prompt; an empty optional stands for a cancelled prompt.
    std::optional<QString> m_input;
    // The notes window's prompts and messages were written in Korean: their
    // tests read them as a Korean user does.
    std::optional<test::UiLanguageScope> m_language;

    // The scope stays alive until cleanup. The result lets a test stop with QVERIFY when the
    // Korean catalogue did not load.
    bool korean()
    {
        m_language.emplace(test::UiLanguageScope::korean());
        return m_language->loaded() == QLatin1String("korvane_ko");
    }

    catalog::SessionStore& db() { return m_host->sessionStore(); }

    // The tabs stored for s1; none when the stored note cannot be read.
    QList<catalog::NoteTab> storedTabs()
    {
        QList<catalog::NoteTab> tabs;
        QString error;
        // If the stored note is refused, the list stays empty, which the callers catch with
        // QVERIFY(!tabs.isEmpty()).
        if (!catalog::readNoteText(db().note(QStringLiteral("s1")), &tabs, &error))
            qWarning("stored note refused: %s", qPrintable(error));
        return tabs;
    }

    // A null storedNote leaves s1's note as it is, while an empty but non-null string is stored.
    // Returns nullptr when the record is refused or the window never appears.
    NoteWindow* open(const QString& storedNote = QString(), QWidget* owner = nullptr)
    {
        if (!storedNote.isNull())
            db().saveNote(QStringLiteral("s1"), storedNote);
        auto* note = new NoteWindow(*m_host, owner);
        if (!note->setRecord(catalog::SessionRecord::fromJson(
                record(QStringLiteral("s1"), QStringLiteral("web01"), QStringLiteral("10.0.0.5")))))
            return nullptr;
        // Centred over the host window, for tests that do not check placement.
        note->showBeside(m_host->hostWindow(), FormDirection::Center);
        if (!QTest::qWaitForWindowExposed(note))
            return nullptr;
        return note;
    }

    // Three tabs A, B, C with the texts a, b, c.
    QString threeTabs() const
    {
        return QStringLiteral("[{\"name\":\"A\",\"text\":\"a\"},{\"name\":\"B\",\"text\":\"b\"},"
                              "{\"name\":\"C\",\"text\":\"c\"}]");
    }

private Q_SLOTS:
    // Each test starts from a host whose store holds session s1, with every answer and record
    // reset.
    void init()
    {
        m_host = std::make_unique<DialogTestHost>();
        db().saveSession(QStringLiteral("f1"), QStringLiteral("s1"),
                         record(QStringLiteral("s1"), QStringLiteral("web01"), QStringLiteral("10.0.0.5")));
        m_messages.clear();
        m_answer = QMessageBox::Yes;
        m_inputs.clear();
        m_input.reset();
        setMessageHandler([this](const MessageRequest& request) {
            m_messages << request.text;
            // An answer the box does not offer would be meaningless, so Ok is returned instead.
            return request.buttons.testFlag(m_answer) ? m_answer : QMessageBox::Ok;
        });
        setInputHandler([this](const InputRequest& request) {
            m_inputs << request;
            return m_input;
        });
    }

    // The language scope and the input handler go first, then the host, and flushDeletes is called
    // last.
    void cleanup()
    {
        m_language.reset();
        setInputHandler({});
        m_host.reset();
        test::flushDeletes();
    }

    // With no stored note the window offers one closable tab named Default with empty text, and
    // Save stores exactly that tab.
    void sessionWithoutNotesSavesDefaultTab()
    {
        QVERIFY(korean());
        NoteWindow* note = open();
        QVERIFY(note);
        const Controls c = controls(note);
        QCOMPARE(note->windowTitle(), QStringLiteral("web01 / 10.0.0.5"));
        QCOMPARE(tabNames(c.tabs), QStringList{QStringLiteral("Default")});
        QCOMPARE(c.memo->toPlainText(), QString());
        QCOMPARE(c.tabs->tabsClosable(), true);

        QTest::mouseClick(c.save, Qt::LeftButton);
        QCOMPARE(db().note(QStringLiteral("s1")), QStringLiteral("[{\"name\":\"Default\",\"text\":\"\"}]"));
        QCOMPARE(m_messages, QStringList{QStringLiteral("저장되었습니다.")});
        // The confirmation is the Korean message recorded above.
        QVERIFY(note->isVisible()); // saving keeps the window open
    }

    // Stored line breaks are CR LF; a note opened and saved unchanged stays byte for byte the same.
    void unchangedNoteSavesAsStored()
    {
        const QString stored =
            QStringLiteral("[{\"name\":\"\\uBA54\\uBAA8\",\"text\":\"line 1\\r\\n\\uC810\\uAC80\\u00A0x\\r\\n\"},"
                           "{\"name\":\"B\",\"text\":\"\"}]");
        NoteWindow* note = open(stored);
        QVERIFY(note);
        const Controls c = controls(note);
        QCOMPARE(tabNames(c.tabs), QStringList({QStringLiteral("메모"), QStringLiteral("B")}));
        QCOMPARE(c.tabs->currentIndex(), 0);
        // The two CR LF pairs give the editor three blocks, the last one empty.
        QCOMPARE(c.memo->document()->blockCount(), 3);
        c.tabs->setCurrentIndex(1);
        c.tabs->setCurrentIndex(0);
        QCOMPARE(note->noteText(), stored);
    }

    void switchingTabsKeepsEditsAndSaveStoresAll()
    {
        NoteWindow* note = open(threeTabs());
        QVERIFY(note);
        const Controls c = controls(note);
        c.memo->setPlainText(QStringLiteral("first\n서버"));
        // Clicks at the centre of tab C's rectangle, so the switch goes through the tab bar as a
        // user's would.
        QTest::mouseClick(c.tabs, Qt::LeftButton, {}, c.tabs->tabRect(2).center());
        QCOMPARE(c.tabs->currentIndex(), 2);
        QCOMPARE(c.memo->toPlainText(), QStringLiteral("c"));
        // C's text is replaced through the cursor, so an edit made by typing is kept as well as
        // one made with setPlainText.
        c.memo->selectAll();
        c.memo->insertPlainText(QStringLiteral("third"));
        // Back on A, the edit made before the switch must still be there.
        QTest::mouseClick(c.tabs, Qt::LeftButton, {}, c.tabs->tabRect(0).center());
        QCOMPARE(c.memo->toPlainText(), QStringLiteral("first\n서버"));

        QTest::mouseClick(c.save, Qt::LeftButton);
        QCOMPARE(
            db().note(QStringLiteral("s1")),
            QStringLiteral("[{\"name\":\"A\",\"text\":\"first\\r\\n\\uC11C\\uBC84\"},{\"name\":\"B\",\"text\":\"b\"},"
                           "{\"name\":\"C\",\"text\":\"third\"}]"));
    }

    // Closing with unsaved changes asks; an unchanged note closes without a word.
    void closeAsksAboutUnsavedChanges_data()
    {
        QTest::addColumn<QString>("typed"); // empty: nothing changed
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("stored"); // the first tab's text in the file afterwards
        // With nothing typed no question is asked, so the Cancel answer is never used and the
        // window closes.
        QTest::newRow("unchanged") << QString() << int(QMessageBox::Cancel) << true << "a";
        QTest::newRow("save") << "kept" << int(QMessageBox::Save) << true << "kept";
        QTest::newRow("discard") << "dropped" << int(QMessageBox::Discard) << true << "a";
        QTest::newRow("cancel") << "still here" << int(QMessageBox::Cancel) << false << "a";
    }
    void closeAsksAboutUnsavedChanges()
    {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(QString, stored);
        m_answer = QMessageBox::StandardButton(answer);
        QPointer<NoteWindow> note = open(threeTabs());
        QVERIFY(note);
        // An empty typed value leaves the editor as loaded, so the window has nothing unsaved.
        if (!typed.isEmpty())
            controls(note).memo->setPlainText(typed);
        QTest::mouseClick(controls(note).close, Qt::LeftButton);
        // Called before the QPointer is checked, so a deferred deletion of the closed window has
        // already happened.
        test::flushDeletes();

        QCOMPARE(m_messages,
                 typed.isEmpty() ? QStringList() : QStringList{QStringLiteral("Save changes to the notes of web01?")});
        QCOMPARE(note.isNull(), closes);
        if (!closes)
            QCOMPARE(controls(note).memo->toPlainText(), typed);
        // The first tab's stored text shows whether Save wrote it, or whether Discard and Cancel
        // left the file alone.
        const QList<catalog::NoteTab> tabs = storedTabs();
        QVERIFY(!tabs.isEmpty());
        QCOMPARE(tabs.constFirst().text, stored);
    }

    // The owner window's close asks too; Cancel keeps the owner and the notes,
    // which then live on their own so that a second close cannot lose them.
    void ownerCloseAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ownerCloses");
        QTest::newRow("save") << int(QMessageBox::Save) << true;
        QTest::newRow("discard") << int(QMessageBox::Discard) << true;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
    }
    void ownerCloseAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, ownerCloses);
        m_answer = QMessageBox::StandardButton(answer);
        QPointer<QWidget> owner = new QWidget;
        // With WA_DeleteOnClose a close also deletes the owner, which the QPointer reveals.
        owner->setAttribute(Qt::WA_DeleteOnClose);
        owner->show();
        QPointer<NoteWindow> note = open(threeTabs(), owner);
        QVERIFY(note);
        controls(note).memo->setPlainText(QStringLiteral("typed"));
        owner->close();
        test::flushDeletes();
        QCOMPARE(m_messages, QStringList{QStringLiteral("Save changes to the notes of web01?")});
        QCOMPARE(owner.isNull(), ownerCloses);
        QCOMPARE(note.isNull(), ownerCloses);
        const QList<catalog::NoteTab> tabs = storedTabs();
        QVERIFY(!tabs.isEmpty());
        const QString first = tabs.constFirst().text;
        // Only Save writes "typed"; Discard and Cancel leave the "a" stored by threeTabs.
        QCOMPARE(first, answer == QMessageBox::Save ? QStringLiteral("typed") : QStringLiteral("a"));
        if (ownerCloses)
            return;
        // After Cancel the note no longer follows the owner. A second close deletes the owner
        // without any question, and the note stays visible with its unsaved text.
        m_messages.clear();
        owner->close();
        test::flushDeletes();
        QVERIFY(owner.isNull());
        QVERIFY(note && note->isVisible());
        QCOMPARE(controls(note).memo->toPlainText(), QStringLiteral("typed"));
        QVERIFY(m_messages.isEmpty());
    }

    void deleteTab_data()
    {
        // Columns: the index active while editing, the index deleted, the answer to the
        // confirmation, the remaining names, the current tab's name, the editor text afterwards,
        // and the saved texts joined with "|".
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("activeName");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");

        // The editor of the active tab holds "edited" when the close button is pressed.
        QTest::newRow("active middle: the tab now at its place")
            << 1 << 1 << QMessageBox::Yes << QStringList{QStringLiteral("A"), QStringLiteral("C")}
            << QStringLiteral("C") << QStringLiteral("c") << QStringLiteral("a|c");
        // Example: C (index 2) is active and deleted, so the tab before it, B, becomes current
        // showing "b". C's edit is lost, and the save writes "a|b".
        QTest::newRow("active last: the one before it")
            << 2 << 2 << QMessageBox::Yes << QStringList{QStringLiteral("A"), QStringLiteral("B")}
            << QStringLiteral("B") << QStringLiteral("b") << QStringLiteral("a|b");
        QTest::newRow("right of active: the active one keeps its edit")
            << 0 << 2 << QMessageBox::Yes << QStringList{QStringLiteral("A"), QStringLiteral("B")}
            << QStringLiteral("A") << QStringLiteral("edited") << QStringLiteral("edited|b");
        // Deleting A while C is active moves C to index 1, but C stays current and keeps its edit.
        QTest::newRow("left of active: still on the same tab")
            << 2 << 0 << QMessageBox::Yes << QStringList{QStringLiteral("B"), QStringLiteral("C")}
            << QStringLiteral("C") << QStringLiteral("edited") << QStringLiteral("b|edited");
        // With No the edit still belongs to B and is saved as the middle text.
        QTest::newRow("answered No: nothing changes")
            << 1 << 0 << QMessageBox::No << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}
            << QStringLiteral("B") << QStringLiteral("edited") << QStringLiteral("a|edited|c");
    }

    void deleteTab()
    {
        QFETCH(int, active);
        QFETCH(int, deleted);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QStringList, names);
        QFETCH(QString, activeName);
        QFETCH(QString, shown);
        QFETCH(QString, stored);

        QVERIFY(korean());
        NoteWindow* note = open(threeTabs());
        QVERIFY(note);
        const Controls c = controls(note);
        c.tabs->setCurrentIndex(active);
        // The edit is made in the active tab before the delete, so each row shows whether the edit
        // follows its tab.
        c.memo->setPlainText(QStringLiteral("edited"));
        m_answer = answer;
        // The right-side button of a closable tab is its close button; the QVERIFY stops the row
        // if the tabs are not closable.
        auto* closeButton = c.tabs->tabButton(deleted, QTabBar::RightSide);
        QVERIFY(closeButton);
        QTest::mouseClick(closeButton, Qt::LeftButton);

        // Every row asks the same Korean confirmation exactly once.
        QCOMPARE(m_messages, QStringList{QStringLiteral("탭을 삭제하시겠습니까?")});
        QCOMPARE(tabNames(c.tabs), names);
        QCOMPARE(c.memo->toPlainText(), shown);
        QCOMPARE(c.tabs->tabText(c.tabs->currentIndex()), activeName);
        // Saving after the delete shows what each remaining tab holds, including whether the edit
        // survived.
        QTest::mouseClick(c.save, Qt::LeftButton);
        QStringList texts;
        for (const catalog::NoteTab& tab : storedTabs())
            texts << tab.text;
        QCOMPARE(texts.join(QLatin1Char('|')), stored);
    }

    void lastTabCannotBeDeleted()
    {
        QVERIFY(korean());
        NoteWindow* note = open();
        QVERIFY(note);
        const Controls c = controls(note);
        // The only tab's close button gives a Korean refusal and no confirmation, and the tab
        // stays.
        QTest::mouseClick(c.tabs->tabButton(0, QTabBar::RightSide), Qt::LeftButton);
        QCOMPARE(m_messages, QStringList{QStringLiteral("마지막 탭은 삭제할 수 없습니다.")});
        QCOMPARE(tabNames(c.tabs), QStringList{QStringLiteral("Default")});
    }

    void addTab_data()
    {
        // The answer is the input prompt's result; nullopt stands for Cancel.
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QStringList>("names");

        // An empty answer becomes the suggested "New", a typed name is kept with its spaces, and a
        // cancelled prompt adds nothing.
        QTest::newRow("empty answer is New")
            << std::optional<QString>(QString()) << QStringList{QStringLiteral("A"), QStringLiteral("New")};
        QTest::newRow("taken as typed") << std::optional<QString>(QStringLiteral(" 점검 "))
                                        << QStringList{QStringLiteral("A"), QStringLiteral(" 점검 ")};
        QTest::newRow("cancelled") << std::optional<QString>() << QStringList{QStringLiteral("A")};
    }

    void addTab()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QStringList, names);

        QVERIFY(korean());
        NoteWindow* note = open(QStringLiteral("[{\"name\":\"A\",\"text\":\"a\"}]"));
        QVERIFY(note);
        const Controls c = controls(note);
        c.memo->setPlainText(QStringLiteral("kept"));
        m_input = answer;
        QTest::mouseClick(c.add, Qt::LeftButton);

        // The add button asks once, with a Korean caption and prompt and "New" suggested.
        QCOMPARE(m_inputs.size(), 1);
        QCOMPARE(m_inputs[0].caption, QStringLiteral("탭 추가"));
        QCOMPARE(m_inputs[0].prompt, QStringLiteral("탭 이름을 입력하세요:"));
        QCOMPARE(m_inputs[0].value, QStringLiteral("New"));
        QCOMPARE(tabNames(c.tabs), names);
        // A new tab becomes current with an empty editor. After Cancel, names.size() - 1 is 0, so
        // tab A stays current with "kept".
        QCOMPARE(c.tabs->currentIndex(), names.size() - 1);
        QCOMPARE(c.memo->toPlainText(), answer ? QString() : QStringLiteral("kept"));
        // The add button stands right after the last tab.
        QVERIFY(c.add->mapTo(note, QPoint(0, 0)).x() >=
                c.tabs->mapTo(note, c.tabs->tabRect(c.tabs->count() - 1).topRight()).x());

        // Back on A, "kept" shows that the text was stored into A before the new tab took the
        // editor.
        QTest::mouseClick(c.tabs, Qt::LeftButton, {}, c.tabs->tabRect(0).center());
        QCOMPARE(c.memo->toPlainText(), QStringLiteral("kept"));
    }

    void renameByRightClick()
    {
        QVERIFY(korean());
        NoteWindow* note = open(threeTabs());
        QVERIFY(note);
        const Controls c = controls(note);
        auto* tabMenu = note->findChild<QMenu*>(QStringLiteral("tabMenu"));
        auto* renameTabAction = note->findChild<QAction*>(QStringLiteral("renameTabAction"));
        QCOMPARE(tabMenu->actions(), QList<QAction*>{renameTabAction});
        QCOMPARE(renameTabAction->text(), QStringLiteral("탭 이름 변경"));

        // A right click makes tab 1 current, loading "b", and opens the menu; QTRY polls until the
        // menu is visible.
        QTest::mouseClick(c.tabs, Qt::RightButton, {}, c.tabs->tabRect(1).center());
        QTRY_VERIFY(tabMenu->isVisible());
        QCOMPARE(c.tabs->currentIndex(), 1);
        QCOMPARE(c.memo->toPlainText(), QStringLiteral("b"));
        tabMenu->close();

        // The prompt suggests the current name, and unlike adding a tab, an empty answer keeps the
        // old name B.
        m_input = QString();
        renameTabAction->trigger();
        QCOMPARE(m_inputs.last().caption, QStringLiteral("탭 이름 변경"));
        QCOMPARE(m_inputs.last().prompt, QStringLiteral("새 이름을 입력하세요:"));
        QCOMPARE(m_inputs.last().value, QStringLiteral("B"));
        QCOMPARE(tabNames(c.tabs).at(1), QStringLiteral("B"));

        m_input = QStringLiteral("운영");
        renameTabAction->trigger();
        QCOMPARE(tabNames(c.tabs).at(1), QStringLiteral("운영"));
        // Renaming changes only the tab bar until Save.
        QCOMPARE(db().note(QStringLiteral("s1")), threeTabs()); // only Save writes it
        QTest::mouseClick(c.save, Qt::LeftButton);
        QVERIFY(
            db().note(QStringLiteral("s1")).contains(QStringLiteral("{\"name\":\"\\uC6B4\\uC601\",\"text\":\"b\"}")));
    }

    // An "&" is a character of the name, never a keyboard shortcut.
    void ampersandShowsLiterally()
    {
        // s2 has "&" both in the server name and in a tab name.
        db().saveSession(QStringLiteral("f1"), QStringLiteral("s2"),
                         record(QStringLiteral("s2"), QStringLiteral("R&D"), QStringLiteral("10.0.0.9")));
        db().saveNote(QStringLiteral("s2"),
                      QStringLiteral("[{\"name\":\"one\",\"text\":\"1\"},{\"name\":\"a&b\",\"text\":\"2\"}]"));
        auto* note = new NoteWindow(*m_host, nullptr);
        QVERIFY(note->setRecord(catalog::SessionRecord::fromJson(
            record(QStringLiteral("s2"), QStringLiteral("R&D"), QStringLiteral("10.0.0.9")))));
        note->showBeside(nullptr, FormDirection::Center);
        // The window must be active for the Alt key click to reach it.
        QVERIFY(QTest::qWaitForWindowActive(note));
        const Controls c = controls(note);

        // The native window's title must keep the "&" too, not only the widget's title.
        QCOMPARE(note->windowHandle()->title(), QStringLiteral("R&D / 10.0.0.9"));
        auto* label = note->findChild<QLabel*>(QStringLiteral("serverNameLabel"));
        QCOMPARE(label->text(), QStringLiteral("R&D / 10.0.0.9"));
        QCOMPARE(label->textFormat(), Qt::PlainText);

        c.memo->setFocus();
        // If "&" marked a shortcut, Alt+B would select the "a&b" tab; tab 0 must stay current.
        QTest::keyClick(note, Qt::Key_B, Qt::AltModifier);
        QCOMPARE(c.tabs->currentIndex(), 0);
        QTest::mouseClick(c.save, Qt::LeftButton);
        // The tab name is stored with its "&".
        QVERIFY(db().note(QStringLiteral("s2")).contains(QStringLiteral("{\"name\":\"a&b\",")));
    }

    void sessionGoneIsNotReportedAsSaved()
    {
        QVERIFY(korean());
        NoteWindow* note = open(threeTabs());
        QVERIFY(note);
        // s1 is deleted from the store while its window is open, so Save reports a Korean message
        // instead of the confirmation.
        db().deleteSession(QStringLiteral("s1"));
        QTest::mouseClick(controls(note).save, Qt::LeftButton);
        QCOMPARE(m_messages, QStringList{QStringLiteral("세션이 더 이상 존재하지 않아 메모를 저장할 수 없습니다.")});
        // No session came back, so the failed save did not write a new one.
        QVERIFY(m_host->sessions().isEmpty());
        QVERIFY(note->isVisible()); // the text is still there to copy elsewhere
    }

    void unreadableNoteIsReportedAndNotShown_data()
    {
        QTest::addColumn<QString>("stored");
        // Each value is valid JSON, but its shape is wrong for a note.
        QTest::newRow("element not an object") << QStringLiteral("[{\"name\":\"a\"},2]");
        QTest::newRow("name not text") << QStringLiteral("[{\"name\":{\"x\":1}}]");
        QTest::newRow("text not text") << QStringLiteral("[{\"name\":\"a\",\"text\":[]}]");
    }

    void unreadableNoteIsReportedAndNotShown()
    {
        QFETCH(QString, stored);
        db().saveNote(QStringLiteral("s1"), stored);
        QPointer<NoteWindow> note = new NoteWindow(*m_host, nullptr);
        // setRecord returns false for each shape before anything is shown.
        QVERIFY(!note->setRecord(catalog::SessionRecord::fromJson(
            record(QStringLiteral("s1"), QStringLiteral("web01"), QStringLiteral("10.0.0.5")))));
        // showBeside after the refusal reports one error through the host, mentioning "cannot be
        // read". The window stays hidden, and it is deleted once flushDeletes runs.
        note->showBeside(m_host->hostWindow(), FormDirection::Center);
        QCOMPARE(m_host->errors.size(), 1);
        QVERIFY(m_host->errors[0].contains(QStringLiteral("cannot be read")));
        QVERIFY(!note->isVisible());
        test::flushDeletes();
        QVERIFY(note.isNull());
        QCOMPARE(db().note(QStringLiteral("s1")), stored); // nothing overwritten
    }

    void windowsAreIndependentAndGoWithTheirOwner()
    {
        auto* owner = new QWidget;
        owner->resize(300, 200);
        owner->show();
        QPointer<NoteWindow> first = open(threeTabs(), owner);
        // A null note leaves the threeTabs text stored by the first call, so the second window
        // also shows "a".
        QPointer<NoteWindow> second = open(QString(), owner);
        QPointer<NoteWindow> unowned = open();
        QVERIFY(first && second && unowned);
        QVERIFY(first != second);
        controls(first).memo->setPlainText(QStringLiteral("only in the first"));
        QCOMPARE(controls(second).memo->toPlainText(), QStringLiteral("a"));

        // Deleting the owner directly, without a close, destroys both owned windows with no
        // question and no save.
        delete owner;
        QVERIFY(first.isNull());
        QVERIFY(second.isNull());
        QVERIFY(unowned);
        QCOMPARE(db().note(QStringLiteral("s1")), threeTabs()); // dropped, not saved
    }

    void placement_data()
    {
        // Columns: the direction as an int, then the owner's frame and the expected top-left of
        // the note's frame, both relative to the work area.
        QTest::addColumn<int>("direction");
        QTest::addColumn<QRect>("owner"); // relative to the work area's top-left
        QTest::addColumn<QPoint>("expected");

        // The notes window is 470 x 318; the work area is the whole 1600 x 1000 screen under Xvfb.
        const int w = 470;
        const int h = 318;
        const auto right = static_cast<int>(FormDirection::Right);
        const auto left = static_cast<int>(FormDirection::Left);
        const auto leftBottom = static_cast<int>(FormDirection::LeftBottom);
        const auto center = static_cast<int>(FormDirection::Center);
        // The note leaves a one-pixel gap after the owner's last column: QRect(100, 50, 400,
        // 300).right() is 499, so the note's x is 501.
        QTest::newRow("right") << right << QRect(100, 50, 400, 300) << QPoint(501, 50);
        // 1400 + 1 + 470 would pass 1600, so the note goes to the left, at 1000 - 470 - 1 = 529.
        QTest::newRow("right flips left at the edge") << right << QRect(1000, 50, 400, 300) << QPoint(1000 - w - 1, 50);
        // A top at 900 would put the bottom at 1218, below 1000, so y becomes 1000 - 318 = 682.
        QTest::newRow("right kept above the bottom") << right << QRect(100, 900, 400, 300) << QPoint(501, 1000 - h);
        QTest::newRow("left") << left << QRect(700, 50, 400, 300) << QPoint(700 - w - 1, 50);
        QTest::newRow("left flips right at the edge") << left << QRect(100, 50, 400, 300) << QPoint(501, 50);
        // Left of the owner with the bottoms aligned: x is 700 - 471 = 229 and y is 700 - 318 =
        // 382.
        QTest::newRow("left bottom") << leftBottom << QRect(700, 400, 400, 300) << QPoint(229, 400 + 300 - h);
        // Works out to (265, 241).
        QTest::newRow("centre") << center << QRect(100, 100, 800, 600)
                                << QPoint(100 + (800 - w) / 2, 100 + (600 - h) / 2);
        // The owner lies wholly off the work area: the note is centred horizontally on the screen
        // at 565, with its top clamped to 0.
        QTest::newRow("far left: centred on the screen, top in the work area")
            << center << QRect(-500, -300, 100, 100) << QPoint((1600 - w) / 2, 0);
    }

    void placement()
    {
        QFETCH(int, direction);
        QFETCH(QRect, owner);
        QFETCH(QPoint, expected);
        const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(workArea.size(), QSize(1600, 1000));

        QWidget ownerWindow;
        // The rows are shifted by the work area's top-left, so the expected points do not depend
        // on where the work area starts.
        ownerWindow.setGeometry(owner.translated(workArea.topLeft()));
        ownerWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ownerWindow));
        // Unless the owner lands exactly where it was placed, the expected points mean nothing.
        if (ownerWindow.frameGeometry() != owner.translated(workArea.topLeft()))
            QSKIP("a window manager frames or moves the windows: the positions are checked without one");

        auto* note = new NoteWindow(*m_host, &ownerWindow);
        QVERIFY(note->setRecord(catalog::SessionRecord::fromJson(
            record(QStringLiteral("s1"), QStringLiteral("web01"), QStringLiteral("10.0.0.5")))));
        note->showBeside(&ownerWindow, static_cast<FormDirection>(direction));
        QVERIFY(QTest::qWaitForWindowExposed(note));
        QCOMPARE(note->size(), QSize(470, 318));
        // QTRY_COMPARE polls until the frame reaches the expected position.
        QTRY_COMPARE(note->frameGeometry().topLeft(), expected + workArea.topLeft());
    }

    // A session window inside the main window's client area, right of the side panels.
    void rightOfSessionWindow()
    {
        QMainWindow main;
        auto* central = new QWidget;
        auto* row = new QHBoxLayout(central);
        row->setContentsMargins(0, 0, 0, 0);
        auto* panel = new QWidget;
        // A 150 px panel left of the MDI area makes the sub window's position in the viewport
        // differ from its global one.
        panel->setFixedWidth(150);
        row->addWidget(panel);
        auto* area = new QMdiArea;
        row->addWidget(area);
        main.setCentralWidget(central);
        main.setGeometry(20, 20, 1200, 700);
        QMdiSubWindow* session = area->addSubWindow(new QPlainTextEdit);
        session->setGeometry(10, 20, 500, 400);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        // The owner may be the session window or anything inside it.
        auto* note = new NoteWindow(*m_host, session->widget());
        QVERIFY(note->setRecord(catalog::SessionRecord::fromJson(
            record(QStringLiteral("s1"), QStringLiteral("web01"), QStringLiteral("10.0.0.5")))));
        note->showBeside(session->widget(), FormDirection::Right);
        QVERIFY(QTest::qWaitForWindowExposed(note));
        const QPoint sessionTopLeft = area->viewport()->mapToGlobal(QPoint(10, 20));
        QCOMPARE(session->mapToGlobal(QPoint(0, 0)), sessionTopLeft);
        // The note is placed beside the sub window, not beside the editor inside it: 500 wide plus
        // the one-pixel gap gives 501.
        QCOMPARE(note->frameGeometry().topLeft(), sessionTopLeft + QPoint(501, 0));
        // The global point includes the main window's x and the panel, so positions taken from
        // viewport coordinates alone would fail.
        QVERIFY(sessionTopLeft.x() >= 20 + 150);
    }
};

QTEST_MAIN(TestNoteWindow)
#include "tst_noteWindow.moc"
