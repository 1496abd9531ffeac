// Scenario "sdk-config": the SDK's server configuration. The first fetch
// stores and announces it; a refresh the backend fails keeps the stored one
// (nothing announced); the refresh after it announces it again. The refresh
// timer runs every 600 s of game time, so the scenario speeds game time up
// while it waits for a refresh.
#include <memory>
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "platform/base/Format.h"
#include "platform/engine/Awaitables.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Services.h"

namespace sample {
namespace {

namespace Sdk = Quorvel::Sdk::Core;

constexpr std::int64_t kFetchLimitMs = 10000;
// 600 s of game time in well under a second of real time.
constexpr double kRefreshTimeScale = 1000;

std::string Describe(const Sdk::AppServerConfigPtr& config) {
    if (!config)
        return "none";
    int logins = 0;
    for (const auto& item : config->AuthItems) logins += item.Enable;
    int payments = 0;
    for (const auto& item : config->PayItems) payments += item.Enable;
    return platform::Format("{0} login option(s), {1} payment option(s) enabled", logins, payments);
}

}  // namespace

platform::Task<void> SdkConfigScenario(ScenarioRun& run) {
    auto config = Sdk::ModuleRegister::Service().Get<Sdk::IRegisterConfiguration>(
        Sdk::ServiceIdentifier::Configuration);
    if (!run.Check(config != nullptr, "the SDK is started (configuration module registered)"))
        co_return;

    int announced = 0;
    Sdk::AppServerConfigPtr lastAnnounced;
    Sdk::NotificationObserver observer;  // after what its handler uses
    Sdk::NotificationCenter::Default().AddObserver(observer,
                                                   Sdk::NotificationSdkKeys::ServerConfigUpdated,
                                                   [&](const Sdk::AppServerConfigPtr& posted) {
                                                       ++announced;
                                                       lastAnnounced = posted;
                                                   });

    run.Step("the first fetch stores the server configuration");
    co_await run.WaitFor([&] { return config->IsUpdated(); }, kFetchLimitMs,
                         "IsUpdated() after the first fetch");
    const Sdk::AppServerConfigPtr stored = config->ServerConfig();
    run.Check(stored != nullptr, "ServerConfig() holds it: " + Describe(stored));
    run.Check(config->ServiceApiBaseURL() == run.BackendUrl(),
              "the SDK's gateway is the development backend " + run.BackendUrl());

    run.Step("the backend fails the next configuration request (like --fail-init-info 1)");
    co_await run.FailNext("init_info", 1);

    run.Step("the refresh timer fires (600 s of game time, sped up) and its fetch fails");
    {
        LogLineCounter failures("获取应用配置失败，500");
        TimeScaleScope fast(kRefreshTimeScale);
        co_await run.WaitFor([&] { return failures.Count() > 0; }, kFetchLimitMs,
                             "the refresh failed with 500");
    }
    const int announcedBefore = announced;
    co_await platform::DelayRealtime(300);
    run.Check(config->ServerConfig() == stored && config->IsUpdated(),
              "the stored configuration is kept (same ServerConfig(), IsUpdated())");
    run.Check(announced == announcedBefore, "nothing was announced for the failed refresh");

    run.Step("the next refresh succeeds and announces the configuration again");
    {
        TimeScaleScope fast(kRefreshTimeScale);
        co_await run.WaitFor([&] { return announced > announcedBefore; }, kFetchLimitMs,
                             "\"quorvel.sdk.server.config.updated\" posted again");
    }
    run.Check(lastAnnounced != nullptr && lastAnnounced == config->ServerConfig(),
              "the announced configuration is the stored one: " + Describe(lastAnnounced));
}

}  // namespace sample
