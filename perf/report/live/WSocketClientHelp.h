#pragma once
// A client that takes its URL at construction and is opened by its owner
// (no Connect; not an IPrefWebSocketClient). Nothing in the system creates
// it. Same connection, receive, send and close as PrefWSSocketClientStandard.
#include <string>

#include "perf/report/live/WebSocketClientCore.h"

namespace Quorvel::Perf {

class WSocketClientHelp : public detail::WebSocketClientCore {
public:
    // Info line "WS Url:" + url; parses it and creates the socket.
    explicit WSocketClientHelp(const std::string& url, const WebSocketClientSettings& settings = {},
                               platform::EngineLog* log = nullptr);

    using detail::WebSocketClientCore::Close;
    // Close (1000, "手动关闭").
    void Close() { Close(detail::kNormalClosure, detail::kManualCloseDescription); }
};

}  // namespace Quorvel::Perf
