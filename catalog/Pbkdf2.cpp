// The low-level digest calls are deprecated in OpenSSL 3 but remain its
// fastest way to hash many tiny messages with a saved state.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "catalog/Pbkdf2.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>

namespace korvane::catalog {

// Each 20-byte block i is the XOR of U1..Uc, where U1 is the HMAC of the salt followed by i as
// four big-endian bytes, and each later U is the HMAC of the one before. Blocks are concatenated
// and cut to length. Non-positive rounds or length give an empty array.
QByteArray pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    if (iterations <= 0 || length <= 0)
        return {};
    constexpr int kBlock = SHA_CBLOCK;         // 64
    constexpr int kDigest = SHA_DIGEST_LENGTH; // 20

    // HMAC key: the password, hashed first when longer than a block.
    unsigned char key[kBlock] = {};
    // A password longer than the 64-byte block is first hashed to 20 bytes; shorter ones are
    // zero-padded by the zeroed array.
    if (password.size() > kBlock)
        SHA1(reinterpret_cast<const unsigned char*>(password.constData()), static_cast<size_t>(password.size()), key);
    else
        std::memcpy(key, password.constData(), static_cast<size_t>(password.size()));
    unsigned char pad[kBlock];
    SHA_CTX inner;
    SHA_CTX outer;
    for (int i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x36;
    // Both contexts are primed once with the padded key, so each HMAC call hashes only its message
    // and skips two block compressions per round.
    SHA1_Init(&inner);
    SHA1_Update(&inner, pad, kBlock);
    for (int i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x5c;
    SHA1_Init(&outer);
    SHA1_Update(&outer, pad, kBlock);

    // message and out may be the same buffer, as in the rounds below, because the message is fully
    // consumed before the first SHA1_Final writes out.
    auto hmac = [&](const unsigned char* message, size_t size, unsigned char* out) {
        SHA_CTX context = inner;
        SHA1_Update(&context, message, size);
        SHA1_Final(out, &context);
        context = outer;
        SHA1_Update(&context, out, kDigest);
        SHA1_Final(out, &context);
        OPENSSL_cleanse(&context, sizeof context);
    };

    QByteArray result(length, Qt::Uninitialized);
    QByteArray first = salt;
    first.append(4, '\0');
    // For a 32-byte key, block 1 fills bytes 0–19, and block 2 fills bytes 20–31 with take =
    // min(20, 12) = 12.
    for (int block = 1, done = 0; done < length; ++block) {
        // The counter sits right after the salt and is rewritten in place for each block.
        auto* counter = reinterpret_cast<unsigned char*>(first.data()) + salt.size();
        counter[0] = static_cast<unsigned char>(block >> 24);
        counter[1] = static_cast<unsigned char>(block >> 16);
        counter[2] = static_cast<unsigned char>(block >> 8);
        counter[3] = static_cast<unsigned char>(block);
        unsigned char u[kDigest];
        unsigned char t[kDigest];
        hmac(reinterpret_cast<const unsigned char*>(first.constData()), static_cast<size_t>(first.size()), u);
        std::memcpy(t, u, kDigest);
        for (int round = 1; round < iterations; ++round) {
            hmac(u, kDigest, u);
            for (int i = 0; i < kDigest; ++i)
                t[i] ^= u[i];
        }
        const int take = std::min(kDigest, length - done);
        std::memcpy(result.data() + done, t, static_cast<size_t>(take));
        done += take;
        OPENSSL_cleanse(u, sizeof u);
        OPENSSL_cleanse(t, sizeof t);
    }
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    // first holds the salt and the counter; it is wiped along with the key material.
    OPENSSL_cleanse(first.data(), static_cast<size_t>(first.size()));
    return result;
}

} // namespace korvane::catalog
