/*
 * Replaces the values of secret members in JSON and URL queries with a mask and keeps the rest
 * readable. The same name tests serve parsed JSON, text that does not parse and query strings.
 * Parsed values are rebuilt recursively, including JSON held inside strings, while text that fails
 * to parse goes through a character scan instead. No state is kept between calls, and the inputs
 * stay unchanged.
 */
#include "sdk/core/SecretMasking.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/base/Text.h"

namespace Quorvel::Sdk::Core {
namespace {

// Gives names one spelling before they are compared: "Verify-Code" becomes "verify_code". An entry
// of the lists below must be lower case with underscores, or it can never match.
std::string Normalize(std::string_view name) {
    std::string n = platform::ToLowerAscii(name);
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

// Compared as whole names, because as fragments they would hit unrelated ones: "id_no" sits inside
// "grid_north".
constexpr std::array<std::string_view, 15> kSecretNames = {"authorization",
                                                           "chk_code",
                                                           "sms_code",
                                                           "verify_code",
                                                           "verification_code",
                                                           "bind_account_code",
                                                           "wx_code",
                                                           "auth_code",
                                                           "authcode",
                                                           "id_number",
                                                           "id_no",
                                                           "id_card",
                                                           "idcard",
                                                           "identity_number",
                                                           "identity_no"};
// Searched for anywhere in a name, so "token" also catches "X-Access-Token". The array size must
// equal the number of entries: a spare slot would be an empty text, which is found in every name
// and would make them all secret.
constexpr std::array<std::string_view, 7> kSecretParts = {"password", "passwd", "pwd",    "token",
                                                          "secret",   "cookie", "mac_key"};

template <class J>
J MaskValue(const J& value);

// A JSON text inside a string: masked when it parses as an object or array.
template <class J>
J MaskString(const J& value) {
    const auto& text = value.template get_ref<const std::string&>();
    // Only text that opens with a brace or bracket is parsed, so a plain "123" comes back
    // untouched instead of being read as a number.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || (text[first] != '{' && text[first] != '['))
        return value;
    J inner = J::parse(text, nullptr, false);
    if (inner.is_discarded())
        return value;
    // The inner text comes back in compact form. Invalid UTF-8 is replaced, since a strict dump
    // would throw on it.
    return J(MaskValue(inner).dump(-1, ' ', false, J::error_handler_t::replace));
}

template <class J>
J MaskValue(const J& value) {
    if (value.is_object()) {
        J out = J::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            // A secret member loses its whole value, even an object or array; any other value is
            // searched deeper.
            out[it.key()] = SecretMasking::IsSecretMember(it.key(), it->is_string())
                                ? J(SecretMasking::kMask)
                                : MaskValue(*it);
        }
        return out;
    }
    if (value.is_array()) {
        J out = J::array();
        for (const auto& element : value) out.push_back(MaskValue(element));
        return out;
    }
    if (value.is_string())
        return MaskString(value);
    return value;
}

// End of the JSON string literal starting at `open` (the quote), or npos.
std::size_t StringEnd(std::string_view text, std::size_t open) {
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        // An escape also covers the character after it, so the middle quote of "a\"b" does not end
        // the literal.
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i;
        }
    }
    return std::string_view::npos;
}

std::size_t SkipSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

