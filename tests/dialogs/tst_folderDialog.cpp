/*
 * Tests the folder dialog against a DialogTestHost. Each test builds a host with its own session
 * file, opens a shown dialog as the main window does, and drives it with committed text, key
 * clicks and mouse clicks. It then checks the rows read back from the store, the messages and
 * errors the host recorded, and how many catalogue changes the tree was told of. A dialog that
 * closes is deleted only when deferred deletions run, so tests call flushDeletes before checking
 * that a QPointer is null or that FolderDialog::current() is empty.
 */
#include "DialogTestHost.h"

#include "dialogs/FolderDialog.h"
#include "catalog/SessionRecord.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Builds the expected record text with its keys in the order cid, cname, expand. Tests compare
// whole rows as strings, so this must match the stored text character for character. The
// three-argument arg fills all placeholders in one pass, so a name holding "%1" is not substituted
// again.
QString folderRecord(const QString& cid, const QString& cname, const QString& expand)
{
    return QStringLiteral("{\"cid\":\"%1\",\"cname\":\"%2\",\"expand\":\"%3\"}").arg(cid, cname, expand);
}

} // namespace

class TestFolderDialog : public QObject {
    Q_OBJECT

private:
    // A shown dialog of the host, as the main window opens it.
    static FolderDialog* open(DialogHost& host)
    {
        // The dialog must be active before key clicks and focus checks can reach it; if it never
        // becomes active the test only warns and goes on.
        auto* dialog = new FolderDialog(host);
        dialog->show();
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            qWarning("folder dialog not active");
        return dialog;
    }
    static QLineEdit* nameBox(FolderDialog* dialog)
    {
        // Returns nullptr when no such child exists, and callers use the result without checking.
        return dialog->findChild<QLineEdit*>(QStringLiteral("nameEdit"));
    }
    static QPushButton* button(FolderDialog* dialog, const char* name)
    {
        // Aborts the whole run rather than let a test click through a null pointer.
        auto* found = dialog->findChild<QPushButton*>(QLatin1String(name));
        if (!found)
            qFatal("no button %s", name);
        return found;
    }

private Q_SLOTS:
    void newFolderRecord_data()
    {
        QTest::addColumn<QString>("typed");
        // The name as escaped inside the JSON text: for example a/b is stored as a\/b, a quote
        // gains a backslash and a backslash is doubled.
        QTest::addColumn<QString>("storedName"); // as it appears inside the record text
        QTest::addColumn<bool>("viaEnter");

        QTest::newRow("blanks around the name") << QStringLiteral("  Servers  ") << QStringLiteral("Servers") << false;
        QTest::newRow("enter in the name box") << QStringLiteral("Lab") << QStringLiteral("Lab") << true;
        QTest::newRow("characters that need escapes")
            << QStringLiteral("a/b \"c\" d\\e") << QStringLiteral("a\\/b \\\"c\\\" d\\\\e") << false;
        QTest::newRow("Korean stays literal") << QStringLiteral(" 운영 서버 ") << QStringLiteral("운영 서버") << true;
        // Typing 300 characters stores 255, the length the box accepts.
        QTest::newRow("longer than the box takes")
            << QString(300, QLatin1Char('x')) << QString(255, QLatin1Char('x')) << false;
    }
    void newFolderRecord()
    {
        QFETCH(QString, typed);
        QFETCH(QString, storedName);
        QFETCH(bool, viaEnter);

        DialogTestHost host;
        QPointer<FolderDialog> dialog = open(host);
        QCOMPARE(dialog->parentWidget(), host.hostWindow());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Folder"));
        QCOMPARE(dialog->focusWidget(), nameBox(dialog));
        // Sends the text as an input method commit rather than as key presses, the way Korean
        // arrives.
        commitText(nameBox(dialog), typed);
        if (viaEnter)
            QTest::keyClick(nameBox(dialog), Qt::Key_Return);
        else
            QTest::mouseClick(button(dialog, "okButton"), Qt::LeftButton);

        const QStringList rows = host.categories();
        QCOMPARE(rows.size(), 1);
        const QString cid = rows.first().section(QLatin1Char('|'), 0, 0);
        // The new key must parse as a UUID and be written in lower case.
        QVERIFY(QUuid::fromString(cid).isNull() == false);
        QCOMPARE(cid, cid.toLower());
        // A new folder is stored with an empty "expand" value.
        QCOMPARE(rows.first(), cid + QLatin1Char('|') + folderRecord(cid, storedName, QString()));
        QVERIFY(host.messages.isEmpty());
        // One save must produce exactly one catalogue change signal.
        QCOMPARE(host.loadSessionListCalls, 1);
        // After a successful save the dialog closes and is deleted, and current() no longer points
        // to it.
        flushDeletes();
        QVERIFY(dialog.isNull());
        QVERIFY(!FolderDialog::current());
    }

