/*
 * Turns a resource path without extension into a file below the player's Resources folder and
 * reads it whole. LoadText goes through Find, which vets the path before touching the disk and
 * then probes the known extensions.
 */
#include "sdk/core/EngineResources.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/engine/Player.h"

namespace Quorvel::Sdk::Core {
namespace {

constexpr const char* kExtensions[] = {".csv", ".txt", ".json", ".bytes"};

bool IsSafeRelative(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    for (const auto& part : std::filesystem::path(path)) {
        // Whole components are compared, so "a/../b" is refused while "a..b" passes.
        if (part == "..")
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> EngineResources::Find(std::string_view path) {
    if (!IsSafeRelative(path) || !platform::Player::HasCurrent())
        return std::nullopt;
    const auto base =
        platform::Player::Current().AssetsFolder() / "Resources" / std::filesystem::path(path);
    for (const char* ext : kExtensions) {
        // The extension is appended, not substituted, so "ui.v2" is probed as "ui.v2.csv".
        auto candidate = base;
        candidate += ext;
        std::error_code ec;
        // With the error code overload, a file system error counts as no match instead of
        // throwing.
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> EngineResources::LoadText(std::string_view path) {
    auto file = Find(path);
    if (!file)
        return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A UTF-8 byte-order mark is not part of the text.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    return text;
}

}  // namespace Quorvel::Sdk::Core
