// A Secret Service that takes calls and does not answer them, as a keyring
// does while it waits for the user at its unlock prompt: after a few seconds
// Korvane gives up, and the key counts as not remembered. The answers that
// come later reach jobs that are still there. The service is the test's own,
// on a D-Bus session bus it starts for itself.

#include "catalog/FileKey.h"
#include "keyring/SystemKeyring.h"
#include "tests/common/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane;

namespace {

const QString kServiceConnection = QStringLiteral("silent-secret-service");

// Owns the Secret Service's name and keeps every call to it unanswered
// until answerAll; after that it answers each call at once with an error.
class SilentSecretService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (m_answering) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                     QStringLiteral("no keyring here")));
        } else {
            message.setDelayedReply(true);
            m_unanswered.append(message);
        }
        return true;
    }

    qsizetype unansweredCount() const { return m_unanswered.size(); }

    void answerAll(const QDBusConnection& connection)
    {
        m_answering = true;
        for (const QDBusMessage& message : std::as_const(m_unanswered))
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                     QStringLiteral("no keyring here")));
        m_unanswered.clear();
    }

private:
    QList<QDBusMessage> m_unanswered;
    bool m_answering = false;
};

} // namespace

class TestKeyringNoAnswer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unansweredWriteIsNotRemembered()
    {
        if (!test::PrivateSessionBus::isInstalled())
            QSKIP("no dbus-daemon: the keyring is not tried");
        QTemporaryDir dir;
        test::PrivateSessionBus bus;
        const QByteArray address = bus.start(dir.path());
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        SilentSecretService service;
        {
            QDBusConnection connection = QDBusConnection::connectToBus(QString::fromUtf8(address), kServiceConnection);
            QVERIFY(connection.isConnected());
            QVERIFY(connection.registerVirtualObject(QStringLiteral("/org/freedesktop"), &service,
                                                     QDBusConnection::SubPath));
            QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.secrets")));
        }
        const QString file = dir.filePath(QStringLiteral("sessions.dat"));
        const auto key = catalog::makeFileKey(QByteArray(catalog::kPageKeyBytes, 'k'), QByteArray(16, 's'), 1000);

        QVERIFY(!keyring::remember(file, *key));
        QVERIFY(service.unansweredCount() > 0); // the call did reach the service

        // The late answers, and a keyring that now answers at once: what the
        // first job was still waiting for is delivered while the second runs.
        service.answerAll(QDBusConnection(kServiceConnection));
        QVERIFY(!keyring::remember(file, *key));
        QVERIFY(!keyring::rememberedKey(file));

        QDBusConnection::disconnectFromBus(kServiceConnection);
        bus.stop();
    }
};

QTEST_GUILESS_MAIN(TestKeyringNoAnswer)
#include "tst_keyringNoAnswer.moc"
