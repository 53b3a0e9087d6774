#pragma once

// Small helpers the end-to-end tests share: loopback ports, processes seen
// through /proc, and typing into another program's window.

#include "platform/WindowSystem.h"

#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane::test {

// A TCP port on 127.0.0.1 that nothing listens on at the moment.
inline int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Does something accept connections on 127.0.0.1:port?
inline bool acceptsOn(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<quint16>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Running and not a zombie (signal 0 only asks whether the process exists).
inline bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0 && stat.open(QIODevice::ReadOnly) &&
           !stat.readAll().contains(") Z ");
}

// The processes that show this text on their command line.
inline QStringList commandLinesWith(const QString& secret)
{
    QStringList found;
    const QByteArray needle = secret.toUtf8();
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        QFile cmdline(it.filePath() + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            found << it.fileName();
    }
    return found;
}

// The login shells of a user: bash processes whose parent is sshd. A shell's
// own subshells (prompt commands, start-up scripts) come and go and are not
// counted, so the figure only moves with logins and logouts.
inline int loginShells(const QString& user)
{
    const passwd* account = ::getpwnam(user.toLocal8Bit().constData());
    if (!account)
        return 0;
    const QByteArray uid = QByteArray::number(account->pw_uid);
    auto field = [](const QByteArray& status, const QByteArray& name) {
        for (const QByteArray& line : status.split('\n')) {
            if (line.startsWith(name))
                return line.mid(name.size()).trimmed();
        }
        return QByteArray();
    };
    int count = 0;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        QFile statusFile(it.filePath() + QStringLiteral("/status"));
        if (!statusFile.open(QIODevice::ReadOnly))
            continue;
        const QByteArray status = statusFile.readAll();
        if (field(status, "Name:") != "bash" || !field(status, "Uid:").startsWith(uid + '\t'))
            continue;
        QFile parent(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(field(status, "PPid:"))));
        if (parent.open(QIODevice::ReadOnly) && parent.readAll().startsWith("sshd"))
            ++count;
    }
    return count;
}

// Types text into a window key by key, as the typing input does (the
// characters a shell command of the tests needs).
inline void typeText(platform::WindowHandle window, const QString& text)
{
    platform::WindowSystem& ws = platform::WindowSystem::instance();
    for (const QChar c : text) {
        const char ch = c.toLatin1();
        Qt::Key key = Qt::Key(0);
        Qt::KeyboardModifiers modifiers;
        if (ch >= 'a' && ch <= 'z')
            key = Qt::Key(Qt::Key_A + (ch - 'a'));
        else if (ch >= 'A' && ch <= 'Z')
            key = Qt::Key(Qt::Key_A + (ch - 'A')), modifiers = Qt::ShiftModifier;
        else if (ch >= '0' && ch <= '9')
            key = Qt::Key(Qt::Key_0 + (ch - '0'));
        else if (ch == ' ')
            key = Qt::Key_Space;
        else if (ch == '=')
            key = Qt::Key_Equal;
        else if (ch == '-')
            key = Qt::Key_Minus;
        else if (ch == '_')
            key = Qt::Key_Minus, modifiers = Qt::ShiftModifier;
        else if (ch == '.')
            key = Qt::Key_Period;
        else if (ch == '>')
            key = Qt::Key_Period, modifiers = Qt::ShiftModifier;
        else if (ch == '/')
            key = Qt::Key_Slash;
        else if (ch == '~')
            key = Qt::Key_QuoteLeft, modifiers = Qt::ShiftModifier;
        else if (ch == '$')
            key = Qt::Key_4, modifiers = Qt::ShiftModifier;
        else if (ch == ';')
            key = Qt::Key_Semicolon;
        else if (ch == '\'')
            key = Qt::Key_Apostrophe;
        else if (ch == '"')
            key = Qt::Key_Apostrophe, modifiers = Qt::ShiftModifier;
        else if (ch == '\r')
            key = Qt::Key_Return;
        QVERIFY2(key, qPrintable(QStringLiteral("no key for %1").arg(c)));
        ws.postKeyToWindow(window, key, modifiers);
    }
}

} // namespace korvane::test
