#pragma once

// A real OpenSSH server on 127.0.0.1 for end-to-end tests: its own config,
// host key and port, a test user with a fresh password and a key pair (also in
// PuTTY's .ppk form), and PuTTY's host-key cache under the test's HOME already
// holding the server's key. Needs root (a system user and sshd's privilege
// separation); started and stopped by the test, ended by its PID.

#include "catalog/SessionStore.h"
#include "catalog/SessionRecord.h"
#include "tests/e2e/E2eUtil.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane::test {

class SshServer {
public:
    // Each test program uses a user of its own, so that test programs can run
    // side by side (each sets its user's password afresh).
    explicit SshServer(const char* user = "korvane-e2e") : kUser(user) {}
    // The pointer is stored as given, so the text it points to must outlive the server.
    const char* const kUser;
    QString user() const { return QString::fromLatin1(kUser); }

    // Empty when the server runs; else why it cannot run here.
    QString start()
    {
        if (::geteuid() != 0)
            return QStringLiteral("needs root to create the test user and run sshd");
        // Each tool is checked by absolute path before anything is changed on the system.
        for (const char* tool : {"/usr/sbin/sshd", "/usr/bin/ssh-keygen", "/usr/bin/puttygen"}) {
            if (!QFile::exists(QString::fromLatin1(tool)))
                return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
        }
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        QString error = prepareUser();
        if (!error.isEmpty())
            return error;
        const QString hostKey = m_dir.filePath(QStringLiteral("host_rsa"));
        if (!run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("rsa"),
                                                QStringLiteral("-b"), QStringLiteral("2048"), QStringLiteral("-N"),
                                                QString(), QStringLiteral("-f"), hostKey}))
            return QStringLiteral("ssh-keygen failed for the host key");
        // Chosen before the config is written, because both sshd_config and the host-key cache
        // line need this number.
        m_port = freePort();
        QFile config(m_dir.filePath(QStringLiteral("sshd_config")));
        if (!config.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write sshd_config");
        // AllowUsers keeps every other account out. StrictModes requires the .ssh permissions that
        // prepareUser sets. The high MaxStartups and MaxSessions let many parallel connections
        // through.
        config.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nPidFile none\nUsePAM no\n"
                                    "PasswordAuthentication yes\nPubkeyAuthentication yes\nKbdInteractiveAuthentication no\n"
                                    "AllowUsers %3\nStrictModes yes\nLogLevel VERBOSE\nMaxStartups 200\nMaxSessions 200\n")
                         .arg(m_port)
                         .arg(hostKey, QString::fromLatin1(kUser))
                         .toUtf8());
        config.close();
        QDir().mkpath(QStringLiteral("/run/sshd"));
        m_sshd.setProgram(QStringLiteral("/usr/sbin/sshd"));
        // -D keeps sshd in the foreground as the child of m_sshd, so stop() can end it. -e sends
        // its log to stderr, which the merged channel makes readable through log().
        m_sshd.setArguments({QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config.fileName()});
        m_sshd.setProcessChannelMode(QProcess::MergedChannels);
        m_sshd.start();
        if (!m_sshd.waitForStarted(5000))
            return QStringLiteral("sshd did not start: ") + m_sshd.errorString();
        // Polls up to 100 times, 50 ms apart, so about 5 seconds, before the final check reports
        // the server's own output.
        for (int i = 0; i < 100 && !acceptsOn(m_port); ++i)
            QThread::msleep(50);
        if (!acceptsOn(m_port))
            return QStringLiteral("sshd does not listen: ") + QString::fromLocal8Bit(m_sshd.readAll());
        // Returns seedHostKey's message, which is empty on success, so a failure there still fails
        // start().
        return seedHostKey(hostKey + QStringLiteral(".pub"));
    }

    void stop()
    {
        if (m_sshd.state() != QProcess::NotRunning) {
            // terminate() sends SIGTERM, and waitForFinished allows 5 seconds. Calling this when
            // sshd is not running does nothing.
            m_sshd.terminate(); // by its PID: the one we started
            m_sshd.waitForFinished(5000);
        }
    }

    ~SshServer() { stop(); }

    int port() const { return m_port; }
    QString password() const { return m_password; }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("id.ppk")); }
    QString home() const { return m_home; }
    // readAll() takes the bytes out of the buffer, so each call returns only output not read
    // before.
    QString log() { return QString::fromLocal8Bit(m_sshd.readAll()); }

    // An SSH session record of this server in the folder "lab"; secret is the
    // password, or the key file for keytype "ppk"; port 0 is this server's.
    QString record(const QString& sid, const QString& name, const QString& keytype, const QString& secret,
                   int port = 0) const
    {
        // A port of 0 falls back to m_port. For example, record(..., 2222) stores svport "2222",
        // while the default stores this server's port.
        return catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("lab")},
                                         {QStringLiteral("sid"), sid},
                                         {QStringLiteral("svnm"), name},
                                         {QStringLiteral("svip"), QStringLiteral("127.0.0.1")},
                                         {QStringLiteral("svport"), QString::number(port ? port : m_port)},
                                         {QStringLiteral("userid"), user()},
                                         {QStringLiteral("password"), secret},
                                         {QStringLiteral("script"), QString()},
                                         {QStringLiteral("stype"), QStringLiteral("ssh")},
                                         {QStringLiteral("keytype"), keytype}});
    }

    // Writes a session file with the folder "Lab" holding the given records
    // (session key → record) and makes it the file Korvane opens at start.
    static void writeCatalogue(const QString& file, const QList<QPair<QString, QString>>& sessions)
    {
        catalog::SessionStore db(QStringLiteral("zng-chq-387:cssis9596&%Qbyf!"));
        db.setSessionFile(file);
        // The folder is saved before the sessions that name "lab" as their cid.
        db.saveFolder(QStringLiteral("lab"), catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("lab")},
                                                                       {QStringLiteral("cname"), QStringLiteral("Lab")},
                                                                       {QStringLiteral("expand"), QString()}}));
        for (const auto& [sid, record] : sessions)
            db.saveSession(QStringLiteral("lab"), sid, record);
        // Points the "db" setting of the default profile at the new file. Any earlier value is
        // overwritten.
        QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/Quorlan/Korvane/Default.conf"),
                  QSettings::IniFormat)
            .setValue(QStringLiteral("db"), file);
    }

