// Scenario "help": a guest signs in (mainland: the API guest login), then
// the game opens the help page for its user; the Linux customer-service
// wrapper logs the site and the parameter's members (the token masked) and
// hands the address to OpenUrl (logged by run.sh's --open-urls log). Then
// the contact-us notification opens it with an empty user. No line shows
// the session's token or the encoded parameter.
#include <memory>
#include <string>

#include "apps/sample_game/scenarios/GuestSignIn.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Services.h"
#include "sdk/player_services/customer_service/CustomerService.h"

namespace sample {

platform::Task<void> HelpScenario(ScenarioRun& run) {
    namespace Customer = Quorvel::Sdk::Customer;
    namespace Core = Quorvel::Sdk::Core;
    if (!co_await SignInAsGuest(run))
        co_return;
    const auto account =
        Core::ModuleRegister::Service().Get<Core::IRegisterAccountService>(Core::ServiceIdentifier::AccountService);
    const auto inner = account ? account->InnerToken() : nullptr;
    if (!run.Check(inner && !inner->Value().empty(), "the session holds a token"))
        co_return;
    LogLineCounter tokenShown(inner->Value());

    Customer::Logger::Manager().SetEnable(true);
    run.Step("the game opens the help page for its user");
    LogLineCounter wrapper("[ZeltoSdkCustomerWrapper4Engine] OpenCustomerService ");
    auto opened = std::make_shared<int>(0);
    Customer::CustomerInfo info("demo-uid-1", "demo player");
    Customer::ZeltoCustomerService::OpenUI(info, Customer::CustomerCallable([opened] { ++*opened; }, nullptr));
    run.Check(*opened == 1, "the success action ran once the address was handed over");
    run.Check(wrapper.Count() == 1, "the Android-side wrapper got the address");
    run.Check(!Customer::InnerService::Instance().IsRunning, "IsRunning is cleared");

    run.Step("the contact-us notification opens it too");
    Core::NotificationCenter::Default().Post(Customer::kOpenContactUsMessage, nullptr);
    run.Check(wrapper.Count() == 2, "opened with an empty user");
    run.Check(tokenShown.Count() == 0, "no line showed the session's token");
}

}  // namespace sample
