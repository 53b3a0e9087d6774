/*
 * Drives the session editing dialog against DialogTestHost, which records saved session rows,
 * message boxes, list reloads and selections. Tests build a SessionDialog directly, either blank
 * for the folder kFolder or filled from a JSON record. They type into controls found by object
 * name, press OK and compare the saved row with a record built by sessionRecord in the dialog's
 * own field order. A saved row is pipe-separated text: session key, folder key, then the record.
 * Modal choosers are answered by timers queued before the click that opens them.
 */
#include "DialogTestHost.h"
#include "tests/common/UiLanguageScope.h"

#include "widgets/ImageButton.h"
#include "dialogs/SessionDialog.h"
#include "catalog/SessionRecord.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Folder key given to every new dialog and expected in every saved row. Only its equality between
// dialog and expectations matters.
const QString kFolder = QStringLiteral("5a0c8a52-4f0e-4d43-9d6e-0b1f2d3c4e5f");

// A session record in the order the dialog writes it.
QString sessionRecord(const QString& sid, const QStringList& values)
{
    // Values map to these names by position. A list shorter than eight leaves out the trailing
    // fields, which modifyRoundTrip uses to build records with no key type or no server type.
    static const QStringList names = {QStringLiteral("svnm"),   QStringLiteral("svip"),     QStringLiteral("svport"),
                                      QStringLiteral("userid"), QStringLiteral("password"), QStringLiteral("script"),
                                      QStringLiteral("stype"),  QStringLiteral("keytype")};
    // cid and sid always lead the record, ahead of the named fields.
    QList<catalog::JsonMember> members = {{QStringLiteral("cid"), kFolder}, {QStringLiteral("sid"), sid}};
    for (int i = 0; i < values.size(); ++i)
        members.append({names.at(i), values.at(i)});
    // Expectations are compared as text, so member order and escaping must match the dialog's
    // writer exactly.
    return catalog::writeJsonRecord(members);
}

// Answers the next key file chooser with `file`, or cancels it when `file` is empty.
void answerKeyFileChooser(const QString& file, QString* title, QString* directory, QStringList* filters = nullptr)
{
    // The title, start folder and filters are copied out before answering, so the test can check
    // them once the click returns. The pointers are captured by value and must outlive that click.
    QTimer::singleShot(0, [=] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        *title = chooser->windowTitle();
        *directory = chooser->directory().absolutePath();
        if (filters)
            *filters = chooser->nameFilters();
        // An empty file name means cancel, so nothing is selected.
        if (file.isEmpty()) {
            chooser->reject();
            return;
        }
        chooser->selectFile(file);
        // Cast to QDialog so that accept() can be called on the chooser.
        static_cast<QDialog*>(chooser)->accept(); // QFileDialog hides accept()
    });
}

} // namespace

