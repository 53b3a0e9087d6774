/*
 * Keeps one process-wide table from protocol to opening function: registerOpener fills it, and
 * openSession looks up the record's protocol and calls the function found.
 */
#include "sessions/SessionOpeners.h"

#include "sessions/SessionHost.h"

#include <QCoreApplication>
#include <QHash>

namespace korvane::sessions {

namespace {

QHash<catalog::Protocol, OpenFunction>& openers()
{
    static QHash<catalog::Protocol, OpenFunction> registered;
    return registered;
}

} // namespace

void registerOpener(catalog::Protocol protocol, OpenFunction open)
{
    // insert replaces an earlier function for the same protocol.
    openers().insert(protocol, std::move(open));
}

HostedSessionWindow* openSession(SessionHost& host, const catalog::SessionRecord& record, const QString& folderName)
{
    const OpenFunction open = openers().value(record.protocol);
    // An unregistered protocol gives an empty function from value(), which is reported instead of
    // called.
    if (!open) {
        host.reportError(QCoreApplication::translate("sessions", "Korvane cannot open %1 sessions.")
                             .arg(catalog::protocolDisplayName(record.protocol)));
        return nullptr;
    }
    return open(host, record, folderName);
}

} // namespace korvane::sessions
