/*
 * Turns a resource path without extension into a file under the resources root and reads it. The
 * path text is checked first, then each extension is tried in order, and a file counts only if its
 * resolved location is still below the root. LoadText builds on Find and ReadFile and strips a
 * leading byte-order mark.
 */
#include "platform/engine/EngineResources.h"

#include <system_error>

#include "platform/base/UniqueFd.h"
#include "platform/engine/Player.h"

namespace platform {
namespace {

// Inside `root` once links and "." are resolved.
bool LiesInside(const std::filesystem::path& file, const std::filesystem::path& root) {
    std::error_code ec;
    const auto realFile = std::filesystem::weakly_canonical(file, ec);
    if (ec)
        return false;
    const auto realRoot = std::filesystem::weakly_canonical(root, ec);
    if (ec)
        return false;
    // Compared by path component, not by characters, so "/a/Resources2/x" doesn't pass for the
    // root "/a/Resources".
    auto f = realFile.begin();
    for (auto r = realRoot.begin(); r != realRoot.end(); ++r, ++f) {
        if (f == realFile.end() || *f != *r)
            return false;
    }
    // Nothing left over means the file is the root itself, which doesn't count as inside.
    return f != realFile.end();
}

}  // namespace

bool EngineResources::IsValidPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        const auto slash = path.find('/', start);
        // Without a further slash the length is larger than what remains, and substr stops at the
        // end. "a//b" and "a/" both yield an empty segment and are refused.
        const auto segment = path.substr(start, slash - start);
        if (segment.empty() || segment == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

std::filesystem::path EngineResources::Root() {
    return Player::Current().AssetsFolder() / "Resources";
}

std::optional<std::filesystem::path> EngineResources::Find(
    std::string_view path, std::initializer_list<const char*> extensions) {
    // The Player is checked before Root(), which needs a current one.
    if (!IsValidPath(path) || !Player::HasCurrent())
        return std::nullopt;
    const auto root = Root();
    const auto base = root / std::filesystem::path(path);
    for (const char* ext : extensions) {
        auto candidate = base;
        // Appends to the name as it is, so "v1.2" becomes "v1.2.csv" and keeps its own dot.
        candidate += ext;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) && LiesInside(candidate, root))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> EngineResources::Find(std::string_view path) {
    return Find(path, {".csv", ".txt", ".json", ".bytes"});
}

std::optional<std::string> EngineResources::ReadFile(const std::filesystem::path& file) {
    return ReadWholeFile(file);
}

std::optional<std::string> EngineResources::LoadText(std::string_view path) {
    auto file = Find(path);
    if (!file)
        return std::nullopt;
    auto text = ReadFile(*file);
    // A UTF-8 byte-order mark is not part of the text.
    if (text && text->rfind("\xEF\xBB\xBF", 0) == 0)
        text->erase(0, 3);
    return text;
}

}  // namespace platform
