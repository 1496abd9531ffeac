#pragma once
// Digests, HMAC and random bytes (OpenSSL), hex and Base64, GUIDs, FNV-1a.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Raw digests of the bytes.
std::string Md5(std::string_view bytes);
std::string Sha1(std::string_view bytes);
std::string Sha256(std::string_view bytes);
std::string HmacSha256(std::string_view key, std::string_view bytes);

// Hex text of bytes, two digits a byte.
std::string ToHex(std::string_view bytes, bool upper = false);

std::string Base64Encode(std::string_view bytes);
// Throws std::invalid_argument on malformed input.
std::string Base64Decode(std::string_view text);

// A new random GUID as 32 lower-case hex digits ("N" form).
std::string NewGuidN();
// The same GUID form hyphenated, 36 characters ("D" form:
// xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).
std::string NewGuidD();
// Cryptographically random bytes.
std::string RandomBytes(std::size_t n);

// 64-bit FNV-1a over bytes.
std::uint64_t Fnv1a64(std::string_view bytes);
// 64-bit FNV-1a over UTF-16 code units (each whole unit XORed in).
std::uint64_t Fnv1a64Utf16(std::u16string_view units);

}  // namespace platform
