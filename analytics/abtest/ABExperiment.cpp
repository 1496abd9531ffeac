/*
 * Reads one experiment, kept as a JSON object, and turns its members and variables into text or
 * typed values. JsonValueText gives the text form used for ids, names and untyped values, so
 * lookups compare text whatever JSON type a name has. The typed lookup in the header finds an
 * entry through ValueOf and hands its value to a ConvertVariable specialisation defined here,
 * which returns the result or throws the reason; the header logs that reason and tries the next
 * entry.
 */
#include "analytics/abtest/ABExperiment.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <system_error>

#include "analytics/Logger.h"

namespace Quorvel::Analytics {

using platform::OrderedJson;

// dump() would put quotes and escapes around a string, so strings are taken out directly. A JSON
// null becomes the text "null".
std::string JsonValueText(const OrderedJson& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

namespace detail {

void ABWarn(const std::string& message) {
    Logger::ABWarning(message);
}

namespace {

template <class N>
N ParseNumber(const std::string& text) {
    N value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars skips no blanks and stops at the first character that does not fit, so the end
    // must be the end of the text: for an integer type "12" passes, while "12.5", " 12" and "+12"
    // throw. A number outside the range of N sets ec and throws too.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("\"" + text + "\" is not a number of the requested type");
    return value;
}

}  // namespace

// The header only declares the template, so a further T for GetVariable needs its own
// specialisation here or the program does not link.
template <>
std::string ConvertVariable<std::string>(const OrderedJson& value) {
    if (value.is_structured())
        throw std::invalid_argument("a " + std::string(value.type_name()) + " is not a text");
    return JsonValueText(value);
}

template <>
bool ConvertVariable<bool>(const OrderedJson& value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_string()) {
        if (value == "true")
            return true;
        if (value == "false")
            return false;
    }
    // Reached by anything but a JSON bool or the exact lower-case texts: "True", "1" and the
    // number 1 all throw.
    throw std::invalid_argument(JsonValueText(value) + " is not a bool");
}

template <class T>
T ConvertInteger(const OrderedJson& value) {
    if (value.is_string())
        return ParseNumber<T>(value.get<std::string>());
    if (!value.is_number())
        throw std::invalid_argument(JsonValueText(value) + " is not a number");
    try {
        return platform::JsonInteger<T>(value);
    } catch (const std::exception&) {
        // Whatever the integer conversion throws leaves as invalid_argument, the one exception
        // type callers are promised.
        throw std::invalid_argument(value.dump() + " does not fit the requested type");
    }
}

template <>
std::int32_t ConvertVariable<std::int32_t>(const OrderedJson& value) {
    return ConvertInteger<std::int32_t>(value);
}

template <>
std::int64_t ConvertVariable<std::int64_t>(const OrderedJson& value) {
    return ConvertInteger<std::int64_t>(value);
}

template <>
double ConvertVariable<double>(const OrderedJson& value) {
    if (value.is_string())
        return ParseNumber<double>(value.get<std::string>());
    if (!value.is_number())
        throw std::invalid_argument(JsonValueText(value) + " is not a number");
    return value.get<double>();
}

template <>
float ConvertVariable<float>(const OrderedJson& value) {
    // Goes through double, so numeric strings follow the same rules as there.
    return static_cast<float>(ConvertVariable<double>(value));
}

}  // namespace detail

// Anything but an object is replaced by {}, so the lookups below can rely on raw_ being an object
// and simply find nothing.
ABExperiment::ABExperiment(const OrderedJson& rawData)
    : raw_(rawData.is_object() ? rawData : OrderedJson::object()) {}

std::string ABExperiment::Id() const {
    return GetProperty("id");
}

std::string ABExperiment::GroupId() const {
    return GetProperty("group_id");
}

const OrderedJson* ABExperiment::Variables() const {
    auto it = raw_.find("variables");
    return it != raw_.end() && it->is_array() ? &*it : nullptr;
}

bool ABExperiment::HasProperty(const std::string& key) const {
    return raw_.contains(key);
}

std::string ABExperiment::GetProperty(const std::string& name) const {
    auto it = raw_.find(name);
    return it == raw_.end() ? "" : JsonValueText(*it);
}

// Names are compared as text, so an entry named with the number 12 matches the key "12". The
// pointer refers into the entry and lives only as long as it.
const OrderedJson* ABExperiment::ValueOf(const OrderedJson& entry, const std::string& key) {
    if (!entry.is_object())
        return nullptr;
    auto name = entry.find("name");
    if (name == entry.end() || JsonValueText(*name) != key)
        return nullptr;
    auto value = entry.find("value");
    return value == entry.end() || value->is_null() ? nullptr : &*value;
}

// Looks at the name only: an entry whose value is missing or null counts here, although
// GetVariable passes over it.
bool ABExperiment::HasVariable(const std::string& key) const {
    const auto* variables = Variables();
    if (!variables)
        return false;
    for (const auto& entry : *variables) {
        if (!entry.is_object())
            continue;
        auto name = entry.find("name");
        if (name != entry.end() && JsonValueText(*name) == key)
            return true;
    }
    return false;
}

std::string ABExperiment::GetVariable(const std::string& key) const {
    if (const auto* variables = Variables()) {
        for (const auto& entry : *variables) {
            if (const auto* value = ValueOf(entry, key))
                return JsonValueText(*value);
        }
    }
    return "";
}

ZDBDictionary ABExperiment::GetAllVariable() const {
    ZDBDictionary all;
    const auto* variables = Variables();
    if (!variables)
        return all;
    for (const auto& entry : *variables) {
        if (!entry.is_object())
            continue;
        auto name = entry.find("name");
        auto value = entry.find("value");
        if (name == entry.end() || value == entry.end() || value->is_null())
            continue;
        const auto key = JsonValueText(*name);
        // Entries with an empty name are left out. Assigning by key lets a later duplicate replace
        // an earlier one, whereas GetVariable returns the first.
        if (!key.empty())
            all[key] = *value;
    }
    return all;
}

}  // namespace Quorvel::Analytics
