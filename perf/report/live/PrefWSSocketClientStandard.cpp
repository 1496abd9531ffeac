/*
 * Adapts the shared websocket core to the client interface, adding only the combined Connect.
 */
#include "perf/report/live/PrefWSSocketClientStandard.h"

namespace Quorvel::Perf {

PrefWSSocketClientStandard::PrefWSSocketClientStandard(const WebSocketClientSettings& settings,
                                                       platform::EngineLog* log)
    : core_(settings, log) {}

void PrefWSSocketClientStandard::Connect(const std::string& url, const std::string& openMessage) {
    core_.Info("[WEB]WSSocketClientStandard Connect to: " + url);
    // Must precede Open: the connection task uses the URL stored here.
    core_.SetUri(url);
    core_.Open(openMessage);
}

}  // namespace Quorvel::Perf