    void emptyNameIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("nothing") << QString();
        QTest::newRow("blanks and a tab") << QStringLiteral("   \t ");
    }
    void emptyNameIsRefused()
    {
        QFETCH(QString, typed);
        DialogTestHost host;
        QPointer<FolderDialog> dialog = open(host);
        commitText(nameBox(dialog), typed);
        // Focus is moved away first, so the focus check below shows that the refusal itself puts
        // focus back on the name box.
        button(dialog, "cancelButton")->setFocus();
        QTest::mouseClick(button(dialog, "okButton"), Qt::LeftButton);

        QCOMPARE(host.messages.size(), 1);
        // The message names the box as its label does.
        const QString label = dialog->findChild<QLabel*>(QStringLiteral("nameLabel"))->text();
        QCOMPARE(host.messages.first().text, QStringLiteral("Please input \"%1\"").arg(label));
        QCOMPARE(host.messages.first().icon, QMessageBox::Warning);
        QCOMPARE(host.messages.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(dialog->focusWidget(), nameBox(dialog));
        // Even after deferred deletions run, the dialog still exists and is visible, so a refused
        // OK does not close it.
        flushDeletes();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(host.categories().isEmpty());
        QCOMPARE(host.loadSessionListCalls, 0);
    }

    // Renaming touches only the name: the key, the kept "expand" value and the
    // sessions that point to the folder by key stay as they were.
    void renameKeepsKeyAndExpand()
    {
        DialogTestHost host;
        const QString cid = catalog::createKey();
        const QString sid = catalog::createKey();
        // These rows go straight to the store, so the catalogue is reloaded before folder(cid) can
        // find them.
        host.sessionStore().saveFolder(cid, folderRecord(cid, QStringLiteral("Old"), QStringLiteral("1")));
        host.sessionStore().saveSession(cid, sid, QStringLiteral("{\"svnm\":\"web\"}"));
        host.reload();

        QPointer<FolderDialog> dialog = open(host);
        dialog->setRecord(*host.sessionCatalog().folder(cid));
        QCOMPARE(nameBox(dialog)->text(), QStringLiteral("Old"));
        // The typed "New " replaces the selected "Old", and its trailing blank is dropped on save.
        nameBox(dialog)->selectAll();
        QTest::keyClicks(nameBox(dialog), QStringLiteral("New "));
        // Uses the keypad Enter key, where newFolderRecord uses Return, so both keys accept the
        // dialog.
        QTest::keyClick(nameBox(dialog), Qt::Key_Enter);

        QCOMPARE(host.categories(), QStringList{cid + QLatin1Char('|') + folderRecord(cid, QStringLiteral("New"),
                                                                                      QStringLiteral("1"))});
        QCOMPARE(host.sessions(), QStringList{sid + QLatin1Char('|') + cid + QStringLiteral("|{\"svnm\":\"web\"}")});
        QCOMPARE(dialog->savedJson(), folderRecord(cid, QStringLiteral("New"), QStringLiteral("1")));
    }

    // A failed save reports the store's text, keeps the dialog and its new key,
    // so the next OK writes that same folder once.
    void failedSaveKeepsDialogAndKey()
    {
        DialogTestHost host;
        const QString file = host.sessionFile();
        // A directory put at the file's path makes the save fail, and the reported error must name
        // that path.
        QVERIFY(QFile::rename(file, file + QStringLiteral(".aside")));
        QVERIFY(QDir().mkdir(file));

        QPointer<FolderDialog> dialog = open(host);
        QTest::keyClicks(nameBox(dialog), QStringLiteral("Lab"));
        QTest::mouseClick(button(dialog, "okButton"), Qt::LeftButton);
        QCOMPARE(host.errors.size(), 1);
        QVERIFY2(host.errors.first().contains(file), qPrintable(host.errors.first()));
        QCOMPARE(host.loadSessionListCalls, 0);
        flushDeletes();
        QVERIFY(dialog && dialog->isVisible());
        // The key was already made by the failed save: 36 characters of UUID text with hyphens.
        const QString cid = dialog->folderKey();
        QCOMPARE(cid.size(), 36);

        // With the file restored, a second OK writes one row under that same key, without adding
        // an error or a second catalogue change.
        QVERIFY(QDir().rmdir(file));
        QVERIFY(QFile::rename(file + QStringLiteral(".aside"), file));
        QTest::mouseClick(button(dialog, "okButton"), Qt::LeftButton);
        QCOMPARE(host.categories(),
                 QStringList{cid + QLatin1Char('|') + folderRecord(cid, QStringLiteral("Lab"), QString())});
        QCOMPARE(host.errors.size(), 1);
        QCOMPARE(host.loadSessionListCalls, 1);
    }

    void closingWritesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("close box") << "close box";
        QTest::newRow("Escape") << "Escape";
    }
    void closingWritesNothing()
    {
        QFETCH(QString, how);
        DialogTestHost host;
        QPointer<FolderDialog> dialog = open(host);
        QTest::keyClicks(nameBox(dialog), QStringLiteral("Lab"));
        // Cancel, Escape and the window's close all close the dialog without writing.
        if (how == QLatin1String("Cancel"))
            QTest::mouseClick(button(dialog, "cancelButton"), Qt::LeftButton);
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(nameBox(dialog), Qt::Key_Escape);
        else
            dialog->close();
        flushDeletes();
        QVERIFY(dialog.isNull());
        QVERIFY(!FolderDialog::current());
        QVERIFY(host.categories().isEmpty());
        QCOMPARE(host.loadSessionListCalls, 0);
    }

    void secondDialogReplacesFirst()
    {
        DialogTestHost host;
        QPointer<FolderDialog> first = open(host);
        QCOMPARE(FolderDialog::current(), first.data());
        // Opening a second dialog schedules the first for deletion, and current() moves to the
        // newest one.
        QPointer<FolderDialog> second = open(host);
        flushDeletes();
        QVERIFY(first.isNull());
        QCOMPARE(FolderDialog::current(), second.data());
        QVERIFY(second->isVisible());
    }
};

QTEST_MAIN(TestFolderDialog)
#include "tst_folderDialog.moc"