// Member by member for text that does not parse: "name": value pairs whose
// name is secret get the mask; everything else stays as written.
std::string MaskLexically(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            out += text[i++];
            continue;
        }
        const std::size_t end = StringEnd(text, i);
        if (end == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        const std::string_view name = text.substr(i + 1, end - i - 1);
        out.append(text.substr(i, end - i + 1));
        i = end + 1;
        // A string with no colon behind it is a value or an array element. It is already copied,
        // so the loop just goes on after it.
        const std::size_t colon = SkipSpace(text, i);
        if (colon >= text.size() || text[colon] != ':')
            continue;
        const std::size_t value = SkipSpace(text, colon + 1);
        if (value >= text.size())
            continue;
        const bool isText = text[value] == '"';
        if (text[value] == '{' || text[value] == '[' ||
            !SecretMasking::IsSecretMember(name, isText))
            continue;
        std::size_t valueEnd = value;
        // A text value cut off before its closing quote is masked to the end of the text:
        // {"pwd":"ab becomes {"pwd":"***".
        if (isText) {
            const std::size_t close = StringEnd(text, value);
            valueEnd = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            // A bare value ends before a comma, closing bracket or space, which stays in the
            // output: "pwd":12} becomes "pwd":"***"}.
            while (valueEnd < text.size() && text[valueEnd] != ',' && text[valueEnd] != '}' &&
                   text[valueEnd] != ']' &&
                   !std::isspace(static_cast<unsigned char>(text[valueEnd]))) {
                ++valueEnd;
            }
        }
        out.append(text.substr(i, value - i));
        out += "\"***\"";
        i = valueEnd;
    }
    return out;
}

// Serves the comparison of names: "%70wd" gives "pwd", and an incomplete "%7" stays as written.
// The hex digit tests keep std::stoi from throwing.
std::string PercentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else if (s[i] == '+') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

bool SecretMasking::IsSecretName(std::string_view name) {
    const std::string n = Normalize(name);
    if (std::find(kSecretNames.begin(), kSecretNames.end(), n) != kSecretNames.end())
        return true;
    return std::any_of(kSecretParts.begin(), kSecretParts.end(),
                       [&](std::string_view part) { return n.find(part) != std::string::npos; });
}

// "code" is secret only as text: "code": "8841" is masked, while a numeric "code": 200 stays
// readable in the log.
bool SecretMasking::IsSecretMember(std::string_view name, bool valueIsText) {
    return IsSecretName(name) || (valueIsText && Normalize(name) == "code");
}

platform::OrderedJson SecretMasking::MaskJson(const platform::OrderedJson& value) {
    return MaskValue(value);
}

platform::Json SecretMasking::MaskJson(const platform::Json& value) {
    return MaskValue(value);
}

std::string SecretMasking::MaskJsonText(std::string_view text) {
    // The ordered type keeps the members in their written order. Spacing is not kept, as the
    // result is dumped in compact form.
    auto parsed = platform::OrderedJson::parse(text, nullptr, false);
    if (parsed.is_discarded())
        return MaskLexically(text);
    return MaskValue(parsed).dump(-1, ' ', false, platform::OrderedJson::error_handler_t::replace);
}

std::string SecretMasking::MaskUrlQuery(std::string_view url) {
    const std::size_t question = url.find('?');
    if (question == std::string_view::npos)
        return std::string(url);
    const std::size_t hash = url.find('#', question);
    const std::size_t queryEnd = hash == std::string_view::npos ? url.size() : hash;
    std::string out(url.substr(0, question + 1));
    std::size_t start = question + 1;
    // For "/p?a=1&pwd=x#f" the pairs are "a=1" and "pwd=x". The second ends at queryEnd, which
    // moves start past it and ends the loop; the fragment is appended afterwards.
    while (start <= queryEnd) {
        std::size_t amp = url.find('&', start);
        if (amp == std::string_view::npos || amp > queryEnd)
            amp = queryEnd;
        const std::string_view pair = url.substr(start, amp - start);
        const std::size_t eq = pair.find('=');
        // The name is decoded for the test but copied as written. Query values count as text, so
        // "code" is masked here too.
        if (eq != std::string_view::npos &&
            IsSecretMember(PercentDecode(pair.substr(0, eq)), true)) {
            out.append(pair.substr(0, eq + 1));
            out += kMask;
        } else {
            out.append(pair);
        }
        if (amp < queryEnd)
            out += '&';
        start = amp + 1;
    }
    out.append(url.substr(queryEnd));
    return out;
}

}  // namespace Quorvel::Sdk::Core
