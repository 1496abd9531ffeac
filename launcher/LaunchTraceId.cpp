/*
 * Builds the trace's ids from the current time plus part of a fresh GUID, hashes paths, and keeps
 * one install id in the player preferences.
 */
#include "launcher/LaunchTraceId.h"

#include <cstdio>

#include "launcher/LaunchTraceStorage.h"
#include "platform/base/Crypto.h"
#include "platform/base/Text.h"
#include "platform/engine/Player.h"

namespace Quorvel::Launcher {

namespace {

std::string TimeAndRandom() {
    return std::to_string(LaunchTraceStorage::NowMs()) + "_" + platform::NewGuidN().substr(0, 12);
}

}  // namespace

std::string LaunchTraceId::CreateTraceId() {
    return TimeAndRandom();
}

std::string LaunchTraceId::CreateEventId() {
    return "evt_" + TimeAndRandom();
}

std::string LaunchTraceId::HashPath(std::string_view path) {
    const std::uint64_t hash = platform::Fnv1a64Utf16(platform::Utf8ToUtf16(path));
    // 16 digits and the terminating zero. Short hashes are zero-padded: 0x1f gives
    // 000000000000001f.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string LaunchTraceId::GetInstallId() {
    std::string id = platform::Player::Current().Prefs().GetString(InstallIdKey);
    // An empty stored value counts as missing and is replaced by a new id.
    if (!id.empty()) {
        return id;
    }
    id = "anon_" + platform::NewGuidN();
    LaunchTraceStorage::SaveValue(InstallIdKey, id);
    return id;
}

}  // namespace Quorvel::Launcher
