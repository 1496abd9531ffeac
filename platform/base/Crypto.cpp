/*
 * Turns byte strings into digests, text encodings and hashes, and makes random values. The
 * functions keep no state between calls. Raw byte results come back as std::string and may hold
 * zero bytes, so their length must be taken from size(). Random values start at the kernel
 * generator: RandomBytes feeds NewGuidN, which formats through ToHex, and NewGuidD only regroups
 * that text. Failures of a digest, the HMAC, the generator or Base64 parsing are thrown, so no
 * caller gets a partial result.
 */
#include "platform/base/Crypto.h"

// The low-level digest calls are deprecated in OpenSSL 3 but kept by it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/sha.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace platform {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a character to its 6-bit value, the inverse of kBase64: 'a' gives 26 and '0' gives 52. The
// padding sign '=' gives -1 like any foreign character, so it must be stripped first.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// The digests through OpenSSL's own SHA-256/SHA-1/MD5 code (the same
// assembly EVP uses): a digest through EVP sets up OpenSSL's algorithm
// providers on its first call in a process, about 1.3 ms.
template <class Ctx, std::size_t Size>
std::string LowLevelDigest(int (*init)(Ctx*), int (*update)(Ctx*, const void*, std::size_t),
                           int (*final)(unsigned char*, Ctx*), std::string_view bytes) {
    Ctx ctx;
    unsigned char out[Size];
    if (init(&ctx) != 1 || update(&ctx, bytes.data(), bytes.size()) != 1 || final(out, &ctx) != 1) {
        throw std::runtime_error("digest failed");
    }
    // The explicit size keeps zero bytes inside a digest, where a C-string copy would stop early.
    return std::string(reinterpret_cast<const char*>(out), Size);
}

}  // namespace

std::string Md5(std::string_view bytes) {
    return LowLevelDigest<MD5_CTX, MD5_DIGEST_LENGTH>(MD5_Init, MD5_Update, MD5_Final, bytes);
}
std::string Sha1(std::string_view bytes) {
    return LowLevelDigest<SHA_CTX, SHA_DIGEST_LENGTH>(SHA1_Init, SHA1_Update, SHA1_Final, bytes);
}
std::string Sha256(std::string_view bytes) {
    return LowLevelDigest<SHA256_CTX, SHA256_DIGEST_LENGTH>(SHA256_Init, SHA256_Update,
                                                            SHA256_Final, bytes);
}

std::string HmacSha256(std::string_view key, std::string_view bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // A null data pointer with zero length is fine for OpenSSL but not a
    // valid key pointer, so point at a local byte for empty keys.
    static const unsigned char kEmpty = 0;
    const void* keyData = key.empty() ? &kEmpty : static_cast<const void*>(key.data());
    const auto* data =
        bytes.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(bytes.data());
    if (HMAC(EVP_sha256(), keyData, static_cast<int>(key.size()), data, bytes.size(), out, &len) ==
        nullptr) {
        throw std::runtime_error("HMAC failed");
    }
    return std::string(reinterpret_cast<const char*>(out), len);
}

std::string ToHex(std::string_view bytes, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        // Made unsigned first, since a negative char would shift to a negative index. 0xAF gives
        // digits 10 and 15.
        const auto c = static_cast<unsigned char>(ch);
        out += digits[c >> 4];
        out += digits[c & 0x0F];
    }
    return out;
}

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v =
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
            static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes remain, placed at the top of the 24 bits as in a full group, with zeros
        // below. The single byte 77 gives indexes 19 and 16, so "TQ=="; bytes 77 and 97 give
        // "TWE=".
        std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) {
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64Decode(std::string_view text) {
    // White space between the characters is ignored; anything else outside
    // the alphabet, a bad length or misplaced padding is malformed.
    std::string chars;
    chars.reserve(text.size());
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            chars += c;
        }
    }
    if (chars.size() % 4 != 0) {
        throw std::invalid_argument("Base64 text has a bad length");
    }
    std::size_t padding = 0;
    // Counts two at most, so a third '=' stays among the data characters and is refused below.
    // Empty text passes with no padding and decodes to an empty string.
    while (padding < 2 && padding < chars.size() && chars[chars.size() - 1 - padding] == '=') {
        ++padding;
    }
    std::string out;
    out.reserve(chars.size() / 4 * 3);
    std::uint32_t acc = 0;
    const std::size_t dataChars = chars.size() - padding;
    for (std::size_t i = 0; i < dataChars; ++i) {
        const int v = Base64Value(chars[i]);
        if (v < 0) {
            throw std::invalid_argument("Base64 text has an invalid character");
        }
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        if (i % 4 == 3) {
            out += static_cast<char>((acc >> 16) & 0xFF);
            out += static_cast<char>((acc >> 8) & 0xFF);
            out += static_cast<char>(acc & 0xFF);
            acc = 0;
        }
    }
    // Two characters hold 12 bits, one byte and 4 spare bits: "TQ==" leaves acc at 1232, and 1232
    // >> 4 is 77.
    if (padding == 2) {
        out += static_cast<char>((acc >> 4) & 0xFF);
    } else if (padding == 1) {
        // Three characters hold 18 bits, two bytes and 2 spare bits: "TWE=" leaves acc at 79236,
        // which gives 77 and then 97.
        out += static_cast<char>((acc >> 10) & 0xFF);
        out += static_cast<char>((acc >> 2) & 0xFF);
    }
    return out;
}

// The kernel's generator: no set-up in the process (OpenSSL's generator
// costs milliseconds on its first use), safe from any thread.
std::string RandomBytes(std::size_t n) {
    std::string out(n, '\0');
    std::size_t filled = 0;
    while (filled < n) {
        // One call may return fewer bytes than asked for or be interrupted by a signal, so the
        // loop goes on from filled. An n of 0 makes no call.
        const ssize_t got = getrandom(out.data() + filled, n - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "getrandom failed");
        }
        filled += static_cast<std::size_t>(got);
    }
    return out;
}

std::string NewGuidN() {
    std::string bytes = RandomBytes(16);
    // Hex digit 12, counted from 0, becomes 4: a random 0xB7 turns into 0x47.
    bytes[6] =
        static_cast<char>((static_cast<unsigned char>(bytes[6]) & 0x0F) | 0x40);  // version 4
    // Hex digit 16 becomes 8, 9, a or b: 0xF1 turns into 0xB1.
    bytes[8] =
        static_cast<char>((static_cast<unsigned char>(bytes[8]) & 0x3F) | 0x80);  // RFC variant
    return ToHex(bytes);
}

std::string NewGuidD() {
    const std::string n = NewGuidN();
    return n.substr(0, 8) + "-" + n.substr(8, 4) + "-" + n.substr(12, 4) + "-" + n.substr(16, 4) +
           "-" + n.substr(20);
}

namespace {
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
}  // namespace

std::uint64_t Fnv1a64(std::string_view bytes) {
    std::uint64_t h = kFnvOffset;
    for (char c : bytes) {
        // The XOR comes before the multiplication, which wraps modulo 2^64. The cast stops a byte
        // of 0x80 or more from sign-extending into the upper bits of h.
        h ^= static_cast<unsigned char>(c);
        h *= kFnvPrime;
    }
    return h;
}

std::uint64_t Fnv1a64Utf16(std::u16string_view units) {
    std::uint64_t h = kFnvOffset;
    for (char16_t u : units) {
        // Takes one step a unit, so the result generally differs from Fnv1a64 over the bytes of
        // the same text.
        h ^= static_cast<std::uint16_t>(u);
        h *= kFnvPrime;
    }
    return h;
}

}  // namespace platform
