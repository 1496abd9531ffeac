#pragma once
// JSON text written without a document (light: no JSON library header).
#include <string>
#include <string_view>

namespace platform {

// What a string's JSON text does with bytes that are not UTF-8: the strict
// dump throws (nlohmann type_error 316), the replacing one writes U+FFFD.
enum class JsonInvalidUtf8 { Throw, Replace };

// Appends `text` as a JSON string, byte for byte as OrderedJson's compact
// dump writes it (Throw: dump(); Replace: error_handler_t::replace). ASCII
// text is escaped here, other text goes through the dump.
void AppendJsonString(std::string& out, std::string_view text,
                      JsonInvalidUtf8 invalid = JsonInvalidUtf8::Throw);

}  // namespace platform
