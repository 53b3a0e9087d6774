#pragma once

// The ciphers other tools keep their passwords under, through OpenSSL's EVP
// interface. Every function returns false when the data does not decrypt
// (wrong key, bad padding, a failed authentication tag); nothing throws.

#include <QByteArray>

namespace korvane::import {

// 3DES (EDE3) in CBC mode without padding: the caller strips what the source pads with.
bool decryptDes3Cbc(const QByteArray& key, const QByteArray& iv, const QByteArray& cipherText, QByteArray* plainText);

// AES in CBC mode with PKCS#7 padding: AES-128 for a key of 16 bytes, AES-256 for one of 32.
bool decryptAesCbc(const QByteArray& key, const QByteArray& iv, const QByteArray& cipherText, QByteArray* plainText);

// AES-256 in GCM mode with a 16-byte tag at the end of cipherText.
bool decryptAesGcm(const QByteArray& key, const QByteArray& nonce, const QByteArray& associatedData,
                   const QByteArray& cipherTextAndTag, QByteArray* plainText);

// PBKDF2 with HMAC-SHA1.
QByteArray pbkdf2Sha1(const QByteArray& password, const QByteArray& salt, int iterations, int length);

QByteArray md5(const QByteArray& data);

} // namespace korvane::import
