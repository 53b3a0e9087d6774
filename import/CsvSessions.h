#pragma once

// Session lists as comma-separated text, in two shapes told apart by the
// first line:
//
// - Korvane's own, the columns Name,Folder,Protocol,Hostname,Port,Username,
//   Password,AuthType,KeyFile,Description in any order (found by name, any
//   case): UTF-8 with or without a byte-order mark, quoting as RFC 4180 has it
//   (quoted separators, line breaks and doubled quotes), CRLF or LF. Folder is
//   a "/"-separated path of nested folders; a "/" or "\" inside one folder's
//   name is written "\/" or "\\". Protocol is "ssh" or "rdp"; AuthType is
//   "password" (or empty) or "key", which takes KeyFile; Description becomes
//   the session's note.
// - mRemoteNG's CSV export: ";"-separated, whose columns differ between its
//   versions and are found by name (Name, Hostname, Protocol, Port, Username,
//   Password, Domain, Description; the folder as a "\"-separated Folder path,
//   or as Id/Parent/NodeType rows of its containers). SSH1 and SSH2 become SSH
//   sessions, RDP Remote Desktop ones; a Domain goes before an RDP user as
//   "DOMAIN\user".
//
// A file that cannot be read as a whole - not UTF-8, a quote left open, text
// after a closing quote, a row with another number of fields than the first
// line, no Hostname or Protocol column - gives an error naming the file and
// the line, and no session: a shifted column would put a password where a
// host belongs. A sound row the catalogue cannot hold (another protocol, no
// host, a port out of range, an unknown AuthType) is skipped with its reason.

#include "import/ImportedSession.h"

namespace korvane::import {

ImportResult readCsvSessions(const QString& path);

// Writes the sessions in Korvane's columns (a first line naming them, CRLF
// line ends, UTF-8 without a byte-order mark); passwords only withPasswords.
// The file is made owner-only (0600) as it is created, beside its final name,
// and renamed over it once it is complete. False with *error naming the file
// and the reason; nothing is left behind then.
bool writeCsvSessions(const QString& path, const QList<ImportedSession>& sessions, bool withPasswords,
                      QString* error);

} // namespace korvane::import
