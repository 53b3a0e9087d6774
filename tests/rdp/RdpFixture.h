#pragma once

// A real RDP server on 127.0.0.1 for end-to-end tests: FreeRDP's shadow
// server sharing an Xvfb display of its own, with NLA and a SAM file holding a
// test user with a fresh password. The shared screen is painted one colour,
// so that a test can recognise the remote picture. Started and stopped by
// the test; every process is ended by its PID.

#include "tests/e2e/E2eUtil.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane::test {

class RdpServer {
public:
    static constexpr const char* kColour = "#ff00ff";

    // Empty when the server runs; else why it cannot run here.
    QString start()
    {
        for (const char* tool : {"Xvfb", "xsetroot", "freerdp-shadow-cli", "winpr-hash", "xfreerdp"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
        }
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");

        // -displayfd 1: the server picks a free display and prints its number.
        m_xvfb.setProgram(QStringLiteral("Xvfb"));
        m_xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-noreset")});
        m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        m_xvfb.start();
        if (!m_xvfb.waitForStarted(5000))
            return QStringLiteral("Xvfb did not start");
        for (int i = 0; i < 100 && !m_xvfb.canReadLine(); ++i)
            m_xvfb.waitForReadyRead(50);
        const QByteArray number = m_xvfb.readLine().trimmed();
        if (number.isEmpty())
            return QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(m_xvfb.readAllStandardError());
        m_display = QStringLiteral(":") + QString::fromLatin1(number);
        if (!paint(QString::fromLatin1(kColour)))
            return QStringLiteral("xsetroot failed");

        // Characters a shell or an option parser would trip over, on purpose.
        m_password = QStringLiteral("pw-%1 $x;'\"").arg(QRandomGenerator::global()->generate64(), 0, 16);
        QProcess hash;
        hash.start(QStringLiteral("winpr-hash"), {QStringLiteral("-u"), user(), QStringLiteral("-p"), m_password,
                                                  QStringLiteral("-f"), QStringLiteral("sam")});
        if (!hash.waitForFinished(10000) || hash.exitCode() != 0)
            return QStringLiteral("winpr-hash failed");
        QFile sam(m_dir.filePath(QStringLiteral("sam")));
        if (!sam.open(QIODevice::WriteOnly) || sam.write(hash.readAllStandardOutput()) <= 0)
            return QStringLiteral("cannot write the SAM file");
        sam.close();

        m_port = freePort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        // The server's own certificate lives apart from the client's trust store.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("server-config")));
        m_shadow.setProcessEnvironment(env);
        m_shadow.setProgram(QStringLiteral("freerdp-shadow-cli"));
        m_shadow.setArguments({QStringLiteral("/bind-address:127.0.0.1"), QStringLiteral("/port:%1").arg(m_port),
                               QStringLiteral("+auth"), QStringLiteral("/sec:nla"),
                               QStringLiteral("/sam-file:") + sam.fileName()});
        m_shadow.setProcessChannelMode(QProcess::MergedChannels);
        m_shadow.start();
        if (!m_shadow.waitForStarted(5000))
            return QStringLiteral("freerdp-shadow-cli did not start");
        for (int i = 0; i < 100 && !acceptsOn(m_port); ++i)
            QThread::msleep(50);
        if (!acceptsOn(m_port))
            return QStringLiteral("freerdp-shadow-cli does not listen: ") + log();
        return {};
    }

    void stop()
    {
        for (QProcess* process : {&m_shadow, &m_xvfb}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate(); // by its PID: the one we started
                if (!process->waitForFinished(5000))
                    process->kill();
            }
        }
    }

    ~RdpServer() { stop(); }

    // Paints the shared screen one colour.
    bool paint(const QString& colour)
    {
        return run(QStringLiteral("xsetroot"),
                   {QStringLiteral("-display"), m_display, QStringLiteral("-solid"), colour});
    }

    QString user() const { return QStringLiteral("korvane"); }
    QString password() const { return m_password; }
    int port() const { return m_port; }
    QString log() { return QString::fromLocal8Bit(m_shadow.readAll()); }

private:
    static bool run(const QString& program, const QStringList& args)
    {
        QProcess process;
        process.start(program, args);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QProcess m_xvfb;
    QProcess m_shadow;
    QString m_display;
    QString m_password;
    int m_port = 0;
};

// A server that takes connections and never says a word.
class SilentServer {
public:
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The kernel completes the handshake; nobody ever reads or answers.
        ::listen(m_fd, 8);
    }
    ~SilentServer() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace korvane::test
