#pragma once
// com.quorvel.sdk.customer.engine.ZeltoSdkCustomerWrapper4Engine: the Linux
// customer-service wrapper. "OpenCustomerService"(url) hands the address to
// platform::OpenUrl and writes one line: the address up to "?params=" and
// the parameter's members with "token" masked (never the encoded text). It
// keeps nothing. Any thread (the line goes to the Player's log).
#include <string>

#include "platform/android/AndroidInvocable.h"

namespace host::android {

class CustomerWrapper4Engine final : public platform::android::AndroidInstance {
public:
    CustomerWrapper4Engine();
    // The line written for `url`.
    static std::string LogLine(const std::string& url);
};

// Registers the class (after RegisterCoreClasses, like the core classes).
void RegisterCustomerServiceClasses();

}  // namespace host::android