private:
    static bool run(const QString& program, const QStringList& args, const QByteArray& input = {})
    {
        QProcess process;
        process.start(program, args);
        // When input is given, it is written and the write channel is closed, so a reader such as
        // chpasswd sees end of input.
        if (!input.isEmpty()) {
            process.write(input);
            process.closeWriteChannel();
        }
        // Succeeds only on a normal exit with code 0 within 30 seconds. A timeout or a crash
        // counts as failure.
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QString prepareUser()
    {
        const QString user = QString::fromLatin1(kUser);
        // A user left by an earlier run is reused. Only a missing user is created, with a home
        // folder and bash as its shell.
        if (!::getpwnam(kUser)) {
            if (!run(QStringLiteral("useradd"), {QStringLiteral("-m"), QStringLiteral("-s"), QStringLiteral("/bin/bash"), user}))
                return QStringLiteral("useradd failed");
        }
        const passwd* entry = ::getpwnam(kUser);
        if (!entry)
            return QStringLiteral("no test user");
        m_home = QString::fromLocal8Bit(entry->pw_dir);
        // Characters a shell or an option parser would trip over, on purpose.
        m_password = QStringLiteral("pw-%1 $x;'\"").arg(QRandomGenerator::global()->generate64(), 0, 16);
        // chpasswd reads lines of the form "user:password" on stdin, so the password never appears
        // on a command line.
        if (!run(QStringLiteral("chpasswd"), {}, (user + QLatin1Char(':') + m_password + QLatin1Char('\n')).toUtf8()))
            return QStringLiteral("chpasswd failed");
        const QString key = m_dir.filePath(QStringLiteral("id"));
        if (!run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                QStringLiteral("-N"), QString(), QStringLiteral("-f"), key}))
            return QStringLiteral("ssh-keygen failed for the user key");
        // Gives PuTTY the same ed25519 key in its .ppk form, at keyFile().
        if (!run(QStringLiteral("puttygen"), {key, QStringLiteral("-O"), QStringLiteral("private"), QStringLiteral("-o"), keyFile()}))
            return QStringLiteral("puttygen could not convert the key");
        const QString sshDir = m_home + QStringLiteral("/.ssh");
        QDir().mkpath(sshDir);
        // QFile::copy will not overwrite an existing file, so the old authorized_keys must go
        // first.
        QFile::remove(sshDir + QStringLiteral("/authorized_keys"));
        QFile::copy(key + QStringLiteral(".pub"), sshDir + QStringLiteral("/authorized_keys"));
        const QString owner = user + QLatin1Char(':') + QString::number(entry->pw_gid);
        // The exit status of chown is not checked.
        run(QStringLiteral("chown"), {QStringLiteral("-R"), owner, sshDir});
        // 0700 for .ssh and 0600 for authorized_keys, as StrictModes expects.
        QFile::setPermissions(sshDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(sshDir + QStringLiteral("/authorized_keys"), QFile::ReadOwner | QFile::WriteOwner);
        return {};
    }

    // PuTTY's cache line for an RSA host key: "rsa2@PORT:HOST 0x<e>,0x<n>".
    QString seedHostKey(const QString& publicKeyFile)
    {
        QFile file(publicKeyFile);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("no host public key");
        // A .pub line reads "ssh-rsa BASE64 comment". The second word, decoded, is a run of 4-byte
        // big-endian lengths, each followed by that many bytes.
        const QByteArray blob = QByteArray::fromBase64(file.readAll().split(' ').value(1));
        qsizetype at = 0;
        auto field = [&]() {
            // Fewer than 4 bytes left gives an empty field, which the check below turns into an
            // error.
            if (at + 4 > blob.size())
                return QByteArray();
            const quint32 length = (quint32(quint8(blob[at])) << 24) | (quint32(quint8(blob[at + 1])) << 16) |
                                   (quint32(quint8(blob[at + 2])) << 8) | quint32(quint8(blob[at + 3]));
            const QByteArray value = blob.mid(at + 4, length);
            // The offset advances even when mid() returned fewer bytes, so any later read past the
            // end also comes back empty.
            at += 4 + length;
            return value;
        };
        auto hex = [](QByteArray mpint) {
            // Drops the sign byte of an SSH mpint, then any leading zero digit. Example: e = 65537
            // arrives as 01 00 01, becomes "010001", then "0x10001".
            while (mpint.size() > 1 && mpint[0] == 0)
                mpint.remove(0, 1);
            QByteArray digits = mpint.toHex();
            while (digits.size() > 1 && digits[0] == '0')
                digits.remove(0, 1);
            return QStringLiteral("0x") + QString::fromLatin1(digits);
        };
        // The first field is the key type, which is read and discarded.
        field(); // "ssh-rsa"
        const QByteArray e = field();
        const QByteArray n = field();
        if (e.isEmpty() || n.isEmpty())
            return QStringLiteral("cannot read the host key");
        // QDir::homePath follows HOME, so this seeds the cache of the test's HOME rather than the
        // test user's home.
        const QString folder = QDir::homePath() + QStringLiteral("/.putty");
        QDir().mkpath(folder);
        QFile cache(folder + QStringLiteral("/sshhostkeys"));
        // Append keeps lines already in the cache, including those for ports of earlier runs.
        if (!cache.open(QIODevice::Append))
            return QStringLiteral("cannot write PuTTY's host key cache");
        cache.write(QStringLiteral("rsa2@%1:127.0.0.1 %2,%3\n").arg(m_port).arg(hex(e), hex(n)).toLatin1());
        return {};
    }

    // Holds the host key, sshd_config and the user's key files, and is removed together with the
    // object.
    QTemporaryDir m_dir;
    QProcess m_sshd;
    // Stays 0 until start() picks a port.
    int m_port = 0;
    QString m_password;
    QString m_home;
};

} // namespace korvane::test
