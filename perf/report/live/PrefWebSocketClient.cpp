/*
 * Wraps one inner client and re-raises its four events as its own, so handlers added here do not
 * depend on which implementation Create picks.
 */
#include "perf/report/live/PrefWebSocketClient.h"

#include "perf/report/live/PrefWSSocketClientStandard.h"

namespace Quorvel::Perf {

PrefWebSocketClient::PrefWebSocketClient(const WebSocketClientSettings& settings, platform::EngineLog* log)
    : innerClient_(Create(settings, log)) {
    // The forwarders capture this, which is one reason the class cannot be copied; they are added
    // before any Connect can run.
    openForward_ = innerClient_->OnOpen().Add([this] { onOpen_.Raise(); });
    messageForward_ = innerClient_->OnMessage().Add(
        [this](WebSocketSender sender, std::string text) { onMessage_.Raise(std::move(sender), std::move(text)); });
    errorForward_ = innerClient_->OnError().Add([this](WebSocketSender sender, platform::WebSocketError error) {
        onError_.Raise(std::move(sender), std::move(error));
    });
    closeForward_ = innerClient_->OnClose().Add([this] { onClose_.Raise(); });
}

PrefWebSocketClient::~PrefWebSocketClient() = default;

std::unique_ptr<IPrefWebSocketClient> PrefWebSocketClient::Create(const WebSocketClientSettings& settings,
                                                                 platform::EngineLog* log) {
    // The only place that names the implementation.
    return std::make_unique<PrefWSSocketClientStandard>(settings, log);
}

}  // namespace Quorvel::Perf
