// Scenario "bind-forced-phone" (mainland, a demo hook: no product path opens
// the binding window): after an API password login of the demo phone
// account the game enters the binding service's forced phone binding with
// the signed-in user's id as the bind code (the backend accepts it). The UI
// walk (-- --frames out/frames --ui-script scripts/ui/bind-forced-phone.json)
// types a number in step 1, asks for a code in step 2 and types the six
// digits; the sixth submits, the backend binds the number and the window
// closes. There is no login continuation: the success does nothing more.
// Without the walk nothing types and the scenario fails after 120 s.
#include <memory>
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "apps/sample_game/scenarios/MainlandSignIn.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "sdk/account/AccountService.h"
#include "sdk/account/ZeltoAccount.h"
#include "sdk/account/ui/BindViewUI.h"

namespace sample {
namespace {

namespace Account = Quorvel::Sdk::Account;

// Time for the person (or the walk) to type the number and the code.
constexpr std::int64_t kBindLimitMs = 120000;

std::size_t BindWindows() {
    return platform::Player::Current().FindRoots(Account::BindViewUI::kObjectName).size();
}

}  // namespace

platform::Task<void> BindForcedPhoneScenario(ScenarioRun& run) {
    Account::ZeltoAccount::SetDebugLog(true);
    const MainlandSignInOptions demo;
    if (!co_await SignInByPassword(run, demo))
        co_return;

    run.Step("the binding service's forced phone binding opens the binding window");
    auto& manager = Account::AccountService::Instance()->Manager;
    const auto profile = manager.CurrentUserProfile;
    if (!run.Check(profile != nullptr, "the signed-in user's profile"))
        co_return;
    LogLineCounter bound("强制绑定手机号成功");
    LogLineCounter completed("绑定流程结束");
    manager.bindService.OpenForedPhoneNumberUI(profile->ID);
    co_await platform::NextFrame();
    run.Check(BindWindows() == 1, "the binding window opened on step 1");

    run.Step("the walk types a number, asks for a code and types the six digits");
    co_await run.WaitFor([&bound] { return bound.Count() > 0; }, kBindLimitMs, "the phone was bound");
    co_await run.WaitFor([] { return BindWindows() == 0; }, 2000, "the window closed");
    run.Check(bound.Count() == 1 && completed.Count() == 1, "the forced binding succeeded once");
    run.Check(BindWindows() == 0, "the binding window is closed");
}

}  // namespace sample
