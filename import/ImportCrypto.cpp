#include "import/ImportCrypto.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <memory>

namespace korvane::import {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// One pass through an initialised context; false when the final block does not check.
bool runCipher(EVP_CIPHER_CTX* context, const QByteArray& input, QByteArray* output)
{
    QByteArray out(input.size() + EVP_MAX_BLOCK_LENGTH, Qt::Uninitialized);
    int written = 0;
    if (EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written, bytes(input),
                          int(input.size())) != 1)
        return false;
    int last = 0;
    if (EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + written, &last) != 1)
        return false;
    out.truncate(written + last);
    *output = out;
    return true;
}

} // namespace

bool decryptDes3Cbc(const QByteArray& key, const QByteArray& iv, const QByteArray& cipherText, QByteArray* plainText)
{
    if (key.size() != 24 || iv.size() != 8 || cipherText.isEmpty() || cipherText.size() % 8 != 0)
        return false;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_des_ede3_cbc(), nullptr, bytes(key), bytes(iv)) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    return runCipher(context.get(), cipherText, plainText);
}

bool decryptAesCbc(const QByteArray& key, const QByteArray& iv, const QByteArray& cipherText, QByteArray* plainText)
{
    if ((key.size() != 16 && key.size() != 32) || iv.size() != 16 || cipherText.isEmpty() ||
        cipherText.size() % 16 != 0)
        return false;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
    if (!context || EVP_DecryptInit_ex(context.get(), cipher, nullptr, bytes(key), bytes(iv)) != 1)
        return false;
    return runCipher(context.get(), cipherText, plainText);
}

bool decryptAesGcm(const QByteArray& key, const QByteArray& nonce, const QByteArray& associatedData,
                   const QByteArray& cipherTextAndTag, QByteArray* plainText)
{
    constexpr int kTagSize = 16;
    if (key.size() != 32 || nonce.isEmpty() || cipherTextAndTag.size() < kTagSize)
        return false;
    const QByteArray cipherText = cipherTextAndTag.left(cipherTextAndTag.size() - kTagSize);
    QByteArray tag = cipherTextAndTag.right(kTagSize);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        return false;
    int ignored = 0;
    if (!associatedData.isEmpty() &&
        EVP_DecryptUpdate(context.get(), nullptr, &ignored, bytes(associatedData), int(associatedData.size())) != 1)
        return false;
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1)
        return false;
    return runCipher(context.get(), cipherText, plainText);
}

QByteArray pbkdf2Sha1(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    QByteArray out(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytes(salt), int(salt.size()), iterations,
                          EVP_sha1(), length, reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}

QByteArray md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

} // namespace korvane::import
