#include "platform/base/Json.h"

#include <string>

namespace platform {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Offset of the first container opened beyond `limit`, or npos.
std::size_t TooDeepAt(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '{':
            case '[':
                if (++depth > limit)
                    return i;
                break;
            case '}':
            case ']':
                if (depth > 0)
                    --depth;
                break;
            default:
                break;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::string_view StripUtf8Bom(std::string_view text) {
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        text.remove_prefix(kUtf8Bom.size());
    return text;
}

bool JsonNestsDeeperThan(std::string_view text, std::size_t limit) {
    return TooDeepAt(text, limit) != std::string_view::npos;
}

template <class J>
J ParseJson(std::string_view text) {
    text = StripUtf8Bom(text);
    const std::size_t at = TooDeepAt(text, kMaxJsonDepth);
    if (at != std::string_view::npos) {
        throw J::parse_error::create(101, at + 1,
                                     "syntax error while parsing value - nesting deeper than " +
                                         std::to_string(kMaxJsonDepth) + " levels",
                                     nullptr);
    }
    return J::parse(text);
}

template <class J>
std::optional<J> TryParseJson(std::string_view text) {
    text = StripUtf8Bom(text);
    if (JsonNestsDeeperThan(text, kMaxJsonDepth))
        return std::nullopt;
    J value = J::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

template Json ParseJson<Json>(std::string_view);
template OrderedJson ParseJson<OrderedJson>(std::string_view);
template std::optional<Json> TryParseJson<Json>(std::string_view);
template std::optional<OrderedJson> TryParseJson<OrderedJson>(std::string_view);

}  // namespace platform
