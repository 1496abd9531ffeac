#pragma once
// What the login pages read of the SDK, looked up in the module registry at
// every use: the service target (Mainland when no configuration is
// registered), the stored server configuration (null before the first
// fetch) and the account texts (the key
// itself without a localization module). Main thread.
#include <memory>
#include <string>
#include <vector>

#include "sdk/core/Configuration.h"

namespace platform::ui {
class InputField;
}

namespace Quorvel::Sdk::Account {

class ToastUI;

namespace LoginPages {

Core::ServiceTarget Target();
bool IsMainland();
Core::AppServerConfigPtr ServerConfig();
std::string Localized(const std::string& key);

// The one failure toast of a bad input: the localized key, 1 second.
void ShowInputFailure(ToastUI& toast, const std::string& key);

// The field's text trimmed of Unicode white space ("" without a field).
std::string TrimmedText(const platform::ui::InputField* field);

constexpr float kToastSeconds = 1.0f;

}  // namespace LoginPages
}  // namespace Quorvel::Sdk::Account
