// The login scenarios (target overseas, scripts/account/auto-guest.json:
// the automatic guest item on):
//   auto-guest     after the SDK's start ZeltoAccount::Login signs in as a
//                  guest without a window; the game logs its user and
//                  signs out.
//   keep-session   the same, staying signed in (the token stays stored).
//   stored-token   the next start in the same data folder: the stored
//                  token is verified (quick_login true), no window.
//   expire-token   the backend issues the first access token expired: the
//                  limit check is refused once, the token refreshed and the
//                  check sent again.
//   api-password   the game's own login screen: an API password login of
//                  the backend's demo account.
//   login-window   no stored session, no automatic guest item: ZeltoAccount::
//                  Login opens the login window and a person (the UI walk
//                  of --ui-script) logs in there; passes when the game's
//                  callable succeeded once and the window closed.
//   login-window-closed  the same, the person closes the window: the
//                  callable answers the cancel once.
// No line shows a token, a password or a guest id.
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "apps/sample_game/scenarios/MainlandSignIn.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "platform/base/Format.h"
#include "sdk/account/AccountService.h"
#include "sdk/account/ZeltoAccount.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/ZeltoSdk.h"

namespace sample {
namespace {

namespace Account = Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;

constexpr std::int64_t kLoginLimitMs = 15000;
// The development backend's demo account (its defaults).
constexpr const char* kDemoEmail = "demo@quorvel.dev";

// One login's answers, as the game sees them.
struct LoginAnswers {
    int successes = 0;
    int failures = 0;
    std::string userId;
    bool guest = false;
    std::string error;
};

std::shared_ptr<Core::IRegisterAccountService> AccountModule() {
    return Core::ModuleRegister::Service().Get<Core::IRegisterAccountService>(
        Core::ServiceIdentifier::AccountService);
}

template <class Callable>
Callable AnswersInto(ScenarioRun& run, const std::shared_ptr<LoginAnswers>& answers) {
    return Callable(
        [&run, answers](Account::AccessTokenPtr token, Account::UserProfileView profile) {
            ++answers->successes;
            answers->userId = profile ? profile->ID : "";
            answers->guest = profile && profile->IsGuest();
            run.Note(platform::Format("[game] signed in: user {0}, guest {1}, access token {2}",
                                      answers->userId, answers->guest ? "true" : "false",
                                      token ? "received" : "none"));
        },
        [&run, answers](auto error) {
            ++answers->failures;
            answers->error = error ? platform::Format("{0} {1}", error->Code(), error->Message()) : "";
            run.Note("[game] login failed: " + answers->error);
        });
}

std::function<bool()> Answered(std::shared_ptr<LoginAnswers> answers) {
    return [answers] { return answers->successes + answers->failures > 0; };
}

// A plain ZeltoAccount::Login that must sign in without a window, by `flow`.
platform::Task<bool> PlainLoginWithoutWindow(ScenarioRun& run, std::string flow) {
    Account::ZeltoAccount::SetDebugLog(true);
    LogLineCounter window("[LoginUI] Open");
    LogLineCounter started("登录流程开始，当前登录流程为：" + flow);
    auto answers = std::make_shared<LoginAnswers>();
    Account::ZeltoAccount::Login(AnswersInto<Account::LoginCallable>(run, answers));
    co_await run.WaitFor(Answered(answers), kLoginLimitMs, "the game's callable was answered");
    run.Check(started.Count() == 1, "the flow was " + flow);
    run.Check(answers->successes == 1 && answers->failures == 0, "the login succeeded once");
    run.Check(window.Count() == 0, "no login window opened");
    const auto module = AccountModule();
    run.Check(module && module->InnerToken() && module->Profile() &&
                  module->Profile()->UserID() == answers->userId,
              "the session holds the token and the profile of user " + answers->userId);
    co_return answers->successes == 1;
}

platform::Task<void> GuestLogin(ScenarioRun& run, bool logout) {
    run.Step("the game calls ZeltoAccount::Login: the automatic guest login");
    const bool signedIn = co_await PlainLoginWithoutWindow(run, "AutoGuestFlow");
    const auto module = AccountModule();
    run.Check(signedIn && module->Profile()->IsGuest(), "the profile is a guest's");
    if (!logout)
        co_return;
    run.Step("the game signs out");
    auto loggedOut = std::make_shared<int>(0);
    auto subscription = module->OnLogoutEvent().Add([loggedOut] { ++*loggedOut; });
    Account::ZeltoAccount::Logout();
    run.Check(*loggedOut == 1, "the logout event was raised once");
    run.Check(!module->InnerToken() && !module->Profile(), "no token and no profile are held");
}

// How long a person (the walk) has for the window, in real time.
constexpr std::int64_t kWindowLimitMs = 90000;

// ZeltoAccount::Login with the window: its answers, once the callable was
// answered and a second has passed without another answer.
platform::Task<std::shared_ptr<LoginAnswers>> LoginThroughTheWindow(ScenarioRun& run) {
    Account::ZeltoAccount::SetDebugLog(true);
    run.Step("no stored session: ZeltoAccount::Login opens the login window");
    LogLineCounter opened("[LoginUI] Open");
    auto answers = std::make_shared<LoginAnswers>();
    Account::ZeltoAccount::Login(AnswersInto<Account::LoginCallable>(run, answers));
    co_await run.WaitFor([&opened] { return opened.Count() > 0; }, kLoginLimitMs, "the login window opened");
    run.Step("the person in front of the window (the UI walk) answers it");
    co_await run.WaitFor(Answered(answers), kWindowLimitMs, "the game's callable was answered");
    const auto answeredAt = answers->successes + answers->failures;
    co_await platform::DelayRealtime(1000);  // a second answer would come in this time
    run.Check(answers->successes + answers->failures == answeredAt && answeredAt == 1,
              "the callable was answered once");
    run.Check(opened.Count() == 1, "the window opened once");
    run.Check(platform::Player::Current().FindRoots("ZeltoLoginView").empty(), "the window is closed");
    co_return answers;
}

}  // namespace

// The Linux account wrapper's analytics file of this run holds none of the
// secrets typed or received: the demo password, the development code, the
// session's tokens.
void CheckAnalyticsHoldNoSecret(ScenarioRun& run, const Core::IRegisterAccountService& module) {
    std::ifstream in(platform::Player::Current().DataFolder() / "account_analytics.jsonl");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> secrets = {kDemoPassword, kDevelopmentCode};
    if (const auto token = module.InnerToken()) {
        secrets.push_back(token->Value());
        secrets.push_back(token->RefreshValue());
    }
    bool clean = !text.empty();
    for (const auto& secret : secrets) clean = clean && (secret.empty() || text.find(secret) == std::string::npos);
    run.Check(clean, "the analytics events hold no password, code or token");
}

platform::Task<void> LoginWindowScenario(ScenarioRun& run) {
    const auto answers = co_await LoginThroughTheWindow(run);
    run.Check(answers->successes == 1, "the login succeeded");
    const auto module = AccountModule();
    run.Check(module && module->InnerToken() && module->Profile() &&
                  module->Profile()->UserID() == answers->userId,
              "the session holds the token and the profile of user " + answers->userId);
    if (module)
        CheckAnalyticsHoldNoSecret(run, *module);
}

platform::Task<void> LoginWindowClosedScenario(ScenarioRun& run) {
    const auto answers = co_await LoginThroughTheWindow(run);
    run.Check(answers->failures == 1 && answers->error.rfind("-101 ", 0) == 0,
              "the callable heard the cancel (-101)");
    const auto module = AccountModule();
    run.Check(module && !module->Profile(), "no login completed (no profile)");
}

platform::Task<void> AutoGuestScenario(ScenarioRun& run) {
    co_await GuestLogin(run, true);
}

platform::Task<void> KeepSessionScenario(ScenarioRun& run) {
    co_await GuestLogin(run, false);
    run.Note("[game] staying signed in: the next start finds the stored token");
}

platform::Task<void> StoredTokenScenario(ScenarioRun& run) {
    run.Step("the SDK started with the stored token of the last run");
    const auto module = AccountModule();
    run.Check(module && module->InnerToken() && !module->Profile(),
              "a token is held and no profile yet");
    run.Step("the game calls ZeltoAccount::Login: the stored token is verified");
    co_await PlainLoginWithoutWindow(run, "AutoTokenFlow");
}

platform::Task<void> ExpireTokenScenario(ScenarioRun& run) {
    LogLineCounter refreshed("刷新 InnerToken 成功");
    co_await GuestLogin(run, false);
    run.Check(refreshed.Count() == 1, "the expired token was refreshed once");
}

platform::Task<void> ApiPasswordScenario(ScenarioRun& run) {
    Account::ZeltoAccount::SetDebugLog(true);
    run.Step(std::string("the game's own screen: an API password login of ") + kDemoEmail);
    auto api = Account::ZeltoAccount::API().CreateLoginWithPasswordFlow();
    api->Account = kDemoEmail;
    api->Password = kDemoPassword;
    LogLineCounter window("[LoginUI] Open");
    LogLineCounter started("登录流程开始，当前登录流程为：ApiPasswordFlow");
    auto answers = std::make_shared<LoginAnswers>();
    Account::ZeltoAccount::API().Login(api, AnswersInto<Account::LoginApiCallable>(run, answers));
    co_await run.WaitFor(Answered(answers), kLoginLimitMs, "the game's callable was answered");
    run.Check(started.Count() == 1, "the flow was ApiPasswordFlow");
    run.Check(answers->successes == 1 && !answers->guest, "the demo account signed in");
    run.Check(window.Count() == 0, "no login window opened");

    run.Step("a wrong password is the callable's failure");
    Account::ZeltoAccount::Logout();
    auto wrong = Account::ZeltoAccount::API().CreateLoginWithPasswordFlow();
    wrong->Account = kDemoEmail;
    wrong->Password = "not-the-password";
    auto refused = std::make_shared<LoginAnswers>();
    Account::ZeltoAccount::API().Login(wrong, AnswersInto<Account::LoginApiCallable>(run, refused));
    co_await run.WaitFor(Answered(refused), kLoginLimitMs, "the game's callable was answered");
    run.Check(refused->failures == 1 && refused->error.rfind("20001 ", 0) == 0,
              "failed with the server's code 20001");
}

}  // namespace sample
