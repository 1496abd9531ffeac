#pragma once
// The mainland sign-in of the scenarios: an API login by SMS code of the
// backend's demo phone account. The code is asked for with the login
// object's SendSmsCode; the backend accepts its development code. Main
// thread.
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "platform/engine/Task.h"
#include "sdk/account/ApiLogin.h"

namespace sample {

// The backend's demo phone account and its development code (its defaults).
inline constexpr const char* kDemoPhone = "13800000000";
inline constexpr const char* kDevelopmentCode = "246810";
inline constexpr const char* kDemoPassword = "quorvel-demo";

struct MainlandSignInOptions {
    std::string phone = kDemoPhone;
    // Set on the login object before it runs (the deletion's cooling-off).
    Quorvel::Sdk::Account::RevokeDeleteAccountDelegate onCooldown;
};

// One step "sign in: ..." with its checks: the code sent, the login
// answered with success. True when the user is signed in. `options` is
// the caller's named variable, alive until the task ends (a temporary
// argument of a coroutine is destroyed twice by GCC 12).
platform::Task<bool> SignInByCode(ScenarioRun& run, const MainlandSignInOptions& options);
// The same by an API password login of the demo phone account.
platform::Task<bool> SignInByPassword(ScenarioRun& run, const MainlandSignInOptions& options);

}  // namespace sample
