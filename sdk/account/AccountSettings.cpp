/*
 * Holds the process-wide switch for automatic guest login, recomputed from each server
 * configuration passed in until a one-way latch freezes it off.
 */
#include "sdk/account/AccountSettings.h"

#include <algorithm>

#include "sdk/account/LoginOptions.h"

namespace Quorvel::Sdk::Account {

AccountSettings& AccountSettings::Instance() {
    static auto* settings = new AccountSettings();  // lives until the process ends
    return *settings;
}

void AccountSettings::Update(const Core::AppServerConfig* config) {
    if (skipAutoGuestUpdate_.load())
        return;
    const int autoGuest = OptionAutoGuestLogin().Id();
    autoGuestEnabled_.store(config != nullptr &&
                            std::any_of(config->AuthItems.begin(), config->AuthItems.end(),
                                        [&](const Core::AppAuthItem& item) {
                                            return item.Category == autoGuest && item.Enable;
                                        }));
}

// The latch makes every later Update return before it touches the switch. Both calls belong to the
// main thread, so no Update falls between the two stores.
void AccountSettings::DisableAutoGuest() {
    autoGuestEnabled_.store(false);
    skipAutoGuestUpdate_.store(true);
}

}  // namespace Quorvel::Sdk::Account
