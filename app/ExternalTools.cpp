#include "app/ExternalTools.h"

#include "catalog/SessionRecord.h"
#include "dialogs/DialogHost.h"
#include "dialogs/MessageBoxes.h"
#include "sessions/ProgramLauncher.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace korvane {

namespace {

const QString kFileZilla = QStringLiteral("FileZilla");
const QString kWinSCP = QStringLiteral("WinSCP");

QString winScpPath()
{
    const QString beside = sessions::findProgram(QStringLiteral("WinsCP"), QStringLiteral("WinSCP"));
    return beside.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("winscp")) : beside;
}

QString terminalPath()
{
    for (const char* name : {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal",
                             "lxterminal", "xterm"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// The user name and password are percent-encoded: a ":", "@" or "/" in them
// must never move the host the credentials go to.
QString userInfo(const QString& user, const QString& password, bool withPassword)
{
    const QString encodedUser = QString::fromLatin1(QUrl::toPercentEncoding(user));
    if (!withPassword || password.isEmpty())
        return encodedUser.isEmpty() ? QString() : encodedUser + QLatin1Char('@');
    return encodedUser + QLatin1Char(':') + QString::fromLatin1(QUrl::toPercentEncoding(password)) + QLatin1Char('@');
}

// "host:port" for a URL, or the empty text (error set) when the record's values
// would not stay the host and the port of the URL.
QString hostPort(const catalog::SessionRecord& record, QString* error)
{
    const QString& host = record.address;
    if (host.isEmpty()) {
        *error = ExternalTools::tr("The session has no server address.");
        return {};
    }
    auto onlyOf = [](const QString& text, const auto& allowed) {
        return std::all_of(text.cbegin(), text.cend(), allowed);
    };
    QString authority;
    if (host.contains(QLatin1Char(':'))) {
        // An IPv6 address goes in brackets.
        const QString bare =
            host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')) ? host.mid(1, host.size() - 2) : host;
        if (!onlyOf(bare, [](QChar c) { return c.isDigit() || QStringLiteral("abcdefABCDEF:.").contains(c); })) {
            *error = ExternalTools::tr("The server address \"%1\" cannot be used in an SFTP address.").arg(host);
            return {};
        }
        authority = QLatin1Char('[') + bare + QLatin1Char(']');
    } else {
        if (!onlyOf(host, [](QChar c) {
                return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_');
            })) {
            *error = ExternalTools::tr("The server address \"%1\" cannot be used in an SFTP address.").arg(host);
            return {};
        }
        authority = host;
    }
    if (const QString port = record.invalidPortText(); !port.isEmpty()) {
        *error = ExternalTools::tr("The port \"%1\" of the session is not a port number.").arg(port);
        return {};
    }
    if (record.port == 0)
        return authority;
    return authority + QLatin1Char(':') + QString::number(record.port);
}

// Starts a tool. False, with error saying why in plain words, when it is not
// there or does not start.
bool startTool(const QString& name, const QString& program, const QStringList& arguments, const QString& howToGet,
               QString* error, const QString& workingDirectory = QString())
{
    if (program.isEmpty()) {
        *error = ExternalTools::tr("%1 was not found.\n%2").arg(name, howToGet);
        return false;
    }
    qint64 pid = 0;
    QString reason;
    if (!sessions::startProgram({program, arguments, {}, workingDirectory}, &pid, &reason)) {
        *error = ExternalTools::tr("Cannot start %1 (%2):\n%3").arg(name, program, reason);
        return false;
    }
    return true;
}

// A command-line tool: how to use it, and a terminal to use it in when there is
// one. False, with error set, when the terminal the user asked for does not start.
bool offerTerminal(QWidget* owner, const QString& text, const QString& folder, QString* error)
{
    const QString terminal = terminalPath();
    if (terminal.isEmpty()) {
        showCenteredMessage(owner, QMessageBox::Information, text);
        return true;
    }
    if (showCenteredMessage(owner, QMessageBox::Question,
                            text +
                                ExternalTools::tr("\n\nOpen a terminal in %1?").arg(QDir::toNativeSeparators(folder)),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return true;
    return startTool(ExternalTools::tr("the terminal"), terminal, {}, QString(), error, folder);
}

// False, with error set, when the record cannot be passed to the client safely
// or the client is not there or does not start.
bool startSftp(const catalog::SessionRecord& record, const QString& sessionFile, const QString& client, QString* error)
{
    const SftpStart start = makeSftpStart(record, sessionFile, client);
    if (!start.error.isEmpty()) {
        *error = start.error;
        return false;
    }
    return startTool(start.client, start.program, start.arguments,
                     start.client == kWinSCP
                         ? ExternalTools::tr("Put it in the folder \"WinsCP\" beside Korvane, or on the search path.")
                         : ExternalTools::tr("Install the package \"filezilla\"."),
                     error);
}

} // namespace

QString fileZillaPath()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("filezilla"));
    if (!onPath.isEmpty())
        return onPath;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/FileZilla/filezilla");
}

SftpStart makeSftpStart(const catalog::SessionRecord& record, const QString& sessionFile, const QString& client)
{
    const QString& user = record.user;
    const bool keyFile = record.usesKeyFile();

    SftpStart start;
    const bool winScp = client == kWinSCP || (client != kFileZilla && keyFile);
    start.client = winScp ? kWinSCP : kFileZilla;
    start.program = winScp ? winScpPath() : fileZillaPath();
    const QString server = hostPort(record, &start.error);
    if (!start.error.isEmpty())
        return start;
    if (winScp && keyFile) {
        start.arguments = {QStringLiteral("scp://") + userInfo(user, QString(), false) + server,
                           QStringLiteral("/privatekey=") + catalog::resolveKeyFile(sessionFile, record.keyFile)};
    } else {
        // For a key session FileZilla gets the key file's name where the password goes.
        start.arguments = {QStringLiteral("sftp://") +
                           userInfo(user, keyFile ? record.keyFile : record.password, true) + server};
    }
    return start;
}

ExternalTools::ExternalTools(DialogHost& host, QObject* parent) : QObject(parent), m_host(host) {}

void ExternalTools::addActions(QMenu* menu)
{
    // Each action returns false with the reason when it fails; the error report shows it.
    auto add = [this, menu](const char* name, const QString& caption, auto action) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, [this, action] {
            QString error;
            if (!action(&error))
                m_host.reportError(error);
        });
    };
    add("puttyAction", QStringLiteral("PuTTY"), [](QString* error) {
        return startTool(QStringLiteral("PuTTY"),
                         sessions::findProgram(QStringLiteral("putty"), QStringLiteral("putty")), {},
                         tr("Install the package \"putty\", or put it in the folder \"putty\" beside Korvane."), error);
    });
    add("puttygenAction", tr("PuTTY Key Generator"), [this](QString* error) {
        const QString puttygen = sessions::findProgram(QStringLiteral("putty"), QStringLiteral("puttygen"));
        if (puttygen.isEmpty())
            return startTool(tr("The PuTTY key generator (puttygen)"), QString(), {},
                             tr("Install the package \"putty-tools\", or put it in the folder \"putty\" "
                                "beside Korvane."),
                             error);
        // puttygen has no window on Linux: it is used in a terminal.
        const QString sessionFile = m_host.sessionFile();
        QString folder = sessionFile.isEmpty() ? QString() : catalog::keyFolder(sessionFile);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = sessionFile.isEmpty() ? QDir::homePath() : QFileInfo(sessionFile).absolutePath();
        return offerTerminal(m_host.hostWindow(),
                             tr("The PuTTY key generator (%1) runs in a terminal on Linux, for example:\n\n"
                                "    puttygen -t ed25519 -o mykey.ppk\n\n"
                                "Key files named without a folder are looked for in the folder \"key\" "
                                "beside the session file.")
                                 .arg(QDir::toNativeSeparators(puttygen)),
                             folder, error);
    });
    add("fileZillaAction", tr("FileZilla FTP Client"),
        [](QString* error) { return startTool(kFileZilla, fileZillaPath(), {}, QString(), error); });
    add("winScpAction", tr("WinSCP Client"), [](QString* error) {
        return startTool(kWinSCP, winScpPath(), {},
                         tr("Put it in the folder \"WinsCP\" beside Korvane, or on the search path."), error);
    });
    add("remoteDesktopAction", tr("RDP(Remote Desktop)"), [this](QString* error) {
        const QString remmina = QStandardPaths::findExecutable(QStringLiteral("remmina"));
        if (!remmina.isEmpty())
            return startTool(QStringLiteral("Remmina"), remmina, {}, QString(), error);
        const QString freerdp = QStandardPaths::findExecutable(QStringLiteral("xfreerdp"));
        if (freerdp.isEmpty())
            return startTool(tr("A Remote Desktop client (remmina or xfreerdp)"), QString(), {},
                             tr("Install the package \"remmina\" or \"freerdp2-x11\"."), error);
        // xfreerdp shows a window only once it is connected to a server.
        return offerTerminal(m_host.hostWindow(),
                             tr("The Remote Desktop client (%1) has no window of its own until it connects. "
                                "Open Remote Desktop sessions from the session list, or connect from a "
                                "terminal:\n\n    xfreerdp /v:server /u:user")
                                 .arg(QDir::toNativeSeparators(freerdp)),
                             QDir::homePath(), error);
    });
}

void ExternalTools::openSftpClient(const catalog::SessionRecord& record, const QString& client)
{
    QString error;
    if (!startSftp(record, m_host.sessionFile(), client, &error))
        m_host.reportError(error);
}

} // namespace korvane
