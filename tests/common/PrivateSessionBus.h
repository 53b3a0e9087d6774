#pragma once

// A D-Bus session bus of a test's own (dbus-daemon with a configuration
// written into a folder of the test), stopped when it goes. It starts no
// service by itself: the system's session configuration would start the
// system's programs for a name nobody owns yet (its keyring daemon, with its
// own locked keyring), so a call made before the test's own service has its
// name would reach another one. Here that call fails at once.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

namespace korvane::test {

class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus() { stop(); }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    static bool isInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(); }

    // Starts the bus with its socket and configuration in folder; the
    // address, or empty when it did not start.
    QByteArray start(const QString& folder)
    {
        QFile config(folder + QStringLiteral("/bus.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return {};
        config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>\n"
                                    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                         .arg(folder.toHtmlEscaped())
                         .toUtf8());
        config.close();
        m_daemon.start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
                       {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted() || !QTest::qWaitFor([&] { return m_daemon.canReadLine(); }, 10000))
            return {};
        return m_daemon.readLine().trimmed();
    }

    void stop()
    {
        if (m_daemon.state() == QProcess::Running) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000))
                m_daemon.kill();
        }
    }

private:
    QProcess m_daemon;
};

} // namespace korvane::test
