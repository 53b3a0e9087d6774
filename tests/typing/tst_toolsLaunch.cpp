// The Tools menu and the SFTP clients of a session under Xvfb: which program
// starts with which arguments (observed through the launcher seam, nothing is
// really started), and what the user is told when a program is missing.

#include "dialogs/MessageBoxes.h"
#include "app/MainWindow.h"
#include "app/SessionTreePanel.h"
#include "sessions/ProgramLauncher.h"
#include "catalog/SessionRecord.h"
#include "tests/common/SessionTreeRows.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <memory>

using namespace korvane;
using namespace korvane::testing;

namespace {

const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

struct Started {
    QString program;
    QStringList arguments;
    QString workingDirectory;
};

} // namespace

class TestToolsLaunch : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_dbFile;
    QString m_bin; // the only folder on the search path
    std::unique_ptr<MainWindow> m_window;
    QList<Started> m_started;
    QStringList m_messages;
    QMessageBox::StandardButton m_answer = QMessageBox::No;

    void makeTool(const QString& name)
    {
        QFile file(m_bin + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    static QString record(const QString& sid, const QString& host, const QString& port, const QString& user,
                          const QString& password, const QString& keytype)
    {
        return catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("lab")},
                                         {QStringLiteral("sid"), sid},
                                         {QStringLiteral("svnm"), sid},
                                         {QStringLiteral("svip"), host},
                                         {QStringLiteral("svport"), port},
                                         {QStringLiteral("userid"), user},
                                         {QStringLiteral("password"), password},
                                         {QStringLiteral("script"), QString()},
                                         {QStringLiteral("stype"), QStringLiteral("ssh")},
                                         {QStringLiteral("keytype"), keytype}});
    }

    TreeRow node(const QString& text) { return testing::node(m_window->sessionTreePanel()->view(), text); }

    void trigger(const char* action)
    {
        QAction* found = m_window->findChild<QAction*>(QString::fromLatin1(action));
        QVERIFY2(found, action);
        found->trigger();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_bin = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(m_bin);
        m_dbFile = m_dir.filePath(QStringLiteral("tools.dat"));
        catalog::SessionStore db(kCipher);
        db.setSessionFile(m_dbFile);
        db.saveFolder(QStringLiteral("lab"),
                      catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("lab")},
                                                {QStringLiteral("cname"), QStringLiteral("Lab")},
                                                {QStringLiteral("expand"), QStringLiteral("1")}}));
        const QString host = QStringLiteral("srv.invalid");
        const QList<QPair<QString, QString>> sessions = {
            {QStringLiteral("pw"), record(QStringLiteral("pw"), host, QStringLiteral("2222"), QStringLiteral("admin"),
                                          QStringLiteral("s3cret"), QStringLiteral("password"))},
            {QStringLiteral("key"), record(QStringLiteral("key"), host, QStringLiteral("2222"), QStringLiteral("admin"),
                                           QStringLiteral("id.ppk"), QStringLiteral("ppk"))},
            {QStringLiteral("key-path"), record(QStringLiteral("key-path"), host, QStringLiteral("22"), QStringLiteral("ops"),
                                                QStringLiteral("/srv/keys/ops key.ppk"), QStringLiteral("ppk"))},
            // Credentials that would move the host if they went into the URL as they are.
            {QStringLiteral("hostile"), record(QStringLiteral("hostile"), host, QStringLiteral("22"),
                                               QStringLiteral("root@evil.invalid:1/"),
                                               QStringLiteral("p@ss:w/rd#?%20@evil.invalid"), QStringLiteral("password"))},
            {QStringLiteral("ipv6"), record(QStringLiteral("ipv6"), QStringLiteral("::1"), QStringLiteral("22"),
                                            QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("password"))},
            {QStringLiteral("bare"), record(QStringLiteral("bare"), host, QString(), QString(), QString(), QString())},
            {QStringLiteral("bad-host"), record(QStringLiteral("bad-host"), QStringLiteral("evil.invalid/x@srv.invalid"),
                                                QStringLiteral("22"), QStringLiteral("admin"), QStringLiteral("pw"),
                                                QStringLiteral("password"))},
            {QStringLiteral("bad-port"), record(QStringLiteral("bad-port"), host, QStringLiteral("22@evil.invalid"),
                                                QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("password"))},
        };
        for (const auto& [sid, data] : sessions)
            db.saveSession(QStringLiteral("lab"), sid, data);
        QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/Quorlan/Korvane/Default.conf"),
                  QSettings::IniFormat)
            .setValue(QStringLiteral("db"), m_dbFile);

        sessions::setProgramStarter([this](const sessions::ProgramStart& start, qint64* pid, QString* error) {
            m_started.append({start.program, start.arguments, start.workingDirectory});
            if (!QFileInfo(start.program).isExecutable()) {
                *error = QStringLiteral("No such file or directory");
                return false;
            }
            *pid = 4242;
            return true;
        });
        setMessageHandler([this](const MessageRequest& request) {
            m_messages << request.text;
            return request.buttons.testFlag(m_answer) ? m_answer : QMessageBox::Ok;
        });
    }

    void init()
    {
        // Only the test's own stand-ins are found.
        for (const QFileInfo& tool : QDir(m_bin).entryInfoList(QDir::Files))
            QFile::remove(tool.filePath());
        qputenv("PATH", m_bin.toLocal8Bit());
        m_started.clear();
        m_messages.clear();
        m_window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void cleanupTestCase()
    {
        sessions::setProgramStarter({});
        setMessageHandler({});
    }

    void sftpClients_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");

        const QString keyFile = QFileInfo(m_dbFile).absolutePath() + QStringLiteral("/key/id.ppk");
        const QStringList passwordUrl = {QStringLiteral("sftp://admin:s3cret@srv.invalid:2222")};
        const QStringList keyUrl = {QStringLiteral("scp://admin@srv.invalid:2222"), QStringLiteral("/privatekey=") + keyFile};
        QTest::newRow("auto, password") << "pw" << "sftpAutoAction" << "filezilla" << passwordUrl;
        QTest::newRow("auto, key") << "key" << "sftpAutoAction" << "WinSCP" << keyUrl;
        QTest::newRow("WinSCP, password") << "pw" << "sftpWinScpAction" << "WinSCP" << passwordUrl;
        QTest::newRow("WinSCP, key") << "key" << "sftpWinScpAction" << "WinSCP" << keyUrl;
        QTest::newRow("FileZilla, password") << "pw" << "sftpFileZillaAction" << "filezilla" << passwordUrl;
        // FileZilla takes no key file: the stored name goes where the password goes.
        QTest::newRow("FileZilla, key") << "key" << "sftpFileZillaAction" << "filezilla"
                                        << QStringList{QStringLiteral("sftp://admin:id.ppk@srv.invalid:2222")};
        QTest::newRow("key file with a folder") << "key-path" << "sftpAutoAction" << "WinSCP"
                                                << QStringList{QStringLiteral("scp://ops@srv.invalid:22"),
                                                               QStringLiteral("/privatekey=/srv/keys/ops key.ppk")};
        QTest::newRow("IPv6 address") << "ipv6" << "sftpAutoAction" << "filezilla"
                                      << QStringList{QStringLiteral("sftp://admin:pw@[::1]:22")};
        QTest::newRow("no user, password or port") << "bare" << "sftpAutoAction" << "filezilla"
                                                   << QStringList{QStringLiteral("sftp://srv.invalid")};
        // The SSH window's "Open SFTP Client" is "SFTP - Auto" for its record.
        QTest::newRow("SSH window, password") << "pw" << "window" << "filezilla" << passwordUrl;
        QTest::newRow("SSH window, key") << "key" << "window" << "WinSCP" << keyUrl;
    }

    void sftpClients()
    {
        QFETCH(QString, session);
        QFETCH(QString, action);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        makeTool(QStringLiteral("filezilla"));
        makeTool(QStringLiteral("WinSCP"));
        TreeRow item = node(session);
        QVERIFY(item);
        if (action == QLatin1String("window")) {
            const catalog::SessionRecord record = *m_window->sessionCatalog().session(item.key()); // as a session window holds it
            m_window->openSftpClient(record);
        } else {
            item.select();
            trigger(action.toLatin1().constData());
        }
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(m_started.size(), 1);
        QCOMPARE(m_started[0].program, m_bin + QLatin1Char('/') + program);
        QCOMPARE(m_started[0].arguments, arguments);
    }

    void hostileCredentialsKeepTheHost()
    {
        makeTool(QStringLiteral("filezilla"));
        makeTool(QStringLiteral("WinSCP"));
        node(QStringLiteral("hostile")).select();
        trigger("sftpAutoAction");
        trigger("sftpWinScpAction");
        QCOMPARE(m_started.size(), 2);
        for (const Started& started : std::as_const(m_started)) {
            QCOMPARE(started.arguments.size(), 1);
            // Read back the way any URL reader reads it.
            const QUrl url(started.arguments[0], QUrl::StrictMode);
            QVERIFY2(url.isValid(), qPrintable(url.errorString()));
            QCOMPARE(url.scheme(), QStringLiteral("sftp"));
            QCOMPARE(url.host(), QStringLiteral("srv.invalid"));
            QCOMPARE(url.port(), 22);
            QCOMPARE(url.userName(), QStringLiteral("root@evil.invalid:1/"));
            QCOMPARE(url.password(), QStringLiteral("p@ss:w/rd#?%20@evil.invalid"));
            QCOMPARE(url.path(), QString());
        }

        // A host or port that would carry the credentials elsewhere is refused.
        for (const char* session : {"bad-host", "bad-port"}) {
            m_messages.clear();
            node(QString::fromLatin1(session)).select();
            trigger("sftpAutoAction");
            QCOMPARE(m_messages.size(), 1);
            QVERIFY2(m_messages[0].contains(QStringLiteral("evil.invalid")), qPrintable(m_messages[0]));
        }
        QCOMPARE(m_started.size(), 2);

        // A folder selected: nothing.
        topRow(m_window->sessionTreePanel()->view(), 0).select();
        trigger("sftpAutoAction");
        QCOMPARE(m_started.size(), 2);
    }

    void missingClients()
    {
        // No FileZilla on the search path: the one beside Korvane, which is not there either.
        node(QStringLiteral("pw")).select();
        trigger("sftpAutoAction");
        QCOMPARE(m_started.size(), 1);
        QCOMPARE(m_started[0].program, QCoreApplication::applicationDirPath() + QStringLiteral("/FileZilla/filezilla"));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith(QStringLiteral("Cannot start FileZilla")), qPrintable(m_messages[0]));
        QVERIFY(m_messages[0].contains(QStringLiteral("No such file")));

        // No WinSCP anywhere: nothing starts, and the message names it.
        m_messages.clear();
        trigger("sftpWinScpAction");
        QCOMPARE(m_started.size(), 1);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith(QStringLiteral("WinSCP was not found")), qPrintable(m_messages[0]));
    }

    void toolsMenu_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("tools");    // stand-ins on the search path
        QTest::addColumn<int>("answer");           // to a question, if one is asked
        QTest::addColumn<QString>("started");      // program expected to start, empty: none
        QTest::addColumn<QString>("message");      // start of the message expected, empty: none

        QTest::newRow("PuTTY") << "puttyAction" << QStringList{"putty"} << 0 << "putty" << "";
        QTest::newRow("PuTTY missing") << "puttyAction" << QStringList{} << 0 << "" << "PuTTY was not found";
        QTest::newRow("FileZilla") << "fileZillaAction" << QStringList{"filezilla"} << 0 << "filezilla" << "";
        QTest::newRow("WinSCP") << "winScpAction" << QStringList{"winscp"} << 0 << "winscp" << "";
        QTest::newRow("WinSCP missing") << "winScpAction" << QStringList{} << 0 << "" << "WinSCP was not found";
        QTest::newRow("Remote Desktop: Remmina") << "remoteDesktopAction" << QStringList{"remmina", "xfreerdp"} << 0 << "remmina" << "";
        QTest::newRow("Remote Desktop: xfreerdp") << "remoteDesktopAction" << QStringList{"xfreerdp"} << 0 << ""
                                                  << "The Remote Desktop client";
        QTest::newRow("Remote Desktop missing") << "remoteDesktopAction" << QStringList{} << 0 << ""
                                                << "A Remote Desktop client (remmina or xfreerdp) was not found";
        // puttygen is a command-line program: a terminal is offered where there is one.
        QTest::newRow("key generator, no terminal") << "puttygenAction" << QStringList{"puttygen"} << 0 << ""
                                                    << "The PuTTY key generator";
        QTest::newRow("key generator, terminal taken")
            << "puttygenAction" << QStringList{"puttygen", "x-terminal-emulator"} << int(QMessageBox::Yes)
            << "x-terminal-emulator" << "The PuTTY key generator";
        QTest::newRow("key generator, terminal declined")
            << "puttygenAction" << QStringList{"puttygen", "xterm"} << int(QMessageBox::No) << "" << "The PuTTY key generator";
        QTest::newRow("key generator missing") << "puttygenAction" << QStringList{} << 0 << ""
                                               << "The PuTTY key generator (puttygen) was not found";
    }

    void toolsMenu()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, tools);
        QFETCH(int, answer);
        QFETCH(QString, started);
        QFETCH(QString, message);
        for (const QString& tool : tools)
            makeTool(tool);
        m_answer = answer ? QMessageBox::StandardButton(answer) : QMessageBox::No;
        trigger(action.toLatin1().constData());
        if (started.isEmpty()) {
            QCOMPARE(m_started.size(), 0);
        } else {
            QCOMPARE(m_started.size(), 1);
            QCOMPARE(m_started[0].program, m_bin + QLatin1Char('/') + started);
            QCOMPARE(m_started[0].arguments, QStringList());
        }
        if (message.isEmpty()) {
            QCOMPARE(m_messages, QStringList());
        } else {
            QCOMPARE(m_messages.size(), 1);
            QVERIFY2(m_messages[0].startsWith(message), qPrintable(m_messages[0]));
        }
        if (action == QLatin1String("puttygenAction") && !started.isEmpty()) {
            // The terminal opens where the session file keeps its keys (no key folder yet: beside the file).
            QCOMPARE(m_started[0].workingDirectory, QFileInfo(m_dbFile).absolutePath());
        }
    }
};

QTEST_MAIN(TestToolsLaunch)
#include "tst_toolsLaunch.moc"