class TestSessionDialog : public QObject {
    Q_OBJECT

private:
    // With no record the dialog is a new session in kFolder. With a record, setRecord supplies the
    // folder and session keys, which modifyRoundTrip checks. It waits for an active window, not
    // just an exposed one, because the tests type keys and move focus.
    SessionDialog* open(DialogHost& host, const QString& record = QString())
    {
        auto* dialog = new SessionDialog(host);
        if (record.isEmpty())
            dialog->setFolderKey(kFolder);
        else
            dialog->setRecord(catalog::SessionRecord::fromJson(record));
        dialog->show();
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            qWarning("session dialog not active");
        return dialog;
    }
    // qFatal stops the run because QVERIFY cannot be used in a function that returns a value. Any
    // renamed control therefore stops every test.
    template <class T> static T* child(QWidget* dialog, const char* name)
    {
        T* widget = dialog->findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    static QLineEdit* edit(QWidget* dialog, const char* name) { return child<QLineEdit>(dialog, name); }
    static void clickOk(QWidget* dialog) { QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton); }
    // One arrow key moves one step, so this reaches only an index next to the current one. The
    // tests switch only between 0 and 1.
    static void pickServerType(QWidget* dialog, int index)
    {
        auto* box = child<QComboBox>(dialog, "serverTypeCombo");
        box->setFocus();
        QTest::keyClick(box, index > box->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(box->currentIndex(), index);
    }
    // The one session row's record text.
    static QString savedRecord(DialogTestHost& host)
    {
        // With other than one row it returns text such as "0 rows", so the comparison fails
        // showing the count. section from field 2 on keeps any pipes inside the record.
        const QStringList rows = host.sessions();
        if (rows.size() != 1)
            return QStringLiteral("%1 rows").arg(rows.size());
        return rows.first().section(QLatin1Char('|'), 2);
    }

private Q_SLOTS:
    void layout()
    {
        DialogTestHost host;
        QPointer<SessionDialog> dialog = open(host);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Session Information"));
        QCOMPARE(dialog->parentWidget(), host.hostWindow());
        auto* pages = child<QTabWidget>(dialog, "pages");
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("serverPage"));
        // Only the first page is shown. The other two tabs stay hidden for a new session.
        QVERIFY(!pages->isTabVisible(1));
        QVERIFY(!pages->isTabVisible(2));
        QCOMPARE(child<QLabel>(dialog, "linuxOnlyHint")->text(),
                 QStringLiteral("This option is available on Linux only."));
        QCOMPARE(child<QLabel>(dialog, "lastLineHint")->text(), QStringLiteral("Put /bin/bash on the last line."));
        auto* show = child<ImageButton>(dialog, "showPasswordButton");
        auto* keyFile = child<ImageButton>(dialog, "keyFileButton");
        QCOMPARE(show->toolTip(), QStringLiteral("Show Password"));
        QCOMPARE(keyFile->toolTip(), QStringLiteral("Putty Private Key File"));
        QVERIFY(!show->picture().isNull());
        QVERIFY(!keyFile->picture().isNull());
        // The key file button sits exactly on the Show Password button, and only one of them is
        // visible at a time.
        QCOMPARE(keyFile->geometry(), show->geometry());
        QVERIFY(show->isVisible());
        QVERIFY(!keyFile->isVisible());
        // The server name is limited to 255 characters.
        QCOMPARE(edit(dialog, "serverNameEdit")->maxLength(), 255);

        // Tab order of the login page.
        QStringList order;
        QWidget* widget = child<QComboBox>(dialog, "serverTypeCombo");
        // The walk starts at the server type combo and follows the focus chain. It skips widgets
        // that take no tab focus or are hidden within the dialog, and collects seven names.
        for (int i = 0; i < 7; ++i, widget = widget->nextInFocusChain()) {
            while (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(dialog))
                widget = widget->nextInFocusChain();
            order << widget->objectName();
        }
        QCOMPARE(order, (QStringList{"serverTypeCombo", "serverNameEdit", "hostEdit", "portEdit", "userEdit",
                                     "passwordEdit", "passwordLoginRadio"}));

        // Written in Korean from the start: a Korean user reads them as always.
        const UiLanguageScope korean(UiLanguageScope::korean());
        // A Korean dialog is opened only after the translation has loaded, so its labels come out
        // in Korean.
        QCOMPARE(korean.loaded(), QStringLiteral("korvane_ko"));
        QPointer<SessionDialog> koreanDialog = open(host);
        QCOMPARE(child<QLabel>(koreanDialog, "linuxOnlyHint")->text(),
                 QStringLiteral("리눅스만 사용가능한 옵션입니다."));
        QCOMPARE(child<QLabel>(koreanDialog, "lastLineHint")->text(),
                 QStringLiteral("마지막 라인에 /bin/bash 를 넣으세요."));
        // The Korean dialog is closed before the language scope ends at the end of the function.
        koreanDialog->close();
    }

