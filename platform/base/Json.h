#pragma once
// JSON types of the project. OrderedJson keeps member order wherever the
// order is part of a format (records on the wire, envelopes, stored texts).
#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

}  // namespace platform
