// Scenario "ui-toasts": the account module's public UI. The public toast
// warns (ZeltoUIToast::ShowWarning), fades in and out and goes; then an
// Alert asks for a press: the scenario passes once its button ran its
// action (pressed by the person, or by the player's UI walk:
// scripts/ui/demo-toasts.json), and the dialog is gone.
#include <memory>
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "platform/ui/UiDriver.h"
#include "sdk/account/ui/Alert.h"
#include "sdk/account/ui/ToastProbe.h"
#include "sdk/account/ui/ToastUI.h"

namespace sample {
namespace {

namespace Account = Quorvel::Sdk::Account;

constexpr std::int64_t kToastLimitMs = 10000;
// Time for the person (or the walk) to press the button.
constexpr std::int64_t kPressLimitMs = 60000;

bool ToastVisible() {
    for (const auto& toast : Account::LiveToasts()) {
        if (toast.object == "ZeltoUIToast" && toast.visible)
            return true;
    }
    return false;
}

}  // namespace

platform::Task<void> UiToastsScenario(ScenarioRun& run) {
    run.Step("the public toast warns for 1.5 s");
    Account::ZeltoUIToast::ShowWarning("请先绑定手机号后再进行支付", 1.5f);
    const auto toasts = Account::LiveToasts();
    run.Check(toasts.size() == 1 && toasts[0].icon == "warning" && toasts[0].alpha == 0,
              "one ZeltoUIToast with its warning icon, opacity 0 at first");
    co_await run.WaitFor(ToastVisible, kToastLimitMs, "the toast fades in");
    co_await run.WaitFor([] { return Account::LiveToasts().empty(); }, kToastLimitMs,
                         "the toast faded out and destroyed itself");

    run.Step("an Alert waits for its button (\"知道了\")");
    auto pressed = std::make_shared<int>(0);
    Account::Alert::Show("提示", "绑定手机号后即可继续", std::nullopt,
                         Account::AlertActionItem("知道了", [pressed] { ++*pressed; }));
    run.Check(platform::ui::UiDriver::Find("AlertView/Panel/Buttons/OK") != nullptr &&
                  platform::ui::UiDriver::Find("AlertView/Panel/Buttons/Cancel") != nullptr &&
                  !platform::ui::UiDriver::IsVisible(*platform::ui::UiDriver::Find("AlertView/Panel/Buttons/Cancel")),
              "the dialog shows the OK button only");
    run.Note("press \"知道了\" (AlertView/Panel/Buttons/OK)");
    // By reference: a lambda that copies into a co_await's temporary is
    // destroyed twice by GCC 12.
    co_await run.WaitFor([&] { return *pressed > 0; }, kPressLimitMs,
                         "the alert's button ran its action");
    co_await platform::NextFrame();
    run.Check(*pressed == 1 && platform::Player::Current().FindRoots("AlertView").empty(),
              "it ran once and the dialog is gone");
}

}  // namespace sample
