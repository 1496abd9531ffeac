#include "host/android/LanguageTag.h"

#include <cstdlib>
#include <vector>

#include "platform/base/Text.h"

namespace host::android {
namespace {

constexpr const char* kDefaultTag = "en-US";

bool IsAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsTagChar(char c) {
    return IsAlpha(c) || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool AllAlpha(std::string_view s) {
    for (char c : s) {
        if (!IsAlpha(c))
            return false;
    }
    return true;
}

}  // namespace

std::string LanguageTagFromLocale(std::string_view locale) {
    const auto end = locale.find_first_of(".@");
    const std::string_view name = locale.substr(0, end);
    if (name.empty() || name == "C" || name == "POSIX")
        return kDefaultTag;
    for (char c : name) {
        if (!IsTagChar(c))
            return kDefaultTag;
    }
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (c == '_' || c == '-') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    if (parts.front().empty())
        return kDefaultTag;

    std::string tag = platform::ToLowerAscii(parts.front());
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty())
            continue;
        const bool region = parts[i].size() == 2 && AllAlpha(parts[i]);
        tag += '-';
        tag += region ? platform::ToUpperAscii(parts[i]) : parts[i];
    }
    return tag;
}

std::string ProcessMessagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

}  // namespace host::android