    // Changing nothing but name and address gives the defaults of a new SSH session.
    void newSessionDefaults()
    {
        DialogTestHost host;
        QPointer<SessionDialog> dialog = open(host);
        // Typed " web 1 " is saved as "web 1": outer spaces are trimmed, inner ones kept. The tab
        // after the address moves focus out of the box.
        QTest::keyClicks(edit(dialog, "serverNameEdit"), QStringLiteral(" web 1 "));
        QTest::keyClicks(edit(dialog, "hostEdit"), QStringLiteral("10.0.0.1\t"));
        clickOk(dialog);

        const QString sid = dialog->sessionKey();
        // The session key is made on save: 36 characters, all lower case.
        QCOMPARE(sid.size(), 36);
        QCOMPARE(sid, sid.toLower());
        // The row starts with session key then folder key, ahead of the record.
        QCOMPARE(host.sessions().value(0).section(QLatin1Char('|'), 0, 1), sid + QLatin1Char('|') + kFolder);
        QCOMPARE(savedRecord(host),
                 sessionRecord(sid, {"web 1", "10.0.0.1", "22", "", "", "", "ssh", "password"}));
        // A save reloads the session list once and selects the new key.
        QCOMPARE(host.loadSessionListCalls, 1);
        QCOMPARE(host.selectedKeys, QStringList{sid});
        QVERIFY(host.messages.isEmpty());
        flushDeletes();
        QVERIFY(dialog.isNull());
        QVERIFY(!SessionDialog::current());
    }

    void typedValuesAreTrimmed()
    {
        DialogTestHost host;
        QPointer<SessionDialog> dialog = open(host);
        commitText(edit(dialog, "serverNameEdit"), QStringLiteral("  운영 서버 "));
        QTest::keyClicks(edit(dialog, "hostEdit"), QStringLiteral(" db.example "));
        // Cleared first because the box starts with 22.
        edit(dialog, "portEdit")->clear();
        // Traced: the letters are refused and the digits 6,5,5,3,5 fill the five places, so the
        // final 9 is dropped, leaving "65535".
        QTest::keyClicks(edit(dialog, "portEdit"), QStringLiteral("65a5b3x59")); // digits only, five at most
        QTest::keyClicks(edit(dialog, "userEdit"), QStringLiteral(" root "));
        QTest::keyClicks(edit(dialog, "passwordEdit"), QStringLiteral("  s3\"c/r\\et  "));
        clickOk(dialog);

        // Korean stays literal; quote, solidus and backslash are escaped.
        QCOMPARE(savedRecord(host), sessionRecord(dialog->sessionKey(), {"운영 서버", "db.example", "65535", "root",
                                                                         "s3\"c/r\\et", "", "ssh", "password"}));
        // The raw text shows the Korean unescaped and the quote, solidus and backslash escaped.
        QVERIFY(savedRecord(host).contains(QStringLiteral("\"svnm\":\"운영 서버\"")));
        QVERIFY(savedRecord(host).contains(QStringLiteral("\"password\":\"s3\\\"c\\/r\\\\et\"")));
    }

    void requiredValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");

