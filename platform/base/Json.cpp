/*
 * Checks the nesting of a JSON text with a linear scan before the nlohmann parser sees it, and
 * writes single strings as JSON without building a document where it can. Both parse functions
 * strip the byte order mark, run the same depth scan and then parse; they differ only in how they
 * report a failure. The string writer handles ASCII itself and hands other text to the library.
 */
#include "platform/base/Json.h"
#include "platform/base/JsonText.h"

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
                // Skips the escaped character, so the quote in "a\"[" does not end the string and
                // the bracket is not counted.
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
                // Objects and arrays share one counter. With limit 2, "[{[" returns 2, the offset
                // of the third opening.
                if (++depth > limit)
                    return i;
                break;
            case '}':
            case ']':
                // A stray closing bracket must not wrap the unsigned depth; the parser rejects
                // such text later.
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
    // substr clamps its length, so a text shorter than the mark is simply unequal.
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        text.remove_prefix(kUtf8Bom.size());
    return text;
}

bool JsonNestsDeeperThan(std::string_view text, std::size_t limit) {
    return TooDeepAt(text, limit) != std::string_view::npos;
}

void AppendJsonString(std::string& out, std::string_view text, JsonInvalidUtf8 invalid) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            // One byte outside ASCII sends the whole text through the library. Nothing has been
            // appended yet, so `out` is unchanged if the strict dump throws.
            out += OrderedJson(std::string(text))
                       .dump(-1, ' ', false,
                             invalid == JsonInvalidUtf8::Replace
                                 ? OrderedJson::error_handler_t::replace
                                 : OrderedJson::error_handler_t::strict);
            return;
        }
    }
    out += '"';
    std::size_t plain = 0;  // start of the run that needs no escape
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) {
            continue;
        }
        // Flushes the plain run before the escape. For a"b this appends a, then the escaped quote,
        // and the final append after the loop adds b.
        out.append(text, plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default: {
                static constexpr char kHex[] = "0123456789abcdef";
                out += "\\u00";
                out += kHex[(c >> 4) & 0xf];
                out += kHex[c & 0xf];
            }
        }
    }
    out.append(text, plain, text.size() - plain);
    out += '"';
}

template <class J>
J ParseJson(std::string_view text) {
    text = StripUtf8Bom(text);
    const std::size_t at = TooDeepAt(text, kMaxJsonDepth);
    if (at != std::string_view::npos) {
        // Reported as the library's own parse error, so callers need one handler for both kinds of
        // malformed text. The position counts from 1, after any byte order mark.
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
    // No callback and no exceptions: malformed text yields a discarded value. The text "null" is
    // valid and returns a null value, not nullopt.
    J value = J::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// The template bodies are visible only here, so another JSON type needs its own instantiation
// lines.
template Json ParseJson<Json>(std::string_view);
template OrderedJson ParseJson<OrderedJson>(std::string_view);
template std::optional<Json> TryParseJson<Json>(std::string_view);
template std::optional<OrderedJson> TryParseJson<OrderedJson>(std::string_view);

}  // namespace platform
