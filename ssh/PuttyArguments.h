#pragma once

// What Korvane passes to PuTTY for a session record: the argument list (never
// one command string, never through a shell) and the text PuTTY reads from its
// standard input (the password, which must not be visible in the process list).

#include "catalog/SessionRecord.h"

#include <QString>
#include <QStringList>

namespace korvane::ssh {

struct PuttyCommand {
    QStringList arguments;
    QByteArray standardInput;  // empty: PuTTY's input is /dev/null
    QString error;             // not empty: the record cannot be opened safely
};

// sessionFile: the current session file (the key folder lives beside it).
PuttyCommand makePuttyArguments(const catalog::SessionRecord& record, const QString& sessionFile);

} // namespace korvane::ssh
