/*
 * Checks event names and JSON properties, logging a warning for most problems found, and converts
 * between JSON text and ordered objects. The checks recurse through nested objects and lists and
 * combine the outcomes into one bool. Parsing takes two passes: a SAX collector flattens the text
 * into tokens, then ReadObject and ReadArray rebuild the tree by calling each other with a shared
 * position. The tokens of the last successful parse stay in a file-level variable, which ties
 * Parse to one thread.
 */
#include "analytics/ZeltoReportVerifyUtils.h"

#include <cstddef>
#include <vector>

#include "platform/base/Format.h"
#include "platform/engine/Player.h"

namespace Quorvel::Analytics {

using platform::OrderedJson;

namespace {

// Without a current Player the line is dropped, but the checks return the same result.
void Warn(const std::string& line) {
    if (platform::Player::HasCurrent())
        platform::Player::Current().Log().Warning(line);
}

}  // namespace

bool ZeltoReportVerifyUtils::VerifyEventName(const std::string* eventName) {
    if (!eventName || eventName->empty()) {
        Warn("[ ZeltoDB ] eventName null or empty please check!");
        return false;
    }
    return true;
}

bool ZeltoReportVerifyUtils::VerifyDictionaryValue(const OrderedJson* customProperties) {
    // A null pointer and a JSON null both count as "no properties" and pass. Any other non-object
    // fails without a warning.
    if (!customProperties || customProperties->is_null())
        return true;
    if (!customProperties->is_object())
        return false;
    bool ok = true;
    for (auto it = customProperties->begin(); it != customProperties->end(); ++it) {
        if (it.key().empty()) {
            Warn("[ ZeltoDB ] key is null,please check !");
            ok = false;
        }
        // The check stands left of && so that it runs even after an earlier failure; the other way
        // round, only the first bad entry would be logged.
        ok = VerifySingleValue(it.key(), it.value()) && ok;
    }
    return ok;
}

bool ZeltoReportVerifyUtils::VerifySingleValue(const std::string& key, const OrderedJson& curValue) {
    bool ok = true;
    if (!VerifySupportTypes(curValue)) {
        // Reached by a JSON null, among others, which is shown as empty text rather than the word
        // null.
        Warn(platform::Format(
            "{0} key {1} value {2} did not match one of: numeric、bool、string、list、dictionary, "
            "please check !",
            "[ ZeltoDB ]", key, curValue.is_null() ? std::string() : curValue.dump()));
        ok = false;
    }
    // A container has already passed the type test, so its verdict comes from its contents.
    if (VerifyList(curValue))
        ok = VerifyListValue(key, curValue) && ok;
    else if (VerifyDictionary(curValue))
        ok = VerifyDictionaryValue(&curValue) && ok;
    return ok;
}

// For {"a":[1,null]} the element at index 1 gives two warnings: one here naming key a and index 1,
// and one from VerifySingleValue, which gets the index "1" as its key. The result is false.
bool ZeltoReportVerifyUtils::VerifyListValue(const std::string& key, const OrderedJson& list) {
    bool ok = true;
    std::size_t index = 0;
    for (const auto& element : list) {
        if (element.is_null()) {
            Warn(platform::Format("{0} key {1} list index {2} is null, please check!", "[ ZeltoDB ]",
                                  key, index));
            ok = false;
        }
        ok = VerifySingleValue(std::to_string(index), element) && ok;
        ++index;
    }
    return ok;
}

// Unlike VerifyListValue, it has no separate warning for a null element, so a null gives only the
// line from VerifySingleValue.
bool ZeltoReportVerifyUtils::VerifyArrayValue(const std::string&, const OrderedJson& array) {
    bool ok = true;
    std::size_t index = 0;
    for (const auto& element : array) ok = VerifySingleValue(std::to_string(index++), element) && ok;
    return ok;
}

bool ZeltoReportVerifyUtils::VerifySupportTypes(const OrderedJson& value) {
    return value.is_boolean() || value.is_string() || value.is_object() || value.is_array() ||
           VerifyNumeric(value);
}

// True for signed, unsigned and floating-point values, but not for booleans or for strings such as
// "12".
bool ZeltoReportVerifyUtils::VerifyNumeric(const OrderedJson& value) {
    return value.is_number();
}

bool ZeltoReportVerifyUtils::VerifyArray(const OrderedJson& value) {
    return value.is_array();
}

bool ZeltoReportVerifyUtils::VerifyDictionary(const OrderedJson& value) {
    return value.is_object();
}

bool ZeltoReportVerifyUtils::VerifyList(const OrderedJson& value) {
    return value.is_array();
}

namespace {

// The token stream of a JSON text.
struct Token {
    enum Kind { StartObject, EndObject, StartArray, EndArray, PropertyName, Value } kind;
    std::string name;
    OrderedJson value;
};

// Each callback returns true, which tells the parser to go on; malformed text leaves by the
// exception in parse_error instead. Strings and numbers become Value tokens, while member names
// get their own kind so the readers can tell them apart.
class TokenCollector : public nlohmann::json_sax<OrderedJson> {
public:
    std::vector<Token> tokens;
    bool null() override { return Add(nullptr); }
    bool boolean(bool v) override { return Add(v); }
    bool number_integer(number_integer_t v) override { return Add(v); }
    bool number_unsigned(number_unsigned_t v) override { return Add(v); }
    bool number_float(number_float_t v, const string_t&) override { return Add(v); }
    bool string(string_t& v) override { return Add(v); }
    // JSON text has no binary values, so this exists only to satisfy the interface.
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Push(Token::StartObject); }
    bool end_object() override { return Push(Token::EndObject); }
    bool start_array(std::size_t) override { return Push(Token::StartArray); }
    bool end_array() override { return Push(Token::EndArray); }
    bool key(string_t& v) override {
        tokens.push_back({Token::PropertyName, v, {}});
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        throw std::invalid_argument(std::string("malformed JSON text: ") + e.what());
    }

private:
    bool Add(OrderedJson v) {
        tokens.push_back({Token::Value, {}, std::move(v)});
        return true;
    }
    bool Push(Token::Kind kind) {
        tokens.push_back({kind, {}, {}});
        return true;
    }
};

// The reader of the last Parse (main thread).
std::vector<Token> gLastTokens;

OrderedJson ReadArray(const std::vector<Token>& tokens, std::size_t& at);

// The position is shared by reference: a nested reader returns with it just past its own closing
// token, and the caller goes on from there. In {"a":{"b":1},"c":2} the inner object opens at token
// 2, its reader starts at 3 and returns at 6, the name c.
OrderedJson ReadObject(const std::vector<Token>& tokens, std::size_t& at) {
    OrderedJson dictionary = OrderedJson::object();
    std::string key;
    while (at < tokens.size()) {
        const auto& token = tokens[at++];
        switch (token.kind) {
            case Token::PropertyName: key = token.name; break;
            case Token::StartObject:
                // The root's own opening brace arrives while no name has been read. Skipping it
                // lets the root's members land directly in this dictionary.
                if (!key.empty())
                    dictionary[key] = ReadObject(tokens, at);
                break;
            case Token::StartArray:
                if (!key.empty())
                    dictionary[key] = ReadArray(tokens, at);
                break;
            case Token::EndObject: return dictionary;
            case Token::EndArray: break;
            // A repeated name overwrites the earlier value: {"a":1,"a":2} gives a = 2.
            case Token::Value: dictionary[key] = token.value; break;
        }
    }
    return dictionary;
}

// The caller has already consumed the opening bracket. Names belong to objects, whose reader
// consumes them, so none is expected at this level.
OrderedJson ReadArray(const std::vector<Token>& tokens, std::size_t& at) {
    OrderedJson list = OrderedJson::array();
    while (at < tokens.size()) {
        const auto& token = tokens[at++];
        switch (token.kind) {
            case Token::StartObject: list.push_back(ReadObject(tokens, at)); break;
            case Token::StartArray: list.push_back(ReadArray(tokens, at)); break;
            case Token::EndArray: return list;
            case Token::Value: list.push_back(token.value); break;
            default: break;
        }
    }
    return list;
}

}  // namespace

