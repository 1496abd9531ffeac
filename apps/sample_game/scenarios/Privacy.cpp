// Scenario "privacy": no consent yet, the consent dialog opens (the UI walk
// scripts/ui/privacy-agree.json shoots it in portrait and landscape, clicks
// the terms link and agrees); consent is stored and the version fetch
// reaches the backend. With a raised backend version (run.sh
// --agreement-version 4, walk scripts/ui/privacy-update.json) the fetch
// withdraws the stored consent; the game's next check shows the update
// texts and the walk agrees again.
#include <memory>
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "platform/base/Format.h"
#include "platform/engine/Player.h"
#include "platform/ui/Screen.h"
#include "sdk/player_services/privacy/InnerDataStorage.h"
#include "sdk/player_services/privacy/ZeltoPrivacy.h"

namespace sample {
namespace {

namespace Privacy = Quorvel::Sdk::Privacy;
constexpr std::int64_t kDialogLimitMs = 60000;
constexpr std::int64_t kFetchLimitMs = 10000;
// The texts this game ships.
constexpr int kShippedVersion = 1;

// Opens the dialog; the returned count grows when the user answered.
std::shared_ptr<int> OpenDialog() {
    auto confirmed = std::make_shared<int>(0);
    Privacy::ZeltoPrivacy::Agreement().OpenUI([confirmed] { ++*confirmed; });
    return confirmed;
}

}  // namespace

platform::Task<void> PrivacyScenario(ScenarioRun& run) {
    Privacy::ZeltoPrivacy::SetDebugLog(true);
    Privacy::ZeltoPrivacy::Initialize(Privacy::PrivacyInit(std::string("demo-app"), "official"));
    auto& agreement = Privacy::ZeltoPrivacy::Agreement();
    const std::string pages = run.BackendUrl() + "/pages/agreement/";
    agreement.SetTermsOfUseURL(pages + "usage.html");
    agreement.SetPrivacyProtocolURL(pages + "privacy.html");
    agreement.SetChildProtocolURL(pages + "child.html");
    agreement.SetVersion(kShippedVersion);

    run.Step("no consent yet: the dialog opens");
    run.Check(!agreement.IsAgreementAccepted, "IsAgreementAccepted is false");
    {
        LogLineCounter fetched(" 响应体 -> ");
        auto answered = OpenDialog();
        if (!co_await run.WaitFor([&answered] { return *answered > 0; }, kDialogLimitMs,
                                  "the user answered the dialog"))
            co_return;
        run.Check(agreement.IsAgreementAccepted, "the user agreed");
        run.Check(Privacy::InnerDataStorage::Instance().Get<bool>(
                      Privacy::AgreementService::kZeltoSDKAgreement, false),
                  "consent is stored");
        run.Step("the version fetch reaches the backend");
        co_await run.WaitFor([&] { return fetched.Count() > 0; }, kFetchLimitMs, "the version answer arrived");
    }
    co_await run.WaitFor([&] { return agreement.RemoteVersion() > 0; }, kFetchLimitMs, "a remote version is stored");
    run.Note(platform::Format("local version {0}, remote version {1}", agreement.LocalVersion(),
                              agreement.RemoteVersion()));
    if (agreement.RemoteVersion() <= kShippedVersion) {
        run.Check(!agreement.IsUpdate(), "no update is known");
        co_return;
    }

    run.Step("a newer agreement on the server withdrew the stored consent");
    run.Check(!Privacy::InnerDataStorage::Instance().Get<bool>(Privacy::AgreementService::kZeltoSDKAgreement, true),
              "the stored consent is false (this run keeps its flag)");
    agreement.SetVersion(kShippedVersion);
    run.Check(agreement.IsUpdate(), "IsUpdate: the dialog shows the update texts");
    auto answered = OpenDialog();
    if (!co_await run.WaitFor([&answered] { return *answered > 0; }, kDialogLimitMs,
                              "the user answered the update dialog"))
        co_return;
    run.Check(agreement.IsAgreementAccepted && agreement.LocalVersion() == agreement.RemoteVersion(),
              platform::Format("agreed again, local version {0}", agreement.LocalVersion()));
}

}  // namespace sample
