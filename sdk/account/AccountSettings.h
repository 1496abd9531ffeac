#pragma once
// The account services' tunable values: the two limits of the login history
// (read anew at every insertion; 0 or less stops that list from growing)
// and the automatic guest login switch, which follows the server
// configuration until DisableAutoGuest. Reads from any thread (atomics);
// Update and DisableAutoGuest on the main thread.
#include <atomic>

#include "sdk/core/Configuration.h"

namespace Quorvel::Sdk::Account {

class AccountSettings {
public:
    static AccountSettings& Instance();  // created on first use

    // Bounds the typed accounts of the login history (default 10).
    int AccountRecordCount() const { return accountRecordCount_.load(); }
    void SetAccountRecordCount(int count) { accountRecordCount_.store(count); }
    // Bounds the login records of the login history (default 10).
    int InputAccountRecordCount() const { return inputAccountRecordCount_.load(); }
    void SetInputAccountRecordCount(int count) { inputAccountRecordCount_.store(count); }

    // Automatic guest login on the overseas target is allowed.
    bool AutoGuestEnabled() const { return autoGuestEnabled_.load(); }
    // Unless disabled for good: enabled when an auth item of category 11
    // (automatic guest) is enabled. A null configuration has none.
    void Update(const Core::AppServerConfig* config);
    // Off, and no later configuration turns it on again.
    void DisableAutoGuest();

private:
    std::atomic<int> accountRecordCount_{10};
    std::atomic<int> inputAccountRecordCount_{10};
    std::atomic<bool> autoGuestEnabled_{false};
    std::atomic<bool> skipAutoGuestUpdate_{false};
};

}  // namespace Quorvel::Sdk::Account
