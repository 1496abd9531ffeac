// The web user centre (mainland, the default target):
//   user-centre  after the mainland sign-in by code the game opens the user
//                centre; the Linux side plays a short page (its address,
//                the session token for that page only, the page
//                configuration, a profile refresh under a callback id, the
//                sign-out) between the page's open and close notifications;
//                the game's observer hears open, logout and closed.
// No line shows the token.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "apps/sample_game/scenarios/MainlandSignIn.h"
#include "sdk/account/ZeltoAccount.h"
#include "sdk/account/usercenter/ZeltoUserCenter.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/Services.h"

namespace sample {
namespace {

namespace Account = Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;
namespace UserCenter = Quorvel::Sdk::UserCenter;

constexpr std::int64_t kPageLimitMs = 20000;

}  // namespace

platform::Task<void> UserCentreScenario(ScenarioRun& run) {
    Account::ZeltoAccount::SetDebugLog(true);
    UserCenter::ZeltoUserCenter::SetDebugLog(true);
    const MainlandSignInOptions demo;
    if (!co_await SignInByCode(run, demo))
        co_return;

    run.Step("the game opens the user centre: the Linux side plays a short page");
    auto seen = std::make_shared<std::vector<std::string>>();
    auto observer = std::make_shared<UserCenter::UserCenterObserver>();
    auto note = [&run, seen](const char* event) {
        seen->push_back(event);
        run.Note(std::string("[game] ") + event);
    };
    observer->OnOpenAction = [note] { note("OnOpenAction"); };
    observer->OnClosedAction = [note] { note("OnClosedAction"); };
    observer->OnLogoutAction = [note] { note("OnLogoutAction"); };
    observer->OnIdentityChangedAction = [note](auto) { note("OnIdentityChangedAction"); };
    observer->OnAccountSwitchedAction = [note](auto, auto) { note("OnAccountSwitchedAction"); };
    UserCenter::ZeltoUserCenter::OpenUserCenter(observer);
    co_await run.WaitFor(
        [&seen] { return std::find(seen->begin(), seen->end(), "OnClosedAction") != seen->end(); },
        kPageLimitMs, "the page closed");
    run.Check(*seen == std::vector<std::string>{"OnOpenAction", "OnLogoutAction", "OnClosedAction"},
              "the observer heard open, logout, closed");
    const auto module = Core::ModuleRegister::Service().Get<Core::IRegisterAccountService>(
        Core::ServiceIdentifier::AccountService);
    run.Check(module && !module->InnerToken(), "the page signed the user out");
}

}  // namespace sample
