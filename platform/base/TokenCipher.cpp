/*
 * Encrypts a token into a prefixed Base64 text and turns such a text back into the token. Seal
 * builds nonce, ciphertext and tag in one buffer and encodes it; Open checks the form step by
 * step, cuts the same layout apart and returns the text only after the tag has matched. Both must
 * pass the same slot, which is authenticated but not stored. The key is set once in the
 * constructor, and each call uses its own cipher context.
 */
#include "platform/base/TokenCipher.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "platform/base/Crypto.h"
#include "platform/base/Text.h"

namespace platform {
namespace {

constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The deleter frees the context on every way out, exceptions included.
CipherContext NewContext() {
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw std::runtime_error("cannot create a cipher context");
    return ctx;
}

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* Bytes(std::string& s) {
    return reinterpret_cast<unsigned char*>(s.data());
}

}  // namespace

TokenCipher::TokenCipher(std::string key) : key_(std::move(key)) {
    // OpenSSL reads the key through a bare pointer and cannot see its length, so the size must be
    // settled here.
    if (key_.size() != kKeySize)
        throw std::invalid_argument("a token key has 32 bytes");
}

bool TokenCipher::IsSealed(std::string_view text) {
    return StartsWith(text, kPrefix);
}

std::string TokenCipher::Seal(std::string_view plain, std::string_view slot) const {
    const std::string nonce = RandomBytes(kNonceSize);
    CipherContext ctx = NewContext();
    std::string out = nonce;
    // GCM ciphertext is as long as its plain text: 5 bytes of plain text make 33, with the
    // ciphertext at offset 12 and the tag at 17.
    out.resize(kNonceSize + plain.size() + kTagSize);
    int length = 0;
    // The order matters: the cipher is chosen first, then the nonce length, then key and nonce are
    // set. The update without an output buffer feeds the slot in as associated data and must
    // precede the text. The first failure skips the remaining calls.
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, Bytes(key_), Bytes(nonce)) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &length, Bytes(slot),
                                static_cast<int>(slot.size())) == 1 &&
              EVP_EncryptUpdate(ctx.get(), Bytes(out) + kNonceSize, &length, Bytes(plain),
                                static_cast<int>(plain.size())) == 1;
    int tail = 0;
    // The tag exists only after the final step, so it is fetched last.
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), Bytes(out) + kNonceSize + length, &tail) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                             Bytes(out) + kNonceSize + plain.size()) == 1;
    if (!ok)
        throw std::runtime_error("the token cipher failed");
    return std::string(kPrefix) + Base64Encode(out);
}

std::optional<std::string> TokenCipher::Open(std::string_view stored, std::string_view slot) const {
    if (!IsSealed(stored))
        return std::nullopt;
    const std::string_view encoded = stored.substr(kPrefix.size());
    // Base64Decode skips white space; the stored form has none.
    if (encoded.find_first_of(" \t\r\n") != std::string_view::npos)
        return std::nullopt;
    std::string raw;
    try {
        raw = Base64Decode(encoded);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    // Anything under 28 bytes would make the subtraction below wrap around. Exactly 28 bytes are a
    // sealed empty text.
    if (raw.size() < static_cast<std::size_t>(kNonceSize + kTagSize))
        return std::nullopt;
    const std::size_t cipherSize = raw.size() - kNonceSize - kTagSize;
    std::string plain(cipherSize, '\0');
    std::string tag = raw.substr(kNonceSize + cipherSize);
    CipherContext ctx = NewContext();
    int length = 0;
    int tail = 0;
    const bool ok =
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, Bytes(key_), Bytes(raw)) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, Bytes(slot),
                          static_cast<int>(slot.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), Bytes(plain), &length, Bytes(raw) + kNonceSize,
                          static_cast<int>(cipherSize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, Bytes(tag)) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), Bytes(plain) + length, &tail) == 1;
    // The decrypted bytes are unverified until the final step has compared the tag, so on failure
    // they are dropped and never returned.
    if (!ok)
        return std::nullopt;
    return plain;
}

}  // namespace platform
