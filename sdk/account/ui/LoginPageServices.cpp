/*
 * Gives the login pages short access to registered services, with a fallback where one is absent.
 * Services are looked up on each call and not cached, so one registered later is picked up.
 */
#include "sdk/account/ui/LoginPageServices.h"

#include "platform/base/Text.h"
#include "platform/ui/InputField.h"
#include "sdk/account/ui/ToastUI.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account::LoginPages {
namespace {

std::shared_ptr<Core::IRegisterConfiguration> Configuration() {
    return Core::ModuleRegister::Service().Get<Core::IRegisterConfiguration>(
        Core::ServiceIdentifier::Configuration);
}

}  // namespace

Core::ServiceTarget Target() {
    const auto configuration = Configuration();
    // With no configuration registered the target is Mainland, so IsMainland returns true then.
    return configuration ? configuration->SdkServiceTarget() : Core::ServiceTarget::Mainland;
}

bool IsMainland() {
    return Target() == Core::ServiceTarget::Mainland;
}

Core::AppServerConfigPtr ServerConfig() {
    const auto configuration = Configuration();
    // Callers must be ready for null, which is the result when no configuration is registered.
    return configuration ? configuration->ServerConfig() : nullptr;
}

std::string Localized(const std::string& key) {
    const auto localization = Core::ModuleRegister::Service().Get<Core::IRegisterLocalization>(
        Core::ServiceIdentifier::Localization);
    return localization ? localization->GetLocalizedString(key) : key;
}

void ShowInputFailure(ToastUI& toast, const std::string& key) {
    toast.ShowFail(Localized(key), kToastSeconds);
}

std::string TrimmedText(const platform::ui::InputField* field) {
    // A missing field and one holding only white space both give an empty string, so callers need
    // one test.
    return field ? platform::TrimUnicodeWhiteSpace(field->GetText()) : std::string();
}

}  // namespace Quorvel::Sdk::Account::LoginPages
