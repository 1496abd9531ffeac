#pragma once
// The engine's command-line arguments for the game: the KEY=VALUE pairs the
// host was started with (the player's "--game-arg KEY=VALUE"), in order. The
// host sets them once at start-up; the game logic reads them. Any thread.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class LaunchArgumentList {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    LaunchArgumentList() = default;
    explicit LaunchArgumentList(Pairs pairs) : pairs_(std::move(pairs)) {}

    // The value of the last pair with this key (exact case).
    std::optional<std::string> Get(std::string_view key) const;
    std::string GetOr(std::string_view key, std::string_view fallback) const;
    bool Has(std::string_view key) const { return Get(key).has_value(); }
    const Pairs& All() const { return pairs_; }

private:
    Pairs pairs_;
};

// A copy of the arguments as set last (none until set).
LaunchArgumentList LaunchArguments();
void SetLaunchArguments(LaunchArgumentList arguments);

}  // namespace platform
