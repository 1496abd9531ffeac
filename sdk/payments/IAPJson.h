#pragma once
// How payment records read their JSON names: the exact name first, then the
// name ignoring ASCII letter case (the usual matching of the product's JSON
// library). A missing or null member leaves the target unchanged.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/base/Text.h"
#include "sdk/core/JsonCodec.h"

namespace Quorvel::Sdk::Payments::detail {

// The member `name` of object `j` (exact, else ignoring case), or null.
template <class J>
const J* FindPayMember(const J& j, std::string_view name) {
    if (!j.is_object())
        throw std::invalid_argument(std::string("a JSON object was expected, not ") +
                                    j.type_name());
    if (auto it = j.find(std::string(name)); it != j.end())
        return &*it;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (platform::EqualsIgnoreCaseAscii(it.key(), name))
            return &*it;
    }
    return nullptr;
}

template <class J, class T>
void ReadPayMember(const J& j, std::string_view name, T& out) {
    const J* member = FindPayMember(j, name);
    if (!member || member->is_null())
        return;
    if constexpr (std::is_enum_v<T>) {
        out = Core::detail::ReadJsonValue<T>(*member);
    } else {
        member->get_to(out);
    }
}

// Writes `value` under `name` unless it is null.
template <class J, class T>
void WriteUnlessNull(J& j, const char* name, const std::optional<T>& value) {
    if (value)
        j[name] = *value;
}

}  // namespace Quorvel::Sdk::Payments::detail
