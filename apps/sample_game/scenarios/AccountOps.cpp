// The account operations of a signed-in mainland user (the default target):
//   account-ops  an API login by SMS code; the binding status fetched, the
//                profile refreshed; the first heartbeat 0.5 s (game time)
//                after the login; logout, and no heartbeat in the 150 s of
//                game time after it.
//   delete       the deletion asked for with its code: the deadline while
//                still signed in, then the local logout; a login by code
//                again meets the cooling-off interrupt: the game revokes
//                and continues, the login succeeds.
// No line shows a token or a code.
#include <ctime>
#include <memory>
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "apps/sample_game/scenarios/MainlandSignIn.h"
#include "platform/base/Format.h"
#include "platform/engine/Player.h"
#include "sdk/account/AccountService.h"
#include "sdk/account/ZeltoAccount.h"
#include "sdk/core/ModuleRegister.h"

namespace sample {
namespace {

namespace Account = Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;

constexpr std::int64_t kAnswerLimitMs = 15000;
// If the heartbeat were still running, at least one beat would fall due in this window, with 30 s
// to spare.
constexpr double kQuietGameMs = 150000;  // past the 120 s period

std::shared_ptr<Account::AccountService> AccountModule() {
    return Core::ModuleRegister::Service().Get<Account::AccountService>(
        Core::ServiceIdentifier::AccountService);
}

// How many answers came, and whether the last one was a success.
struct Answers {
    // Counts failures as well as successes, so a check for exactly 1 also catches a callback that
    // fires twice.
    int count = 0;
    bool ok = false;
    std::string error;
    // A template, so that the different error pointer types of the account calls can share it. A
    // null error still counts as a failed answer, with empty text.
    template <class E>
    void Fail(const E& e) {
        ++count;
        ok = false;
        error = e ? platform::Format("{0} {1}", e->Code(), e->Message()) : "";
    }
    void Succeed() {
        ++count;
        ok = true;
    }
    // True after a failure too: a wait on it ends with the first answer, and ok then tells the
    // outcome.
    bool Done() const { return count > 0; }
};

double GameTimeMs() { return platform::Player::Current().TimeMs(); }

platform::Task<void> FetchBindingStatus(ScenarioRun& run) {
    run.Step("the binding status of the signed-in user");
    // The callbacks hold shared copies of this state, so an answer that comes after the wait gave
    // up still writes to live objects.
    auto answers = std::make_shared<Answers>();
    auto phoneBound = std::make_shared<bool>(false);
    // Both flags start at the opposite of the expected result, so the last check cannot pass
    // unless an answer filled them in.
    auto wechatBound = std::make_shared<bool>(true);
    Account::AccountBind::Instance().FetchBindInfo(Account::BindStatusCallable(
        [answers, phoneBound, wechatBound](Account::BindStatusPtr status) {
            *phoneBound = status->IsBind(Account::AccountProviders::Phone);
            *wechatBound = status->IsBind(Account::AccountProviders::WeChat);
            // Comes after both flags are stored, so Done() implies that they are valid.
            answers->Succeed();
        },
        [answers](Account::AccountSdkErrorPtr e) { answers->Fail(e); }));
    // The wait's result is not used: after a timeout ok is still false and the next check fails.
    co_await run.WaitFor([&answers] { return answers->Done(); }, kAnswerLimitMs,
                         "the binding status was answered");
    run.Check(answers->ok, "the binding status arrived");
    run.Note(platform::Format("[game] phone bound {0}, WeChat bound {1}", *phoneBound ? "true" : "false",
                              *wechatBound ? "true" : "false"));
    run.Check(*phoneBound && !*wechatBound, "the phone is bound, WeChat is not");
}

platform::Task<void> RefreshProfile(ScenarioRun& run, const std::string& userId) {
    run.Step("the game refreshes the profile");
    auto answers = std::make_shared<Answers>();
    AccountModule()->UpdateProfile(Core::ResultCallable<>(
        [answers] { answers->Succeed(); },
        [answers](const Core::ServiceError& e) {
            // This error is a plain reference, not a pointer, so Answers::Fail does not fit. ok
            // keeps its initial false.
            ++answers->count;
            answers->error = platform::Format("{0} {1}", e.Code(), e.Message());
        }));
    co_await run.WaitFor([&answers] { return answers->Done(); }, kAnswerLimitMs,
                         "the profile refresh was answered");
    // The success callback carries no profile, so the refreshed one is read from the manager once
    // the answer is in.
    const auto profile = AccountModule()->Manager.CurrentUserProfile;
    run.Check(answers->ok && profile && profile->ID == userId,
              "the refreshed profile is the signed-in user's");
}

}  // namespace

platform::Task<void> AccountOpsScenario(ScenarioRun& run) {
    Account::ZeltoAccount::SetDebugLog(true);
    const auto module = AccountModule();
    auto loginAtMs = std::make_shared<double>(-1);
    // Added before the sign-in, because the login happens inside it and a later handler would miss
    // the event.
    auto onLogin = module->OnLoginEvent().Add([loginAtMs] { *loginAtMs = GameTimeMs(); });
    // Recognises a heartbeat by its log text, so a change to that wording breaks the scenario. It
    // exists before the login in order to count the first beat.
    LogLineCounter heartbeats("上报心跳成功");
    const MainlandSignInOptions demo;
    if (!co_await SignInByCode(run, demo))
        co_return;
    const std::string userId = module->Manager.CurrentUserProfile->ID;

    run.Step("the heartbeat starts with the login");
    co_await run.WaitFor([&heartbeats] { return heartbeats.Count() >= 1; }, kAnswerLimitMs,
                         "the first heartbeat was answered");
    // Taken when the wait notices the answer, so it includes the request's round trip: a beat sent
    // at 500 ms and answered 80 ms later gives 580 or a little more. That is why the check below
    // accepts a range.
    const double firstAfterMs = GameTimeMs() - *loginAtMs;
    run.Note(platform::Format("[game] first heartbeat answered {0} ms of game time after the login",
                              static_cast<long long>(firstAfterMs)));
    run.Check(firstAfterMs >= 500 && firstAfterMs < 120000,
              "the first heartbeat went out 0.5 s after the login, not later than the period");

    co_await FetchBindingStatus(run);
    co_await RefreshProfile(run, userId);

    run.Step("the game signs out: the heartbeat stops");
    // Created just before the logout so that it counts this stop alone. The check follows without
    // a co_await, so Logout must log the line and clear the token before it returns.
    LogLineCounter stopped("结束心跳上报");
    Account::ZeltoAccount::Logout();
    run.Check(stopped.Count() == 1 && !module->InnerToken(), "signed out, the heartbeat stopped");
    const int before = heartbeats.Count();
    {
        // At a scale of 60, 150 s of game time pass in about 2.5 s; unscaled they would not fit
        // the 15 s limit. The braces end the scope right after the wait.
        TimeScaleScope fast(60);
        const double from = GameTimeMs();
        co_await run.WaitFor([from] { return GameTimeMs() - from >= kQuietGameMs; }, kAnswerLimitMs,
                             "150 s of game time passed");
    }
    run.Check(heartbeats.Count() == before, "no heartbeat after the logout");
}

platform::Task<void> DeleteScenario(ScenarioRun& run) {
    Account::ZeltoAccount::SetDebugLog(true);
    const auto module = AccountModule();
    MainlandSignInOptions who;
    who.phone = "13911112222";  // made by its first login; the demo account stays as it is
    if (!co_await SignInByCode(run, who))
        co_return;

    run.Step("the game asks for the deletion with the code sent to the bound phone");
    // One flow object serves both steps: it sends the code, then carries the typed code into
    // DeleteAccount.
    auto api = Account::ZeltoAccount::API().CreateDeleteAccountWithCodeFlow();
    auto sent = std::make_shared<Answers>();
    api->SendSmsCode([sent](const std::string& result, Account::SendCodeSdkErrorPtr error) {
        // Success needs both the word "success" and no error; anything else counts as a failure,
        // even with a null error.
        if (result == "success" && !error)
            sent->Succeed();
        else
            sent->Fail(error);
    });
    co_await run.WaitFor([&sent] { return sent->Done(); }, kAnswerLimitMs,
                         "the deletion code request was answered");
    run.Check(sent->ok, "the deletion code was sent");
    api->Code = kDevelopmentCode;
    auto deleted = std::make_shared<Answers>();
    // Sampled inside the callback, because the local logout has cleared the token by the time the
    // wait resumes.
    auto signedInThen = std::make_shared<bool>(false);
    // Whole days from now to the deadline, with an hour added before the division to absorb
    // elapsed seconds. With 5 s gone from 16 days, 1382395 + 3600 divided by 86400 gives 16;
    // without the hour it would give 15.
    auto days = std::make_shared<std::int64_t>(0);
    Account::ZeltoAccount::API().DeleteAccount(
        api, Account::DeleteAccountCallable(
                 [&run, deleted, signedInThen, days, module](std::int64_t deadline) {
                     *signedInThen = module->InnerToken() != nullptr;
                     *days = (deadline - static_cast<std::int64_t>(std::time(nullptr)) + 3600) / 86400;
                     run.Note(platform::Format("[game] deletion requested: deadline {0}, in {1} days",
                                               deadline, *days));
                     deleted->Succeed();
                 },
                 [deleted](Account::DeleteAccountErrorPtr e) { deleted->Fail(e); }));
    co_await run.WaitFor([&deleted] { return deleted->Done(); }, kAnswerLimitMs,
                         "the deletion was answered");
    run.Check(deleted->ok && *days == 16, "the deletion takes effect in 16 days");
    run.Check(*signedInThen, "the game was still signed in when it heard the deadline");
    run.Check(!module->InnerToken() && !module->Profile(), "then the local logout");

    run.Step("a login again meets the cooling-off period: the game revokes and continues");
    auto revokes = std::make_shared<Answers>();
    // Set only for the second login. The revoke answers later, so its callbacks keep copies of the
    // delegates, and each outcome calls one of them: continue after a success, break after a
    // failure.
    who.onCooldown = [&run, revokes](Account::ContinueLoginDelegate continueLogin,
                                     Account::BreakLoginDelegate breakLogin) {
        run.Note("[game] cooling-off interrupt: the game revokes the deletion");
        Account::ZeltoAccount::API().RevokeDeleteAccount(Account::RevokeDeleteAccountCallable(
            [revokes, continueLogin] {
                // Recorded before the login continues, so the result is in place when SignInByCode
                // returns and the checks read it.
                revokes->Succeed();
                continueLogin();
            },
            [revokes, breakLogin](Account::RevokeDeleteAccountErrorPtr e) {
                revokes->Fail(e);
                breakLogin();
            }));
    };
    const bool again = co_await SignInByCode(run, who);
    // Fails with a count of 0 if the interrupt never came, and with 2 if it came twice.
    run.Check(revokes->count == 1 && revokes->ok, "the deletion was revoked once");
    run.Check(again, "the login succeeded after the revoke");
}

}  // namespace sample
