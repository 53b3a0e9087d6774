#pragma once

// The system keyring: the key of a session file with a master password,
// remembered on the user's request in the desktop's Secret Service (GNOME
// Keyring, KWallet) through QtKeychain, so that the file opens without the
// password. What is stored is the file's derived key and its rounds, never
// the password; QtKeychain's plain-text fallback is never used. Without a
// D-Bus session (a console, CI) there is no keyring: nothing is asked and
// nothing stored, and Korvane asks for the password as always.
//
// Every call waits for its answer (a few seconds at most) with the event loop
// running. Errors are not the user's to act on: a keyring that does not
// answer is a keyring that is not there.

#include "catalog/FileKey.h"

#include <QString>

#include <memory>

namespace korvane::keyring {

// Whether a Secret Service may be asked at all: a D-Bus session bus is named in the environment.
bool isAvailable();

// The key remembered for the file; null when none is, or no keyring answers.
// The key's salt is the file's as it is now: whether the key still opens the
// file is the caller's to check.
std::shared_ptr<const catalog::FileKey> rememberedKey(const QString& file);
// Remembers the key for the file; false when no keyring took it, or none
// answered in time (one waiting for its unlock prompt may still take it later).
bool remember(const QString& file, const catalog::FileKey& key);
// Forgets the key of the file, if one is remembered.
void forget(const QString& file);

} // namespace korvane::keyring
