#pragma once
// Type validation of property dictionaries and two small JSON helpers. No
// operation of this build calls them; they are kept for a variant that
// needs them. Values are JSON values: objects are dictionaries, arrays are
// lists. Warnings go to the engine log as plain warnings. Main thread.
#include <string>

#include "analytics/ZDBEvent.h"
#include "platform/base/Json.h"

namespace Quorvel::Analytics {

class ZeltoReportVerifyUtils {
public:
    static bool VerifyEventName(const std::string* eventName);
    static bool VerifyEventName(const std::string& eventName) { return VerifyEventName(&eventName); }
    // True for null; false once any key or value warned.
    static bool VerifyDictionaryValue(const platform::OrderedJson* customProperties);
    static bool VerifySingleValue(const std::string& key, const platform::OrderedJson& curValue);
    static bool VerifyListValue(const std::string& key, const platform::OrderedJson& list);
    static bool VerifyArrayValue(const std::string& key, const platform::OrderedJson& array);
    static bool VerifySupportTypes(const platform::OrderedJson& value);
    static bool VerifyNumeric(const platform::OrderedJson& value);
    static bool VerifyArray(const platform::OrderedJson& value);
    static bool VerifyDictionary(const platform::OrderedJson& value);
    static bool VerifyList(const platform::OrderedJson& value);
};

class JsonReaderUtils {
public:
    // The text as a dictionary read token by token: objects become
    // dictionaries, arrays lists, scalars their values; an object or array
    // under an empty member name is not entered as a nested value (its
    // members are read into the enclosing dictionary), and reading of an
    // object ends at its end token. Throws the JSON reader's error for
    // malformed text.
    static platform::OrderedJson Parse(const std::string& jsonString);
};

class JsonWriterUtils {
public:
    // Compact JSON text of the dictionary; "" on any failure.
    static std::string ConvertDictionaryToJson(const platform::OrderedJson& dictionary);
    // Writes one member name and its value.
    static void Write(platform::OrderedJson& jsonWriter, const std::string& key,
                      const platform::OrderedJson& value);
};

}  // namespace Quorvel::Analytics
