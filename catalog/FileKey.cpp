/*
 * Builds and checks the per-file page keys held in FileKey. makeFileKey wraps a key that was
 * already derived, deriveFileKey runs PBKDF2-HMAC-SHA1 over a password and a 16-byte salt, and
 * newFileKey draws a random salt before deriving. SecretBytes and wipeBytes carry the key bytes,
 * so temporary copies made along the way (the hex text, the derived buffer) are overwritten with
 * OPENSSL_cleanse before they are released. passwordMatches re-derives with the stored salt and
 * rounds and compares the result in constant time. The round count for new keys is kept in an
 * atomic that tests may lower.
 */
#include "catalog/FileKey.h"

#include "catalog/Pbkdf2.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <atomic>

namespace korvane::catalog {

// Built from constData and size, so the new array gets a buffer of its own instead of sharing the
// caller's implicitly shared one.
SecretBytes::SecretBytes(const QByteArray& bytes) : m_bytes(bytes.constData(), bytes.size()) {}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept : m_bytes(std::move(other.m_bytes))
{
    // The reset leaves the moved-from object empty for certain, so its later wipe has nothing to
    // overwrite.
    other.m_bytes = QByteArray();
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    if (this != &other) {
        // The held secret is overwritten first, because assigning over it would only drop the
        // reference and leave the old bytes in memory.
        wipe();
        m_bytes = std::move(other.m_bytes);
        other.m_bytes = QByteArray();
    }
    return *this;
}

void SecretBytes::wipe() noexcept
{
    wipeBytes(m_bytes);
}

void wipeBytes(QByteArray& bytes) noexcept
{
    // Only a buffer this array owns alone is overwritten: data() would
    // otherwise detach and wipe a fresh copy.
    if (!bytes.isEmpty() && !bytes.isDetached()) {
        bytes = QByteArray();
        return;
    }
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes = QByteArray();
}

SecretBytes FileKey::literal(bool withSalt) const
{
    QByteArray text;
    // The capacity covers the two-character prefix, the closing quote and two hex digits per byte:
    // 3 + 2 * (32 + 16) = 99. No append reallocates, so no unwiped copy of the key hex is left
    // behind in an old buffer.
    text.reserve(3 + 2 * (kPageKeyBytes + kSaltBytes));
    text.append("x'");
    QByteArray hex = key.bytes().toHex();
    text.append(hex);
    // The key's hex form is as secret as the key, so it is wiped as soon as it has been copied
    // into text.
    wipeBytes(hex);
    if (withSalt)
        text.append(salt.toHex());
    text.append('\'');
    SecretBytes result(text);
    // SecretBytes took its own copy, so the local text is wiped before it goes out of scope.
    wipeBytes(text);
    return result;
}

std::shared_ptr<const FileKey> makeFileKey(const QByteArray& key, const QByteArray& salt, int iterations)
{
    // Anything but a 32-byte key, a 16-byte salt and positive rounds gives null rather than a
    // partly filled key.
    if (key.size() != kPageKeyBytes || salt.size() != kSaltBytes || iterations <= 0)
        return nullptr;
    auto result = std::make_shared<FileKey>();
    result->key = SecretBytes(key);
    result->salt = salt;
    result->iterations = iterations;
    return result;
}

std::shared_ptr<const FileKey> deriveFileKey(const QByteArray& password, const QByteArray& salt, int iterations)
{
    if (salt.size() != kSaltBytes)
        return nullptr;
    // The rounds are not checked here: pbkdf2HmacSha1 returns an empty array for non-positive
    // rounds, and the size check below turns that into null.
    QByteArray derived = pbkdf2HmacSha1(password, salt, iterations, kPageKeyBytes);
    if (derived.size() != kPageKeyBytes)
        return nullptr;
    auto key = std::make_shared<FileKey>();
    key->key = SecretBytes(derived);
    wipeBytes(derived);
    key->salt = salt;
    key->iterations = iterations;
    return key;
}

namespace {
// Atomic, so a test's change and reads from other threads do not race.
std::atomic<int> s_masterIterations{kMasterKdfIterations};
} // namespace

int masterKdfIterations()
{
    return s_masterIterations.load();
}

namespace testing {
void setMasterKdfIterations(int iterations)
{
    // A non-positive value restores the default instead of being stored.
    s_masterIterations = iterations > 0 ? iterations : kMasterKdfIterations;
}
} // namespace testing

std::shared_ptr<const FileKey> newFileKey(const QByteArray& password, int iterations)
{
    // Zero (the default argument) or a negative value means the current master strength.
    if (iterations <= 0)
        iterations = masterKdfIterations();
    QByteArray salt(kSaltBytes, '\0');
    // The salt must never read as a plain SQLite header: the store tells the two apart by it.
    do {
        // If the random generator fails, the result is null instead of a key derived over a salt
        // that was never filled.
        if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
            return nullptr;
    } while (salt.startsWith("SQLite format 3"));
    return deriveFileKey(password, salt, iterations);
}

bool passwordMatches(const FileKey& key, const QByteArray& password)
{
    // Null when derivation fails, for example when the stored salt is not 16 bytes.
    const std::shared_ptr<const FileKey> candidate = deriveFileKey(password, key.salt, key.iterations);
    // The size check comes first so CRYPTO_memcmp never reads past the shorter buffer.
    // CRYPTO_memcmp takes the same time whichever byte differs.
    return candidate && candidate->key.bytes().size() == key.key.bytes().size() &&
           CRYPTO_memcmp(candidate->key.bytes().constData(), key.key.bytes().constData(),
                         static_cast<size_t>(key.key.bytes().size())) == 0;
}

} // namespace korvane::catalog
