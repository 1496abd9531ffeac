/*
 * Logs the URL and hands it to the core at construction; the connection starts only with Open.
 */
#include "perf/report/live/WSocketClientHelp.h"

namespace Quorvel::Perf {

WSocketClientHelp::WSocketClientHelp(const std::string& url, const WebSocketClientSettings& settings,
                                     platform::EngineLog* log)
    : detail::WebSocketClientCore(settings, log) {
    Info("WS Url:" + url);
    SetUri(url);
}

}  // namespace Quorvel::Perf
