/*
 * Replaces secret values in JSON documents, free text and URL queries with a mask, choosing them
 * by the name they stand under. All three routes end in the same name test, IsSecretMember. JSON
 * is walked as a tree, and strings inside it are either parsed as nested JSON or passed to the
 * free-text scanner. JSON text that can't be parsed goes to that scanner too. The tree walk and
 * the copy made before it use explicit stacks, so deep values don't use up the call stack.
 */
#include "platform/base/SecretMasking.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <vector>

#include "platform/base/Text.h"

namespace platform {
namespace {

// Brings a name to the spelling of the lists below, so "X-Signature" is compared as "x_signature".
// List entries must therefore be lower case with underscores, or they can't match.
std::string Normalize(std::string_view name) {
    std::string n = ToLowerAscii(name);
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

// These match only as whole names: "session" is secret, "session_count" is not. Words too common
// to search for inside other names belong here.
constexpr std::array<std::string_view, 36> kSecretNames = {"authorization",
                                                           "authorization_code",
                                                           "authorizationcode",
                                                           "chk_code",
                                                           "sms_code",
                                                           "verify_code",
                                                           "verification_code",
                                                           "bind_account_code",
                                                           "wx_code",
                                                           "auth_code",
                                                           "authcode",
                                                           "otp",
                                                           "kid",
                                                           "guest_id",
                                                           "guestid",
                                                           "id_number",
                                                           "id_no",
                                                           "id_card",
                                                           "id_card_no",
                                                           "idcard",
                                                           "identity_card",
                                                           "identity_number",
                                                           "identity_no",
                                                           "jwt",
                                                           "ticket",
                                                           "session",
                                                           "signature",
                                                           "accesskeyid",
                                                           "rawdata",
                                                           "receipt",
                                                           "wechat_params",
                                                           "extend_wechat",
                                                           "prepare_id",
                                                           "pay_method",
                                                           "alipay_method",
                                                           "x_signature"};
// These match anywhere in a name, so "access_token" and "token_type" are both secret. Keep the
// array size equal to the list: a spare entry would be empty, and an empty part is found in every
// name.
constexpr std::array<std::string_view, 7> kSecretParts = {"password", "passwd", "pwd",    "token",
                                                          "secret",   "cookie", "mac_key"};

// A cheap test that spares ordinary strings a parse. Scalars such as "12" don't count, as they
// have no members to mask.
bool StartsJsonContainer(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && (text[first] == '{' || text[first] == '[');
}

// Masks a JSON value in place. An explicit stack instead of recursion; a
// string that holds a JSON object or array is parsed (depth-limited), masked
// in the same loop and written back compact once its members are done.
template <class J>
void MaskInPlace(J& root) {
    struct Step {
        J* value;
        J* writeBackTo;  // set: `value` is the masked JSON of that string
    };
    std::deque<J> inner;  // stable addresses while the loop runs
    std::vector<Step> stack{{&root, nullptr}};
    while (!stack.empty()) {
        // Taken by value, because the pushes below may move the vector's storage.
        const Step step = stack.back();
        stack.pop_back();
        // By now the nested value is fully masked. The string is rewritten even if nothing in it
        // was secret, so { "a": 1 } comes back as {"a":1}; with Json, whose objects are sorted,
        // its members also come out in key order.
        if (step.writeBackTo) {
            *step.writeBackTo = step.value->dump(-1, ' ', false, J::error_handler_t::replace);
            continue;
        }
        J& value = *step.value;
        if (value.is_object()) {
            // A person's name goes with the identity number it stands beside.
            bool identity = false;
            for (auto it = value.begin(); it != value.end() && !identity; ++it)
                identity = EqualsIgnoreCaseAscii(it.key(), "id_number");
            for (auto it = value.begin(); it != value.end(); ++it) {
                // A secret member is replaced whole, whatever its type, and its children are never
                // pushed. Assigning to members adds and removes none, so the pointers already on
                // the stack stay valid.
                if (SecretMasking::IsSecretMember(it.key(), it->is_string()) ||
                    (identity && EqualsIgnoreCaseAscii(it.key(), "name"))) {
                    *it = SecretMasking::kMask;
                } else {
                    stack.push_back({&*it, nullptr});
                }
            }
        } else if (value.is_array()) {
            for (auto& element : value) stack.push_back({&element, nullptr});
        } else if (value.is_string()) {
            const std::string& text = value.template get_ref<const std::string&>();
            const std::string_view body = StripUtf8Bom(text);
            if (StartsJsonContainer(body)) {
                // The nested text is parsed with the usual depth limit. If that fails, the string
                // is treated as free text below.
                if (auto parsed = TryParseJson<J>(body)) {
                    inner.push_back(std::move(*parsed));
                    // Written back after every step pushed for its members.
                    stack.push_back({&inner.back(), &value});
                    stack.push_back({&inner.back(), nullptr});
                    // `value` must keep its old text until the write-back step, so the free-text
                    // pass is skipped.
                    continue;
                }
            }
            std::string masked = SecretMasking::MaskText(text);
            // `text` refers to the string inside `value`, so the result is built separately and
            // assigned only when it differs.
            if (masked != text)
                value = std::move(masked);
        }
    }
}

// A copy of a JSON value made without recursion (the copy constructor
// recurses once per level).
template <class J>
J CopyOf(const J& source) {
    J root;
    std::vector<std::pair<const J*, J*>> stack{{&source, &root}};
    while (!stack.empty()) {
        const auto [from, to] = stack.back();
        stack.pop_back();
        if (from->is_object()) {
            *to = J::object();
            // Creates every key before any pointer is taken: in ordered_json the members lie in a
            // vector, and a later insertion could move them. Inserting in source order also lets
            // the loop below pair both objects by position.
            for (auto it = from->begin(); it != from->end(); ++it) (*to)[it.key()] = nullptr;
            // Members are in place now: their addresses stay while they fill.
            auto target = to->begin();
            for (auto it = from->begin(); it != from->end(); ++it, ++target)
                stack.push_back({&*it, &*target});
        } else if (from->is_array()) {
            *to = J::array();
            // Sized once for the same reason: growing the array later would invalidate the targets
            // on the stack.
            to->template get_ref<typename J::array_t&>().resize(from->size());
            auto target = to->begin();
            for (auto it = from->begin(); it != from->end(); ++it, ++target)
                stack.push_back({&*it, &*target});
        } else {
            *to = *from;
        }
    }
    return root;
}

// Works on a copy, so the caller's value stays as it was.
template <class J>
J Masked(const J& value) {
    J copy = CopyOf(value);
    MaskInPlace(copy);
    return copy;
}

// Dots and dashes belong to a name, so "user.token" is read as one name and is secret through its
// "token" part. The cast matters because isalnum is undefined for negative char values.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::size_t SkipBlanks(std::string_view text, std::size_t i) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    return i;
}

// A JSON number, true, false or null: an unquoted value that is no text.
bool IsJsonLiteral(std::string_view v) {
    // Decides whether an unquoted value counts as text, which matters for a member called "code":
    // 404 and -1.5e3 are literals, 12ab is not, because the scan must use up the whole value.
    if (v == "true" || v == "false" || v == "null")
        return true;
    std::size_t i = 0;
    if (i < v.size() && v[i] == '-')
        ++i;
    const std::size_t digits = i;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i;
    // At least one digit is required, so a lone "-" or an empty value is no number.
    if (i == digits)
        return false;
    if (i < v.size() && v[i] == '.') {
        ++i;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i;
    }
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-'))
            ++i;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i;
    }
    return i == v.size();
}

// End (one past the closing quote) of a value quoted by `quote` (`"`, `'`
// or the escaped `\"`) that starts at `open`; the text's end when unclosed.
std::size_t QuotedEnd(std::string_view text, std::size_t open, std::string_view quote) {
    // Starts behind the opening quote, which would otherwise be found as the closing one.
    std::size_t i = open + quote.size();
    while (i < text.size()) {
        if (text.substr(i, quote.size()) == quote)
            return i + quote.size();
        // A backslash escapes the next character, except the one that opens
        // the escaped quote itself.
        if (text[i] == '\\' && quote.size() == 1) {
            // May step past the end when the text stops after a backslash; the loop then ends and
            // the text's length is returned.
            i += 2;
        } else {
            ++i;
        }
    }
    return text.size();
}

// Decodes a query name for comparison only, so "sms%5Fcode" is recognised as "sms_code". A percent
// sign without two hex digits is kept as it is; checking them first also keeps stoi from throwing.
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

bool SecretMasking::IsSecretMember(std::string_view name, bool valueIsText) {
    // "code" is secret only as text: "code": "8341" is masked, while a numeric "code": 0 stays
    // readable.
    return IsSecretName(name) || (valueIsText && Normalize(name) == "code");
}

OrderedJson SecretMasking::MaskJson(const OrderedJson& value) {
    return Masked(value);
}

Json SecretMasking::MaskJson(const Json& value) {
    return Masked(value);
}

// Handles a whole JSON text. When it parses, the result is compact JSON with its members in their
// original order, so spacing is not kept; otherwise the text scanner runs on it and leaves the
// layout alone.
std::string SecretMasking::MaskJsonText(std::string_view text) {
    text = StripUtf8Bom(text);
    auto parsed = TryParseJson<OrderedJson>(text);
    if (!parsed)
        return MaskText(text);
    MaskInPlace(*parsed);
    return parsed->dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// Scans for name, separator, value in any text. When a candidate fails, `continue` leaves `i` just
// behind the name, so what follows is searched as well: in "url: /p?token=abc" the name "url" is
// not secret, but "token" is still found. Text is copied only up to each masked value, so
// everything else stays byte for byte.
std::string SecretMasking::MaskText(std::string_view text) {
    std::string out;
    std::size_t copied = 0;  // text[copied, i) is still to be copied
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsNameChar(text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && IsNameChar(text[i])) ++i;
        const std::string_view name = text.substr(start, i - start);

        // A name in quotes: "name", 'name' or, inside a JSON string seen
        // raw, \"name\".
        std::size_t j = i;
        bool quotedName = false;
        if (start > 0 && (text[start - 1] == '"' || text[start - 1] == '\'')) {
            // The closing quote must match the opening one. In the escaped form the character
            // before the name is also a plain quote, but a backslash comes before the closing one.
            if (j < text.size() && text[j] == text[start - 1]) {
                j += 1;
                quotedName = true;
            } else if (text[start - 1] == '"' && text.substr(j, 2) == "\\\"") {
                j += 2;
                quotedName = true;
            }
        }
        j = SkipBlanks(text, j);
        // No separator means this was an ordinary word; the scan goes on behind it.
        if (j >= text.size() || (text[j] != ':' && text[j] != '='))
            continue;
        const char separator = text[j];
        const std::size_t valueStart = SkipBlanks(text, j + 1);
        if (valueStart >= text.size())
            continue;

        std::size_t valueEnd = valueStart;
        bool isText = true;
        std::string replacement;
        const std::string_view rest = text.substr(valueStart);
        if (rest.front() == '{' || rest.front() == '[') {
            continue;  // its members are scanned on their own
        } else if (rest.substr(0, 2) == "\\\"") {
            // The escaped form is tested before the plain quotes, since its first character is a
            // backslash and it would otherwise be read as an unquoted value.
            valueEnd = QuotedEnd(text, valueStart, "\\\"");
            replacement = "\\\"***\\\"";
        } else if (rest.front() == '"' || rest.front() == '\'') {
            const std::string_view quote = rest.substr(0, 1);
            // An unclosed quote makes the value run to the end of the text, so all of the rest is
            // masked with it.
            valueEnd = QuotedEnd(text, valueStart, quote);
            replacement = std::string(quote) + kMask + std::string(quote);
        } else {
            // After '=' a blank ends the value, after ':' it does not. "token=abc user=5" loses
            // only abc, while "Authorization: Bearer abc" is masked up to the end of the line or
            // the next stop character.
            const std::string_view stops = separator == '=' ? std::string_view("&,;\"'<>}] \t\r\n")
                                                            : std::string_view("&,;\"'<}]\r\n");
            while (valueEnd < text.size() && stops.find(text[valueEnd]) == std::string_view::npos)
                ++valueEnd;
            while (valueEnd > valueStart && IsBlank(text[valueEnd - 1])) --valueEnd;
            // An empty value, as in "token=&a=1", has nothing to hide.
            if (valueEnd == valueStart)
                continue;
            // Only a value after ':' can be a number or literal; in "code=1234" the digits count
            // as text, so they are masked.
            isText =
                separator == '=' || !IsJsonLiteral(text.substr(valueStart, valueEnd - valueStart));
            // After a quoted name the mask gets quotes as well, so "otp": 123456 becomes "otp":
            // "***" and still reads as a JSON member.
            replacement = quotedName ? std::string("\"***\"") : std::string(kMask);
        }
        if (!IsSecretMember(name, isText))
            continue;
        // For "token=abc&user=5" the value spans 6 to 9: "token=" is copied, the mask follows, and
        // the scan resumes at "&user=5".
        out.append(text.substr(copied, valueStart - copied));
        out += replacement;
        i = copied = valueEnd;
    }
    // A masked value ends behind a name and a separator, so 0 can only mean that nothing was
    // replaced.
    if (copied == 0)
        return std::string(text);
    out.append(text.substr(copied));
    return out;
}

// Masks values in the query alone; the path and the part from '#' on are copied as they stand.
// Names are decoded for the test but written in their original spelling.
std::string SecretMasking::MaskUrlQuery(std::string_view url) {
    const std::size_t question = url.find('?');
    if (question == std::string_view::npos)
        return std::string(url);
    const std::size_t hash = url.find('#', question);
    const std::size_t queryEnd = hash == std::string_view::npos ? url.size() : hash;
    std::string out(url.substr(0, question + 1));
    std::size_t start = question + 1;
    // `start` may equal `queryEnd`: that is the empty pair after a trailing '&' or a bare '?'. The
    // last pair sets `start` to queryEnd + 1, which ends the loop.
    while (start <= queryEnd) {
        std::size_t amp = url.find('&', start);
        // An '&' behind the '#' belongs to the fragment and must not extend the last pair.
        if (amp == std::string_view::npos || amp > queryEnd)
            amp = queryEnd;
        const std::string_view pair = url.substr(start, amp - start);
        // The first '=' splits the pair, so further ones, such as base64 padding, are part of the
        // value and are masked with it.
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos &&
            IsSecretMember(PercentDecode(pair.substr(0, eq)), true)) {
            out.append(pair.substr(0, eq + 1));
            out += kMask;
        } else {
            out.append(pair);
        }
        // Only a separator that was really there is written back, so "?code=12&a=1#x" keeps its
        // single '&' and gains none before the fragment.
        if (amp < queryEnd)
            out += '&';
        start = amp + 1;
    }
    out.append(url.substr(queryEnd));
    return out;
}

}  // namespace platform
