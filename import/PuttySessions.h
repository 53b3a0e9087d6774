#pragma once

// Reads PuTTY's saved sessions: the Unix sessions folder (one file per
// session, named after the session with its bytes outside [A-Za-z0-9+-.@_]
// written as %XX, lines "Key=Value") or a Windows registry export (.reg,
// "Windows Registry Editor Version 5.00" in UTF-16LE or "REGEDIT4" in ANSI)
// of HKEY_CURRENT_USER\Software\SimonTatham\PuTTY\Sessions. SSH sessions are
// imported with their host, port, user and key file; "Default Settings" and
// sessions of other protocols are listed as skipped. A registry export that
// cannot be parsed sets the result's error (file and line) and nothing else.

#include "import/ImportedSession.h"

namespace korvane::import {

// path: a sessions folder or a .reg file.
ImportResult readPuttySessions(const QString& path);

// Where PuTTY on Unix keeps its sessions: $PUTTYDIR/sessions; else
// ~/.putty/sessions when ~/.putty exists; else the XDG folder
// ($XDG_CONFIG_HOME/putty, default ~/.config/putty) when it exists; else
// ~/.putty/sessions, as PuTTY chooses.
QString defaultPuttySessionsFolder();

// A session name from its escaped form (file name or registry key name):
// %XX becomes the byte XX, and the bytes are read as UTF-8 (as the
// system's ANSI code page, taken as Latin-1, when they are not UTF-8).
QString decodePuttySessionName(const QString& escaped);

} // namespace korvane::import
