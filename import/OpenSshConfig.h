#pragma once

// Reads an OpenSSH client configuration (~/.ssh/config) the way ssh(1) does
// for each literal name on a Host line: the first value of a keyword wins,
// blocks apply in the order of the file (so later "Host *" blocks give
// defaults), Include brings in other files (glob patterns; relative names
// under ~/.ssh) in place, and "%h %p %r %u %d ~" are expanded. Match blocks
// and hosts given only by patterns are listed as skipped; ProxyJump and
// ProxyCommand go into the session's note. Nothing is run and nothing is
// looked up.

#include "import/ImportedSession.h"

namespace korvane::import {

struct OpenSshEnvironment {
    QString home;      // the user's home folder
    QString localUser; // the local user name (ssh's default remote user)
    // The folder relative Include names are taken from (~/.ssh by default).
    QString sshFolder() const { return home + QStringLiteral("/.ssh"); }
    static OpenSshEnvironment current();
};

ImportResult readOpenSshConfig(const QString& path, const OpenSshEnvironment& environment);

} // namespace korvane::import
