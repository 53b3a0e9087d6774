#pragma once

// Reads mRemoteNG's connection file (confCons.xml). Containers become
// folders nested as in the file; SSH1/SSH2 and RDP connections are imported,
// other protocols listed as skipped. An attribute whose Inherit<Attribute>
// is "true" takes the value of the parent container. Passwords are
// decrypted: files of ConfVersion 2.6 and later hold base64(salt 16 | nonce
// 16 | cipher text | tag 16) under AES-256-GCM with a key derived by
// PBKDF2-HMAC-SHA1 (KdfIterations, default 1000) and the salt as associated
// data, and with FullFileEncryption the root's text is the encrypted inner
// XML; older files hold base64(IV 16 | cipher text) under AES-CBC with the
// MD5 of the password as the key (so AES-128).
//
// The file's password is mRemoteNG's default unless the file was protected
// with one of its own: when "Protected" does not decrypt with the password
// given (empty: the default), the result has passwordRequired set and
// nothing else. Malformed XML sets the result's error (file and line).

#include "import/ImportedSession.h"

namespace korvane::import {

ImportResult readMRemoteNgConnections(const QString& path, const QString& password = QString());

} // namespace korvane::import
