#pragma once

// Reads Remmina's connection profiles (*.remmina: a key file with a
// [remmina] group). SSH and RDP profiles are imported; other protocols are
// listed as skipped. "group" (nested with "/") gives the folders, "server"
// is host, host:port or [IPv6 address]:port. Passwords are decrypted with
// the "secret" of remmina.pref (base64 of 32 bytes: a 3DES key of 24 bytes
// and an IV of 8; the password is base64 of the 3DES-CBC cipher text,
// zero-padded). A password kept in the user's keyring (saved as "."), or one
// that cannot be decrypted for want of a readable pref, is left out and a
// notice says so. A profile that is not a key file sets the result's error
// (file and line) and nothing else.

#include "import/ImportedSession.h"

namespace korvane::import {

ImportResult readRemminaProfiles(const QStringList& files, const QString& prefPath);

// $XDG_DATA_HOME/remmina (default ~/.local/share/remmina).
QString defaultRemminaFolder();
// $XDG_CONFIG_HOME/remmina/remmina.pref (default ~/.config/remmina/remmina.pref).
QString defaultRemminaPref();

} // namespace korvane::import