OrderedJson JsonReaderUtils::Parse(const std::string& jsonString) {
    // The readers recurse once per nesting level, so depth is limited before any work starts to
    // protect the stack.
    if (platform::JsonNestsDeeperThan(jsonString, 256))
        throw std::invalid_argument("malformed JSON text: nested too deep");
    TokenCollector collector;
    // The result can be ignored, since no callback returns false and a syntax error throws.
    OrderedJson::sax_parse(platform::StripUtf8Bom(jsonString), &collector);
    // Replaced only after the text has parsed, so a failed call leaves the previous tokens in
    // place. The returned tree copies its values and does not depend on them.
    gLastTokens = std::move(collector.tokens);
    std::size_t at = 0;
    return ReadObject(gLastTokens, at);
}

// An empty string means failure, because an empty object gives "{}". Exceptions end here too, such
// as the one dump throws for a string that is not valid UTF-8.
std::string JsonWriterUtils::ConvertDictionaryToJson(const OrderedJson& dictionary) {
    try {
        if (!dictionary.is_object())
            return "";
        OrderedJson out = OrderedJson::object();
        for (auto it = dictionary.begin(); it != dictionary.end(); ++it) Write(out, it.key(), it.value());
        return out.dump();
    } catch (...) {
        return "";
    }
}

// Copies the whole value, nested levels included, so no recursion is needed.
void JsonWriterUtils::Write(OrderedJson& jsonWriter, const std::string& key, const OrderedJson& value) {
    jsonWriter[key] = value;
}

}  // namespace Quorvel::Analytics
