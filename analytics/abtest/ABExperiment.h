#pragma once
// One A/B experiment as the service sent it: "id", "group_id", "variables"
// ([{"name", "value"}]) and any other member. Immutable. Text forms: a
// string value without quotes, any other value as compact JSON ("true",
// "12"). Main thread (warnings go to the engine log).
#include <optional>
#include <string>

#include "analytics/ZDBEvent.h"
#include "platform/base/Json.h"

namespace Quorvel::Analytics {

namespace detail {
// Converts a variable's value by one rule: the exact JSON type; a number
// also from a fully numeric string; a string from any scalar's text; a bool
// from "true" / "false". Throws std::invalid_argument with the reason.
template <class T>
T ConvertVariable(const platform::OrderedJson& value);
void ABWarn(const std::string& message);
}  // namespace detail

class ABExperiment {
public:
    // Keeps rawData when it is a JSON object, else an empty object.
    explicit ABExperiment(const platform::OrderedJson& rawData);

    std::string Id() const;       // "" when missing
    std::string GroupId() const;  // "" when missing
    // The "variables" member when it is an array, else null.
    const platform::OrderedJson* Variables() const;

    bool HasProperty(const std::string& key) const;
    std::string GetProperty(const std::string& name) const;  // "" when missing
    // defaultValue when missing or null; a failed conversion throws the JSON
    // reader's error to the caller.
    template <class T>
    T GetProperty(const std::string& name, T defaultValue) const {
        auto it = raw_.find(name);
        if (it == raw_.end() || it->is_null())
            return defaultValue;
        return it->template get<T>();
    }

    bool HasVariable(const std::string& key) const;
    // The first entry named key with a present, non-null value; "" when none.
    std::string GetVariable(const std::string& key) const;
    // The first such entry whose value converts to T; each failed
    // conversion warns "转换实验参数 <key> 失败: <reason>" and the search goes on.
    template <class T>
    T GetVariable(const std::string& key, T defaultValue) const {
        const auto* variables = Variables();
        if (!variables) {
            detail::ABWarn("实验参数表为空，无法获取 " + key);
            return defaultValue;
        }
        for (const auto& entry : *variables) {
            const auto* value = ValueOf(entry, key);
            if (!value)
                continue;
            try {
                return detail::ConvertVariable<T>(*value);
            } catch (const std::exception& e) {
                detail::ABWarn("转换实验参数 " + key + " 失败: " + e.what());
            }
        }
        return defaultValue;
    }
    // Name to value for every named entry with a value (the last one wins).
    ZDBDictionary GetAllVariable() const;
    std::string ToString() const { return raw_.dump(); }
    const platform::OrderedJson& Raw() const { return raw_; }

private:
    // The entry's value when it is an object named key with a present,
    // non-null value.
    static const platform::OrderedJson* ValueOf(const platform::OrderedJson& entry,
                                                const std::string& key);
    platform::OrderedJson raw_;
};

// Text of a JSON value: a string without quotes, anything else compact.
std::string JsonValueText(const platform::OrderedJson& value);

}  // namespace Quorvel::Analytics
