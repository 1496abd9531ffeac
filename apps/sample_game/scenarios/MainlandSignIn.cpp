/*
 * Signs a user in through the account API, by SMS code or by password, and turns the answers into
 * scenario checks. Both ways fill a login object from the options and pass it to one shared
 * template, which starts the login, waits for the callable and returns its success. The code way
 * first waits for the answer to its SMS request. Callbacks share ownership of the record they
 * write, so one that fires after the wait has ended still writes to live memory.
 */
#include "apps/sample_game/scenarios/MainlandSignIn.h"

#include <memory>

#include "platform/base/Format.h"
#include "sdk/account/ZeltoAccount.h"

namespace sample {
namespace {

namespace Account = Quorvel::Sdk::Account;

constexpr std::int64_t kAnswerLimitMs = 15000;
// The conditions handed to WaitFor capture by reference: GCC destroys a
// lambda temporary of a co_await expression twice.

struct Answered {
    // Raised by success and failure alike, so a wait on it ends with either; `ok` tells them
    // apart.
    int count = 0;
    bool ok = false;
    std::string text;
};

// The login of `flow` and its check; true when the user is signed in.
template <class Flow>
platform::Task<bool> AwaitLogin(ScenarioRun& run, std::shared_ptr<Flow> flow, const char* check) {
    auto login = std::make_shared<Answered>();
    Account::ZeltoAccount::API().Login(
        flow, Account::LoginApiCallable(
                  [&run, login](Account::AccessTokenPtr token, Account::UserProfileView profile) {
                      ++login->count;
                      login->ok = true;
                      run.Note(platform::Format("[game] signed in: user {0}, access token {1}",
                                                profile ? profile->ID : "", token ? "received" : "none"));
                  },
                  [&run, login](Account::LoginApiErrorPtr error) {
                      ++login->count;
                      run.Note(platform::Format("[game] login failed: {0} {1}",
                                                error ? error->Code() : 0,
                                                error ? error->Message() : ""));
                  }));
    co_await run.WaitFor([&login] { return login->count > 0; }, kAnswerLimitMs,
                         "the game's callable was answered");
    // Still false when no answer came, so a refusal and a timeout both return false.
    const bool signedIn = login->ok;
    run.Check(signedIn, check);
    co_return signedIn;
}

}  // namespace

platform::Task<bool> SignInByCode(ScenarioRun& run, const MainlandSignInOptions& options) {
    run.Step("sign in: an API login by SMS code of " + options.phone);
    auto flow = Account::ZeltoAccount::API().CreateLoginWithCodeFlow();
    flow->Account = options.phone;
    auto sent = std::make_shared<Answered>();
    flow->SendSmsCode([sent](const std::string& result, Account::SendCodeSdkErrorPtr error) {
        ++sent->count;
        // Needs both the text "success" and no error; any other result counts as failed and is
        // kept in `text` for the note.
        sent->ok = result == "success" && !error;
        sent->text = error ? platform::Format("{0} {1}", error->Code(), error->Message()) : result;
    });
    co_await run.WaitFor([&sent] { return sent->count > 0; }, kAnswerLimitMs,
                         "the code request was answered");
    // A failed request is noted but doesn't end the sign-in: the login below still runs, and its
    // answer alone decides the return value.
    if (!run.Check(sent->ok, "the login code was sent"))
        run.Note("[game] code request failed: " + sent->text);

    // The code the user would type: the backend's development code.
    flow->Code = kDevelopmentCode;
    // Must be set before AwaitLogin, which starts the login at once.
    flow->OnAccountCooldownInterrupt = options.onCooldown;
    co_return co_await AwaitLogin(run, flow, "signed in by code");
}

platform::Task<bool> SignInByPassword(ScenarioRun& run, const MainlandSignInOptions& options) {
    run.Step("sign in: an API password login of " + options.phone);
    auto flow = Account::ZeltoAccount::API().CreateLoginWithPasswordFlow();
    flow->Account = options.phone;
    flow->Password = kDemoPassword;
    flow->OnAccountCooldownInterrupt = options.onCooldown;
    co_return co_await AwaitLogin(run, flow, "signed in by password");
}

}  // namespace sample
