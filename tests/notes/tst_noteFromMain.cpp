// Notes opened from the session tree of the real main window.

#include "dialogs/untMessageDlg.h"
#include "notes/untNote.h"
#include "shell/untPTMain.h"
#include "store/untItemClass.h"

#include <QAction>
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

namespace {

const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

QString sessionRecord(const QString& sid, const QString& name)
{
    return store::WriteJSONRecord({{QStringLiteral("cid"), QStringLiteral("f-a")},
                                   {QStringLiteral("sid"), sid},
                                   {QStringLiteral("svnm"), name},
                                   {QStringLiteral("svip"), QStringLiteral("127.0.0.1")},
                                   {QStringLiteral("stype"), QStringLiteral("ssh")}});
}

QList<TfrmNote*> noteWindows()
{
    QList<TfrmNote*> notes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* note = qobject_cast<TfrmNote*>(w); note && note->isVisible())
            notes << note;
    }
    return notes;
}

} // namespace

class TestNoteFromMain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noteFromTheTree()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("catalogue.dat"));
        {
            store::TDB db(kCipher);
            db.SetDBFile(file);
            db.AddGroup(QStringLiteral("f-a"),
                        store::WriteJSONRecord({{QStringLiteral("cid"), QStringLiteral("f-a")},
                                                {QStringLiteral("cname"), QStringLiteral("servers")},
                                                {QStringLiteral("expand"), QString()}}));
            db.AddSession(QStringLiteral("f-a"), QStringLiteral("s1"),
                          sessionRecord(QStringLiteral("s1"), QStringLiteral("web1")));
            db.AddNote(QStringLiteral("s1"), QStringLiteral("[{\"name\":\"\\uC810\\uAC80\",\"text\":\"t\"}]"));
        }
        QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/Quorlan/Korvane/Default.conf"),
                  QSettings::IniFormat)
            .setValue(QStringLiteral("db"), file);
        QStringList messages;
        SetMessageHandler([&](const TMessageRequest& request) {
            messages << request.text;
            return QMessageBox::Ok;
        });

        auto window = std::make_unique<TfrmPTMain>(QStringLiteral("Default"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTreeWidget* tree = window->SessionTree();
        auto* popmList = window->findChild<QMenu*>(QStringLiteral("popmList"));
        auto* note1 = popmList->findChild<QAction*>(QStringLiteral("Note1"));
        QVERIFY(note1);

        // A folder selected: nothing opens.
        tree->setCurrentItem(tree->findItems(QStringLiteral("servers"), Qt::MatchExactly).value(0));
        note1->trigger();
        QVERIFY(noteWindows().isEmpty());

        tree->setCurrentItem(tree->findItems(QStringLiteral("web1"), Qt::MatchExactly | Qt::MatchRecursive).value(0));
        note1->trigger();
        note1->trigger();
        const QList<TfrmNote*> notes = noteWindows();
        QCOMPARE(notes.size(), 2); // every request opens a window of its own
        QPointer<TfrmNote> note = notes[0];
        QVERIFY(QTest::qWaitForWindowExposed(note));
        QCOMPARE(note->windowTitle(), QStringLiteral("web1 / 127.0.0.1"));
        QCOMPARE(note->findChild<QTabBar*>(QStringLiteral("NoteTabs"))->tabText(0), QStringLiteral("점검"));
        QCOMPARE(note->findChild<QPlainTextEdit*>(QStringLiteral("memoNote"))->toPlainText(), QStringLiteral("t"));

        // Centred over the main window.
        const QRect main = window->frameGeometry();
        const QSize size = note->frameGeometry().size();
        QCOMPARE(note->frameGeometry().topLeft(),
                 QPoint(main.x() + (main.width() - size.width()) / 2, main.y() + (main.height() - size.height()) / 2));

        note->findChild<QPlainTextEdit*>(QStringLiteral("memoNote"))
            ->setPlainText(QStringLiteral("saved from the tree"));
        QTest::mouseClick(note->findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
        QCOMPARE(messages, QStringList{QStringLiteral("저장되었습니다.")});
        QCOMPARE(window->SessionDB().GetNote(QStringLiteral("s1")),
                 QStringLiteral("[{\"name\":\"\\uC810\\uAC80\",\"text\":\"saved from the tree\"}]"));

        // No notes window outlives the main window and its session database.
        window.reset();
        QVERIFY(note.isNull());
        SetMessageHandler({});
    }
};

QTEST_MAIN(TestNoteFromMain)
#include "tst_noteFromMain.moc"
