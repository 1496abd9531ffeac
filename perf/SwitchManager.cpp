/*
 * Carries one switch request from its start to a callback. Begin registers a per-frame check and
 * starts either a web request, which OnUpdate polls, or a worker request; both are given Shared
 * for the outcome. Once the state leaves Wait and GettIng, OnUpdate unregisters itself and either
 * calls the quit callback on an error or fills the table and hands the list to CheckOpenFeature.
 */
#include "perf/SwitchManager.h"

#include <optional>

#include "perf/PerfAnalyzerToken.h"
#include "perf/SwitchRequest.h"
#include "perf/UpdateRegister.h"
#include "platform/engine/Player.h"
#include "platform/net/WebRequest.h"

namespace Quorvel::Perf::detail {
namespace {

std::optional<std::int64_t> gDelayMs;    // tests; main thread
std::optional<std::int64_t> gTimeoutMs;  // tests; main thread

constexpr const char* kCheckOp = "SwitchManager.OnUpdate";

}  // namespace

SwitchManager::SwitchManager(std::function<void()> start, std::function<void()> quit)
    : onStartFeature(std::move(start)),
      onQuit(std::move(quit)),
      shared(std::make_shared<Shared>()) {}

SwitchManager::~SwitchManager() {
    // A worker may still hold Shared after the manager has gone; the flag and the cancel are how
    // it learns that.
    shared->cancelled = true;
    shared->cancel.Cancel();
}

void SwitchManager::SetTimingForTest(std::optional<std::int64_t> delayMs,
                                     std::optional<std::int64_t> timeoutMs) {
    gDelayMs = delayMs;
    gTimeoutMs = timeoutMs;
}

void SwitchManager::Begin(bool webPlayer) {
    // The registered check must not keep the manager alive, so it holds a weak pointer and does
    // nothing once that has expired.
    std::weak_ptr<SwitchManager> weak = weak_from_this();
    UpdateRegister::AddUpdate({this, kCheckOp, [weak](float) {
                                   if (auto self = weak.lock())
                                       self->OnUpdate();
                               }});
    const auto timeoutMs = gTimeoutMs.value_or(3000);
    if (webPlayer) {
        requestUrl = WebUrl();
        request = StartWebRequest(*shared, requestUrl, timeoutMs);
        return;
    }
    requestUrl = WorkerUrl();
    auto& player = platform::Player::Current();
    WorkerRequest req;
    req.url = requestUrl;
    req.token = PerfAnalyzerToken::GetToken();
    req.delayMs = gDelayMs.value_or(500);
    req.timeoutMs = timeoutMs;
    req.log = &player.Log();
    req.clock = &player.Clock();  // the pool is joined before the Player's clock goes
    std::weak_ptr<Shared> weakShared = shared;
    auto* log = req.log;
    auto* clock = req.clock;
    // Applier is called here, while the manager surely exists; the callback itself touches only
    // Shared. If Shared has gone, the body counts as refused.
    req.apply = [weakShared, log, clock, apply = Applier()](const std::string& body) {
        auto s = weakShared.lock();
        return s && apply(body, *s, clock->UtcNowMs() / 1000, *log);
    };
    StartWorkerRequest(shared, std::move(req));
}

void SwitchManager::OnUpdate() {
    const auto keep = shared_from_this();  // a callback may clear and drop this manager
    // Set only on the web player. Polled before the state is read, so an outcome stored by the
    // poll is handled in the same frame.
    if (request) {
        auto& player = platform::Player::Current();
        const auto apply = Applier();
        PollWebRequest(request, requestUrl, *shared, player.Log(), [&](const std::string& body) {
            return apply(body, *shared, player.Clock().UtcNowMs() / 1000, player.Log());
        });
    }
    const auto state = shared->upLoadState.load(std::memory_order_acquire);
    if (state == UrlState::Wait || state == UrlState::GettIng)
        return;
    // Unregistered before a callback can run, so a later frame cannot call one again.
    UpdateRegister::RemoveUpdate({this, kCheckOp, {}});
    if (state == UrlState::Error) {
        // Called through a copy, because the callback may call Clear, which would otherwise
        // destroy the function while it runs.
        if (auto quit = onQuit)
            quit();
        return;
    }
    // The table is empty until this point, so earlier queries get CheckOpen's true and
    // CheckValueInt's 0.
    funcDatas = Rows();
    CheckOpenFeature(shared->getFeatureInfo);
}

void SwitchManager::CheckOpenFeature(const std::string& openFeature) {
    platform::Player::Current().Log().Log("[Perfanalyzer] 关闭的功能列表【" + openFeature + "】");
    // Tested first because "-1" is the order to stay off and not a list of ids; the start callback
    // is then not called.
    if (openFeature == "-1") {
        if (auto quit = onQuit)
            quit();
        return;
    }
    if (!openFeature.empty())
        CloseListed(funcDatas, openFeature);
    if (auto start = onStartFeature)
        start();
}

bool SwitchManager::CheckOpen(std::string_view sign) const {
    for (const auto& row : funcDatas) {
        if (row.sign == sign)
            return row.value == "1";
    }
    // An empty table, as before the reply or after Clear, ends here too.
    return true;
}

bool SwitchManager::CheckOpen(std::int32_t id) const {
    for (const auto& row : funcDatas) {
        if (row.id == id)
            return row.value == "1";
    }
    return true;
}

std::int32_t SwitchManager::CheckValueInt(std::int32_t id) const {
    for (const auto& row : funcDatas) {
        // An open row's "1" gives 1; text that does not parse gives 0, like a missing row.
        if (row.id == id)
            return ParseInt32(row.value).value_or(0);
    }
    return 0;
}

SwitchManager::UrlState SwitchManager::State() const {
    return shared->upLoadState.load(std::memory_order_acquire);
}

void SwitchManager::Clear() {
    // Withdraws the static pointer first, so the static queries no longer reach a manager that is
    // being emptied.
    Forget();
    onStartFeature = nullptr;
    onQuit = nullptr;
    request.reset();
    UpdateRegister::RemoveUpdate({this, kCheckOp, {}});
    funcDatas.clear();
    shared->cancelled = true;
    shared->cancel.Cancel();
}

}  // namespace Quorvel::Perf::detail
