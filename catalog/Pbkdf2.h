#pragma once

// PBKDF2 with HMAC-SHA1 (RFC 8018), the derivation SQLCipher 3 uses for the
// page key. OpenSSL's general routine spends most of its time copying digest
// contexts between rounds; this one keeps the two keyed digest states and
// copies plain structs, a few times faster for the same result.

#include <QByteArray>

namespace korvane::catalog {

// length bytes derived from password and salt; empty when iterations or length is not positive.
QByteArray pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, int iterations, int length);

} // namespace korvane::catalog
