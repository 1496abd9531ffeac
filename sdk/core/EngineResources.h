#pragma once
// Engine text resources, addressed by path without extension under the
// player's "<assets folder>/Resources" folder, as the engine loads them:
// "ZSDK/Localization/account_ui_i18n" finds
// "<assets>/Resources/ZSDK/Localization/account_ui_i18n.csv" (or .txt,
// .json, .bytes, tried in that order).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvel::Sdk::Core {

class EngineResources {
public:
    // The text of the resource; nullopt when there is none, when no Player
    // runs, or when the path is absolute or climbs out with "..".
    static std::optional<std::string> LoadText(std::string_view path);
    // The file that LoadText reads for `path`, if any.
    static std::optional<std::filesystem::path> Find(std::string_view path);
};

}  // namespace Quorvel::Sdk::Core
