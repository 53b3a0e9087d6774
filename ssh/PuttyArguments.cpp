#include "ssh/PuttyArguments.h"

#include "catalog/SessionRecord.h"

#include <QCoreApplication>

namespace korvane::ssh {

PuttyCommand makePuttyArguments(const catalog::SessionRecord& record, const QString& sessionFile)
{
    const QString& user = record.user;
    const QString& address = record.address;

    PuttyCommand launch;
    // The host is the one argument PuTTY reads without an option before it; a
    // value that PuTTY would take for an option is refused.
    if (address.isEmpty() || address.startsWith(QLatin1Char('-')) || address.contains(QLatin1Char(' ')) ||
        address.contains(QLatin1Char('\t'))) {
        launch.error = QCoreApplication::translate("ssh", "\"%1\" is not a valid server address.").arg(address);
        return launch;
    }
    if (const QString port = record.invalidPortText(); !port.isEmpty()) {
        launch.error =
            QCoreApplication::translate("ssh", "The port \"%1\" of the session is not a port number.").arg(port);
        return launch;
    }

    launch.arguments << QStringLiteral("-ssh");
    // Each value follows its option as an argument of its own, so no value can
    // become an option, whatever characters it holds.
    if (!user.isEmpty())
        launch.arguments << QStringLiteral("-l") << user;
    if (record.port != 0)
        launch.arguments << QStringLiteral("-P") << QString::number(record.port);
    if (record.usesKeyFile()) {
        launch.arguments << QStringLiteral("-i") << catalog::resolveKeyFile(sessionFile, record.keyFile);
    } else if (const QString& password = record.password; !password.isEmpty()) {
        // Read from a pipe: a password on the command line can be read by
        // every user of the machine.
        launch.arguments << QStringLiteral("-pwfile") << QStringLiteral("/dev/stdin");
        launch.standardInput = password.toUtf8() + '\n';
    }
    launch.arguments << address;
    return launch;
}

} // namespace korvane::ssh
