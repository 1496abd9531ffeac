/*
 * Signs a guest in through one of two login calls, chosen by the run's target, and turns the
 * callbacks into an awaitable yes or no. Both calls share the same two callbacks, which record the
 * answer in shared state that the coroutine waits on.
 */
#include "apps/sample_game/scenarios/GuestSignIn.h"

#include <functional>
#include <memory>
#include <string>

#include "sdk/account/ZeltoAccount.h"

namespace sample {
namespace {

namespace Account = Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;

constexpr std::int64_t kLoginLimitMs = 15000;

}  // namespace

platform::Task<bool> SignInAsGuest(ScenarioRun& run) {
    run.Step("a guest signs in");
    auto answered = std::make_shared<int>(0);
    auto user = std::make_shared<std::string>();
    auto success = [answered, user](Account::AccessTokenPtr, Account::UserProfileView profile) {
        ++*answered;
        *user = profile ? profile->ID : "";
    };
    // The generic parameter lets one lambda serve both callable types.
    auto failure = [answered, &run](auto error) {
        ++*answered;
        run.Note("[game] login failed: " + (error ? std::to_string(error->Code()) : std::string()));
    };
    if (run.Target() == Core::ServiceTarget::Overseas) {
        Account::ZeltoAccount::Login(Account::LoginCallable(success, failure));
    } else {
        Account::ZeltoAccount::API().Login(Account::ZeltoAccount::API().CreateLoginWithGuestFlow(),
                                           Account::LoginApiCallable(success, failure));
    }
    // Named, not a temporary inside the co_await (GCC 12 destroys those twice).
    const std::function<bool()> done = [answered] { return *answered > 0; };
    co_await run.WaitFor(done, kLoginLimitMs, "the login answered");
    // The user id alone decides: it stays empty after a failure, a timeout or a success without a
    // profile.
    co_return run.Check(!user->empty(), "signed in as user " + *user);
}

}  // namespace sample
