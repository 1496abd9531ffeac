#pragma once
// Engine resources, addressed by a path without extension under the
// resources root "<Player assets folder>/Resources", as the engine loads
// them: "ZSDK/Localization/account_ui_i18n" finds
// "<assets>/Resources/ZSDK/Localization/account_ui_i18n.csv" (or .txt,
// .json, .bytes, tried in that order); pictures are ".png" files.
//
// A resource path is relative and '/'-separated: no leading '/', no empty
// segment, no "..", no '\\' and no NUL; the file found must lie inside the
// resources root (a link out of it is refused). Names built from data
// ("ZeltoCustomRes/" + a name) go through the same check. Main thread.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class EngineResources {
public:
    // The text of the resource; nullopt when there is none, when no Player
    // runs, or when the path is not a valid resource path.
    static std::optional<std::string> LoadText(std::string_view path);
    // The file that LoadText reads for `path`, if any.
    static std::optional<std::filesystem::path> Find(std::string_view path);
    // The first file "<root>/<path><extension>" that exists, for the given
    // extensions in order.
    static std::optional<std::filesystem::path> Find(std::string_view path,
                                                     std::initializer_list<const char*> extensions);
    // The bytes of a file found by Find (a UTF-8 byte-order mark kept).
    static std::optional<std::string> ReadFile(const std::filesystem::path& file);

    static bool IsValidPath(std::string_view path);
    // "<Player assets folder>/Resources"; throws std::logic_error without a Player.
    static std::filesystem::path Root();
};

}  // namespace platform
