/*
 * Gives each distinct text a 32-bit code and finds the text again from it. Two tables, one per
 * direction, sit behind one mutex and are filled together by StringToHash; the lookups only read
 * them, and nothing is erased.
 */
#include "perf/PerfAnalyzerKey.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/base/Crypto.h"

namespace Quorvel::Perf {
namespace {

std::int32_t DefaultHash(std::string_view str) {
    const std::uint64_t h = platform::Fnv1a64(str);
    // Folds the high half into the low half, so all 64 bits count: 0x0000000100000003 becomes 1 ^
    // 3 = 2.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(h ^ (h >> 32)));
}

struct Tables {
    std::mutex mutex;  // guards the fields below; any thread
    std::unordered_map<std::string, std::int32_t> stringToHashCodeData;
    std::unordered_map<std::int32_t, std::string> hashCodeToStringData;
    PerfAnalyzerKey::HashFunction hash = &DefaultHash;
};

Tables& TheTables() {
    static Tables tables;
    return tables;
}

}  // namespace

std::int32_t PerfAnalyzerKey::StringToHash(std::string_view str) {
    auto& t = TheTables();
    std::lock_guard lock(t.mutex);
    std::string key(str);
    if (auto it = t.stringToHashCodeData.find(key); it != t.stringToHashCodeData.end())
        return it->second;
    // Unsigned, so probing past the largest value wraps to 0 instead of overflowing. If a new text
    // hashes to 7 and 7 is taken, it gets 8.
    std::uint32_t code = static_cast<std::uint32_t>(t.hash(str));
    while (t.hashCodeToStringData.count(static_cast<std::int32_t>(code))) ++code;
    const auto signedCode = static_cast<std::int32_t>(code);
    // The key is copied here and moved on the next line; swapping the two would store a moved-from
    // text.
    t.hashCodeToStringData.emplace(signedCode, key);
    t.stringToHashCodeData.emplace(std::move(key), signedCode);
    return signedCode;
}

std::string PerfAnalyzerKey::GetStringForHash(std::int32_t hashCode) {
    std::string text;
    AssignStringForHash(hashCode, text);
    return text;
}

void PerfAnalyzerKey::AssignStringForHash(std::int32_t hashCode, std::string& out) {
    auto& t = TheTables();
    std::lock_guard lock(t.mutex);
    auto it = t.hashCodeToStringData.find(hashCode);
    if (it == t.hashCodeToStringData.end())
        out.clear();
    else
        out.assign(it->second);
}

void PerfAnalyzerKey::SetHashFunctionForTest(HashFunction hash) {
    auto& t = TheTables();
    std::lock_guard lock(t.mutex);
    // Codes already handed out stay as they are, since known texts are found before the hash is
    // called.
    t.hash = hash ? hash : &DefaultHash;
}

}  // namespace Quorvel::Perf
