#pragma once

// The page key of a session file protected by a master password, and the
// derivation that makes it. SQLCipher 3 derives the page key with
// PBKDF2-HMAC-SHA1 over the file's first 16 bytes (its salt); Korvane derives
// the same key itself and opens the file with the raw key, so that the
// library never derives it a second time. The number of rounds is not stored
// in the file: whoever opens it must know it (kMasterKdfIterations for files
// protected here, kLegacyKdfIterations for SQLCipher 3's default).
//
// Everything here is a pure computation and may run on any thread.

#include <QByteArray>

#include <memory>

namespace korvane::catalog {

// One derivation at this strength costs about 0.33 s of one core on the
// machines Korvane is built on (bench/bench_masterKey measures it).
inline constexpr int kMasterKdfIterations = 1'500'000;
// SQLCipher 3's default: files made with its shell or with a passphrase setting.
inline constexpr int kLegacyKdfIterations = 64'000;
inline constexpr int kSaltBytes = 16;
inline constexpr int kPageKeyBytes = 32;

// Bytes overwritten when they go: a password or a key. Move-only, so that the
// one buffer that holds the secret is the one wiped (best effort: Qt may have
// copied a text on its way here).
class SecretBytes {
public:
    SecretBytes() = default;
    // Takes a deep copy of bytes; the caller wipes its own.
    explicit SecretBytes(const QByteArray& bytes);
    ~SecretBytes() { wipe(); }
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    const QByteArray& bytes() const { return m_bytes; }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    void wipe() noexcept;

private:
    QByteArray m_bytes;
};

// Overwrites the bytes of a buffer that held a secret, then empties it.
void wipeBytes(QByteArray& bytes) noexcept;

// The key of one file: the raw page key, the salt it was derived with (the
// file's first 16 bytes) and the rounds. Shared read-only between the store
// and whoever made it; wiped when the last holder lets go.
struct FileKey {
    SecretBytes key;
    QByteArray salt;
    int iterations = 0;

    // "x'<key hex>'", or with the salt appended "x'<key hex><salt hex>'" (the
    // form that makes SQLCipher write that salt into a new file).
    SecretBytes literal(bool withSalt = false) const;
};

// A key already derived (remembered in the system keyring); null when a size is wrong.
std::shared_ptr<const FileKey> makeFileKey(const QByteArray& key, const QByteArray& salt, int iterations);
// The key for password and salt at that strength; null when the derivation fails.
std::shared_ptr<const FileKey> deriveFileKey(const QByteArray& password, const QByteArray& salt, int iterations);
// The rounds of a new master key: kMasterKdfIterations, unless a test has set fewer.
int masterKdfIterations();
// A key for a new file at Korvane's strength (or at iterations), with a fresh random salt.
std::shared_ptr<const FileKey> newFileKey(const QByteArray& password, int iterations = 0);
// Whether password derives to key (same salt and rounds); compared in constant time.
bool passwordMatches(const FileKey& key, const QByteArray& password);

namespace testing {
// Tests that make and open many protected files (the crash test) derive
// with fewer rounds; nothing else ever calls this.
void setMasterKdfIterations(int iterations);
} // namespace testing

} // namespace korvane::catalog
