#pragma once
// An RGBA colour, each channel 0..1.
#include <optional>
#include <string_view>

namespace platform::ui {

struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    bool operator==(const Color&) const = default;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// "#RRGGBB" or "#RRGGBBAA" (hex digits of either case); nullopt otherwise.
std::optional<Color> ParseHtmlColor(std::string_view text);

}  // namespace platform::ui