        const QString nameMessage = QStringLiteral("Please input \"Server Name\"");
        const QString addressMessage = QStringLiteral("Please input \"IP or Domain\"");
        // The name is checked before the address, and a value of only spaces counts as missing
        // once trimmed.
        QTest::newRow("both missing: name first") << ""
                                                  << "" << nameMessage << "serverNameEdit";
        QTest::newRow("blank name") << "   "
                                    << "10.0.0.1" << nameMessage << "serverNameEdit";
        QTest::newRow("missing address") << "web"
                                         << "" << addressMessage << "hostEdit";
        QTest::newRow("blank address") << "web"
                                       << "  " << addressMessage << "hostEdit";
    }
    void requiredValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, message);
        QFETCH(QString, focused);

        DialogTestHost host;
        QPointer<SessionDialog> dialog = open(host);
        QTest::keyClicks(edit(dialog, "serverNameEdit"), name);
        QTest::keyClicks(edit(dialog, "hostEdit"), address);
        // Focus is parked on the user box so the check below shows the dialog moving it to the box
        // at fault.
        edit(dialog, "userEdit")->setFocus();
        clickOk(dialog);

        QCOMPARE(host.messages.size(), 1);
        QCOMPARE(host.messages.first().text, message);
        QCOMPARE(host.messages.first().icon, QMessageBox::Warning);
        QCOMPARE(host.messages.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(dialog->focusWidget()->objectName(), focused);
        flushDeletes();
        // A failed check keeps the dialog open. No session key is made, since one comes only with
        // a save.
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(dialog->sessionKey().isEmpty());
        QVERIFY(host.sessions().isEmpty());
        QCOMPARE(host.loadSessionListCalls, 0);
    }

    // Enter in any box is OK: it saves when the values are complete, and
    // otherwise says what is missing, as OK does.
    void enterActsAsOk_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::newRow("password") << "passwordEdit" << int(Qt::Key_Return) << "web" << QString();
        QTest::newRow("server name") << "serverNameEdit" << int(Qt::Key_Return) << "web" << QString();
        QTest::newRow("address, keypad Enter") << "hostEdit" << int(Qt::Key_Enter) << "web" << QString();
        QTest::newRow("port") << "portEdit" << int(Qt::Key_Return) << "web" << QString();
        QTest::newRow("user") << "userEdit" << int(Qt::Key_Return) << "web" << QString();
        QTest::newRow("name missing") << "userEdit" << int(Qt::Key_Return) << ""
                                      << QStringLiteral("Please input \"Server Name\"");
    }
    void enterActsAsOk()
    {
        QFETCH(QString, box);
        QFETCH(int, key);
        QFETCH(QString, name);
        QFETCH(QString, message);
        DialogTestHost host;
        QPointer<SessionDialog> dialog = open(host);
        QTest::keyClicks(edit(dialog, "serverNameEdit"), name);
        QTest::keyClicks(edit(dialog, "hostEdit"), QStringLiteral("10.0.0.1"));
        QTest::keyClicks(edit(dialog, "passwordEdit"), QStringLiteral("pw"));
        // Object names are plain ASCII, so toLatin1 gives the name child expects.
        QLineEdit* target = edit(dialog, box.toLatin1().constData());
        target->setFocus();
        // Qt::Key_Enter is the keypad key and Qt::Key_Return the main one. Both count as OK.
        QTest::keyClick(target, Qt::Key(key));

        if (message.isEmpty()) {
            QVERIFY(host.messages.isEmpty());
            QCOMPARE(savedRecord(host),
                     sessionRecord(dialog->sessionKey(), {"web", "10.0.0.1", "22", "", "pw", "", "ssh", "password"}));
            flushDeletes();
            QVERIFY(dialog.isNull());
        } else {
            QCOMPARE(host.messages.size(), 1);
            QCOMPARE(host.messages.first().text, message);
            QVERIFY(host.sessions().isEmpty());
            flushDeletes();
            QVERIFY(dialog && dialog->isVisible());
        }
    }

    // Only real ports are saved; an empty port stands for the type's default.
    void portRange_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("saves");
        QTest::newRow("0") << "0" << false;
        QTest::newRow("65536") << "65536" << false;
        QTest::newRow("99999") << "99999" << false;
        // "00000" fits five digits but its value is 0, so it is refused.
        QTest::newRow("00000") << "00000" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("65535") << "65535" << true;
        // An empty port is saved as empty, not replaced by 22.
        QTest::newRow("empty") << "" << true;
    }
    void portRange()
    {
        QFETCH(QString, port);
        QFETCH(bool, saves);
        DialogTestHost host;
        QPointer<SessionDialog> dialog = open(host);
        QTest::keyClicks(edit(dialog, "serverNameEdit"), QStringLiteral("web"));
        QTest::keyClicks(edit(dialog, "hostEdit"), QStringLiteral("10.0.0.1"));
        edit(dialog, "portEdit")->clear();
        QTest::keyClicks(edit(dialog, "portEdit"), port);
        edit(dialog, "userEdit")->setFocus();
        clickOk(dialog);
        if (saves) {
            QVERIFY(host.messages.isEmpty());
            QCOMPARE(savedRecord(host),
                     sessionRecord(dialog->sessionKey(), {"web", "10.0.0.1", port, "", "", "", "ssh", "password"}));
        } else {
            QCOMPARE(host.messages.size(), 1);
            // The message names the allowed range 1 to 65535, and focus goes back to the port box.
            QCOMPARE(host.messages.first().text, QStringLiteral("\"Port\" must be a number from 1 to 65535"));
            QCOMPARE(host.messages.first().icon, QMessageBox::Warning);
            QCOMPARE(dialog->focusWidget()->objectName(), QStringLiteral("portEdit"));
            QVERIFY(host.sessions().isEmpty());
        }
    }

    void portArrows_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("arrow");
        QTest::addColumn<QString>("result");
        QTest::newRow("up") << "22"
                            << "portUpButton"
                            << "23";
        QTest::newRow("down") << "22"
                              << "portDownButton"
                              << "21";
        QTest::newRow("up stops at 65535") << "65535"
                                           << "portUpButton"
                                           << "65535";
        // Traced: 99999 is clamped to 65535 before the step and stays there. Likewise 0 goes down
        // to 1, and an empty box becomes 1 with either arrow.
        QTest::newRow("up on a port beyond range") << "99999"
                                                   << "portUpButton"
                                                   << "65535";
        QTest::newRow("down stops at 1") << "1"
                                         << "portDownButton"
                                         << "1";
        QTest::newRow("down on 0") << "0"
                                   << "portDownButton"
                                   << "1";
        QTest::newRow("up on empty") << ""
                                     << "portUpButton"
                                     << "1";
        QTest::newRow("down on empty") << ""
                                       << "portDownButton"
                                       << "1";
        // Leading zeros are read as a number: 0080 plus one gives 81, written without zeros.
        QTest::newRow("leading zeros") << "0080"
                                       << "portUpButton"
                                       << "81";
    }
    void portArrows()
    {
        QFETCH(QString, port);
        QFETCH(QString, arrow);
        QFETCH(QString, result);
        DialogTestHost host;
        QPointer<SessionDialog> dialog = open(host);
        edit(dialog, "portEdit")->clear();
        QTest::keyClicks(edit(dialog, "portEdit"), port);
        // Confirms the box took the typed text before the arrow acts, so each row starts from the
        // intended value.
        QCOMPARE(edit(dialog, "portEdit")->text(), port);
        QTest::mouseClick(child<QToolButton>(dialog, arrow.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(edit(dialog, "portEdit")->text(), result);
    }

    // A default port follows the server type, a chosen one stays;
    // Remote Desktop allows password login only.
    void serverTypeSetsPortAndMode()
    {
        DialogTestHost host;
        QPointer<SessionDialog> dialog = open(host);
        auto* password = child<QRadioButton>(dialog, "passwordLoginRadio");
        auto* keyFile = child<QRadioButton>(dialog, "keyFileLoginRadio");
        QTest::mouseClick(keyFile, Qt::LeftButton);
        QVERIFY(keyFile->isChecked());
        // 2222 is not a type default, so it must survive switching type both ways.
        edit(dialog, "portEdit")->setText(QStringLiteral("2222"));

        pickServerType(dialog, 1);
        QCOMPARE(edit(dialog, "portEdit")->text(), QStringLiteral("2222"));
        pickServerType(dialog, 0);
        QCOMPARE(edit(dialog, "portEdit")->text(), QStringLiteral("2222"));
        // 22 is the SSH default, so switching to type 1 replaces it with 3389.
        edit(dialog, "portEdit")->setText(QStringLiteral("22"));
        pickServerType(dialog, 1);
        QCOMPARE(edit(dialog, "portEdit")->text(), QStringLiteral("3389"));
        // Type 1 forces password login even though key file was checked, and locks both radios.
        QVERIFY(password->isChecked());
        QVERIFY(!password->isEnabled());
        QVERIFY(!keyFile->isEnabled());
        QVERIFY(edit(dialog, "passwordEdit")->isEnabled());
        QVERIFY(child<QWidget>(dialog, "showPasswordButton")->isVisible());
        QVERIFY(!child<QWidget>(dialog, "keyFileButton")->isVisible());

        // An empty port also counts as default and is filled with 22 on the way back to type 0.
        edit(dialog, "portEdit")->clear();
        pickServerType(dialog, 0);
        QCOMPARE(edit(dialog, "portEdit")->text(), QStringLiteral("22"));
        QVERIFY(password->isEnabled());
        QVERIFY(keyFile->isEnabled());

        pickServerType(dialog, 1);
        QTest::keyClicks(edit(dialog, "serverNameEdit"), QStringLiteral("desk"));
        QTest::keyClicks(edit(dialog, "hostEdit"), QStringLiteral("10.0.0.2"));
        QTest::keyClicks(edit(dialog, "passwordEdit"), QStringLiteral("pw"));
        clickOk(dialog);
        QCOMPARE(savedRecord(host),
                 sessionRecord(dialog->sessionKey(), {"desk", "10.0.0.2", "3389", "", "pw", "", "rdp", "password"}));
    }

    void passwordModes()
    {
        DialogTestHost host;
        QPointer<SessionDialog> dialog = open(host);
        QLineEdit* password = edit(dialog, "passwordEdit");
        QWidget* show = child<QWidget>(dialog, "showPasswordButton");
        QTest::keyClicks(password, QStringLiteral("secret"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // Six typed characters show as six mask characters.
        QCOMPARE(password->displayText(), QStringLiteral("******"));

        // Show Password acts when the button goes down and toggles.
        QTest::mousePress(show, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QTest::mouseRelease(show, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(show, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QTest::mouseClick(show, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);

        // Key mode: the box is the chooser's, unmasked, labelled for the key file, and starts empty.
        auto* label = child<QLabel>(dialog, "passwordLabel");
        QCOMPARE(label->text(), QStringLiteral("Password"));
        QTest::mouseClick(child<QRadioButton>(dialog, "keyFileLoginRadio"), Qt::LeftButton);
        QVERIFY(password->text().isEmpty());
        QVERIFY(!password->isEnabled());
        QVERIFY(!show->isVisible());
        QVERIFY(child<QWidget>(dialog, "keyFileButton")->isVisible());
        QCOMPARE(label->text(), QStringLiteral("Key File"));
        // The label's right edge plus one, plus a 3-pixel gap, must equal the box's x after the
        // label text changes.
        QCOMPARE(label->geometry().right() + 1 + 3, password->x()); // still right before the box
        password->setText(QStringLiteral("id_lab.ppk")); // as the chooser fills it

        // Back in Password mode the typed password is back, masked again; the key file waits.
        QTest::mouseClick(child<QRadioButton>(dialog, "passwordLoginRadio"), Qt::LeftButton);
        QCOMPARE(password->text(), QStringLiteral("secret"));
        QVERIFY(password->isEnabled());
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(show->isVisible());
        QVERIFY(!child<QWidget>(dialog, "keyFileButton")->isVisible());
        QCOMPARE(label->text(), QStringLiteral("Password"));
        QTest::mouseClick(child<QRadioButton>(dialog, "keyFileLoginRadio"), Qt::LeftButton);
        // Each mode keeps its own text in the shared box, and switching modes restores it.
        QCOMPARE(password->text(), QStringLiteral("id_lab.ppk"));

        // Remote Desktop takes the password; saving keeps only the value of the mode shown.
        pickServerType(dialog, 1);
        // Type 1 forces password mode, so the box shows the password again, and only that value is
        // saved below.
        QCOMPARE(password->text(), QStringLiteral("secret"));
        QTest::keyClicks(edit(dialog, "serverNameEdit"), QStringLiteral("desk"));
        QTest::keyClicks(edit(dialog, "hostEdit"), QStringLiteral("10.0.0.2"));
        clickOk(dialog);
        QCOMPARE(savedRecord(host), sessionRecord(dialog->sessionKey(),
                                                  {"desk", "10.0.0.2", "3389", "", "secret", "", "rdp", "password"}));
    }

    void keyFileChooser_data()
    {
        QTest::addColumn<QString>("folder"); // below the session file's folder
        QTest::addColumn<bool>("bareName");
        // Only a file directly in the folder spelt "key" is stored as a bare name. Every other
        // place stores the full path.
        QTest::newRow("in the key folder") << "key" << true;
        QTest::newRow("key folder spelt in another case") << "Key" << false;
        QTest::newRow("below the key folder") << "key/old" << false;
        QTest::newRow("beside the session file") << "" << false;
    }
    void keyFileChooser()
    {
        QFETCH(QString, folder);
        QFETCH(bool, bareName);
        DialogTestHost host;
        const QDir base(host.folder());
        // The key folder is always made, since the chooser starts there even when the file lies
        // elsewhere.
        QVERIFY(base.mkpath(QStringLiteral("key")));
        QVERIFY(base.mkpath(folder.isEmpty() ? QStringLiteral(".") : folder));
        const QString file = QDir::cleanPath(base.filePath(folder + QStringLiteral("/id_lab.ppk")));
        // The key file is created empty, as only its path is used.
        QFile key(file);
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.close();

        QPointer<SessionDialog> dialog = open(host);
        QTest::keyClicks(edit(dialog, "serverNameEdit"), QStringLiteral("web"));
        QTest::keyClicks(edit(dialog, "hostEdit"), QStringLiteral("10.0.0.1"));
        QTest::mouseClick(child<QRadioButton>(dialog, "keyFileLoginRadio"), Qt::LeftButton);

        // A cancelled choice changes nothing.
        QString title;
        QString directory;
        QStringList filters;
        // Filters are captured on the first answer only, and the second answer leaves them alone.
        answerKeyFileChooser(QString(), &title, &directory, &filters);
        QTest::mouseClick(child<QWidget>(dialog, "keyFileButton"), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Select Private Key File"));
        // Keys of other formats can be chosen too: PuTTY says itself when it cannot read one.
        QCOMPARE(filters, (QStringList{QStringLiteral("Putty Private Key Files (*.ppk)"), QStringLiteral("All Files (*)")}));
        // The chooser starts in the key folder beneath the session file's folder.
        QCOMPARE(directory, base.filePath(QStringLiteral("key")));
        QVERIFY(edit(dialog, "passwordEdit")->text().isEmpty());

        answerKeyFileChooser(file, &title, &directory);
        QTest::mouseClick(child<QWidget>(dialog, "keyFileButton"), Qt::LeftButton);
        const QString stored = bareName ? QStringLiteral("id_lab.ppk") : file;
        QCOMPARE(edit(dialog, "passwordEdit")->text(), stored);
        clickOk(dialog);
        QCOMPARE(savedRecord(host),
                 sessionRecord(dialog->sessionKey(), {"web", "10.0.0.1", "22", "", stored, "", "ssh", "ppk"}));
        // resolveKeyFile turns the stored value back into the full path, whether it was saved bare
        // or in full.
        QCOMPARE(catalog::resolveKeyFile(host.sessionFile(), stored), file);
    }

    // What the dialog shows for a stored record, and that saving it unchanged
    // writes the same text back: nothing of a session is lost by opening it.
    void modifyRoundTrip_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("keyMode");
        QTest::addColumn<bool>("modeLocked");
        // Records that are missing or hold unknown values come back filled in: a missing or
        // unknown key type saves as "password", and a missing server type as "ssh". An empty port
        // stays empty.
        QTest::addColumn<QString>("saved"); // empty: the same as the record

        const QString sid = QStringLiteral("0d4c1a7e-9b3f-4e21-8a6d-7c5b4a3e2f10");
        QTest::newRow("ssh with password and Korean name")
            << sessionRecord(sid, {"운영 서버", "10.0.0.1", "2222", "root", "p\"w", "", "ssh", "password"}) << "2222"
            << false << false << QString();
        QTest::newRow("ssh with key file and a two-line script")
            << sessionRecord(sid, {"web", "h.example", "22", "u", "id.ppk", "cd /tmp\r\n/bin/bash", "ssh", "ppk"})
            << "22" << true << false << QString();
        QTest::newRow("rdp keeps its own port")
            << sessionRecord(sid, {"desk", "10.0.0.2", "3390", "admin", "pw", "", "rdp", "password"}) << "3390"
            << false << true << QString();
        QTest::newRow("missing key type opens in password mode")
            << sessionRecord(sid, {"web", "h", "22", "u", "pw", "", "ssh"}) << "22" << false << false
            << sessionRecord(sid, {"web", "h", "22", "u", "pw", "", "ssh", "password"});
        QTest::newRow("unknown key type opens in password mode")
            << sessionRecord(sid, {"web", "h", "22", "u", "pw", "", "ssh", "otp"}) << "22" << false << false
            << sessionRecord(sid, {"web", "h", "22", "u", "pw", "", "ssh", "password"});
        QTest::newRow("missing type and empty port")
            << sessionRecord(sid, {"web", "h", "", "u", "pw", ""}) << "" << false << false
            << sessionRecord(sid, {"web", "h", "", "u", "pw", "", "ssh", "password"});
    }
    void modifyRoundTrip()
    {
        QFETCH(QString, record);
        QFETCH(QString, port);
        QFETCH(bool, keyMode);
        QFETCH(bool, modeLocked);
        QFETCH(QString, saved);

        DialogTestHost host;
        const QString sid = catalog::jsonValue(record, QStringLiteral("sid"));
        // The record is stored and reloaded first, so OK updates that row and savedRecord still
        // finds exactly one.
        host.sessionStore().saveSession(kFolder, sid, record);
        host.reload();
        QPointer<SessionDialog> dialog = open(host, record);
        QCOMPARE(dialog->folderKey(), kFolder);
        QCOMPARE(dialog->sessionKey(), sid);
        QCOMPARE(edit(dialog, "serverNameEdit")->text(), catalog::jsonValue(record, QStringLiteral("svnm")));
        QCOMPARE(edit(dialog, "portEdit")->text(), port);
        QCOMPARE(edit(dialog, "passwordEdit")->text(), catalog::jsonValue(record, QStringLiteral("password")));
        QCOMPARE(child<QRadioButton>(dialog, "keyFileLoginRadio")->isChecked(), keyMode);
        // Key mode leaves the box unmasked, since it holds a file name.
        QCOMPARE(edit(dialog, "passwordEdit")->echoMode(), keyMode ? QLineEdit::Normal : QLineEdit::Password);
        // The password radio is disabled when the mode is locked, as for Remote Desktop.
        QCOMPARE(child<QRadioButton>(dialog, "passwordLoginRadio")->isEnabled(), !modeLocked);

        clickOk(dialog);
        QCOMPARE(savedRecord(host), saved.isEmpty() ? record : saved);
        // The existing session key and folder are kept, not replaced by new ones.
        QCOMPARE(host.sessions().value(0).section(QLatin1Char('|'), 0, 1), sid + QLatin1Char('|') + kFolder);
    }

    // Unlike the options dialog, a second session dialog replaces the first, which is deleted.
    // Cancel then closes it and writes nothing.
    void secondDialogReplacesFirst()
    {
        DialogTestHost host;
        QPointer<SessionDialog> first = open(host);
        QPointer<SessionDialog> second = open(host);
        flushDeletes();
        QVERIFY(first.isNull());
        QCOMPARE(SessionDialog::current(), second.data());
        QTest::mouseClick(child<QPushButton>(second, "cancelButton"), Qt::LeftButton);
        flushDeletes();
        QVERIFY(second.isNull());
        QVERIFY(host.sessions().isEmpty());
    }
};

QTEST_MAIN(TestSessionDialog)
#include "tst_sessionDialog.moc"
