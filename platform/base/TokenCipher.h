#pragma once
// Sealing of tokens kept at rest: AES-256-GCM with a 32-byte key, a fresh
// 12-byte random nonce per seal and a 16-byte tag. The slot (the storage key
// or the file name the value is kept under) is the associated data, so a
// sealed value opens only in the slot it was sealed for.
//
// Stored form: "QVENC1:" + Base64(nonce | ciphertext | tag).
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class TokenCipher {
public:
    static constexpr std::string_view kPrefix = "QVENC1:";
    static constexpr std::size_t kKeySize = 32;

    // Throws std::invalid_argument unless the key has kKeySize bytes.
    explicit TokenCipher(std::string key);

    // The stored form of `plain` for `slot`; throws std::runtime_error when
    // the cipher fails.
    std::string Seal(std::string_view plain, std::string_view slot) const;
    // The plain text, or nothing for any failure: not sealed, malformed,
    // tampered with, sealed for another slot or with another key.
    std::optional<std::string> Open(std::string_view stored, std::string_view slot) const;
    // Whether the text has the stored form's prefix.
    static bool IsSealed(std::string_view text);

private:
    std::string key_;
};

}  // namespace platform
