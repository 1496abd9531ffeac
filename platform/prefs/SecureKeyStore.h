#pragma once
// The platform's secure key store: a 32-byte key per alias, made once and
// kept for the install. Stores say why they give no key; they write no log
// line themselves (the caller does, once).
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

struct SecureKey {
    std::optional<std::string> key;  // 32 bytes; nothing on failure
    std::string error;               // why there is no key (no key material in it)
};

class SecureKeyStore {
public:
    static constexpr std::size_t kKeySize = 32;

    virtual ~SecureKeyStore() = default;
    // The key of `alias` (letters, digits, '.', '_' and '-'), made on first
    // use from cryptographically random bytes.
    virtual SecureKey GetOrCreateKey(const std::string& alias) = 0;
};

// Linux: one key file per alias in `folder` (made 0700), created once with
// O_CREAT|O_EXCL, mode 0600. An existing file is used only when it is a
// regular file of 32 bytes owned by the user with no group or other
// permissions; otherwise there is no key. Any thread (one lock).
class FileSecureKeyStore final : public SecureKeyStore {
public:
    explicit FileSecureKeyStore(std::filesystem::path folder);
    SecureKey GetOrCreateKey(const std::string& alias) override;
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::mutex mutex_;  // one creation at a time (any thread)
};

// Keys that live as long as the object (tests). Any thread (one lock).
class MemorySecureKeyStore final : public SecureKeyStore {
public:
    SecureKey GetOrCreateKey(const std::string& alias) override;

private:
    std::mutex mutex_;  // guards keys_ (any thread)
    std::map<std::string, std::string> keys_;
};

}  // namespace platform
