#pragma once
// What PrefWSSocketClientStandard and WSocketClientHelp share: the socket
// of the current connection, the connection task (connect, the first
// message, the receive loop), the sends and the close task. Every task runs
// on the client's own I/O thread (one platform::WebSocketLoop per client,
// started by the first Open); the events are raised there, never under the
// client's lock.
//
// Destroying the client ends the connection (aborted, unless a close
// handshake is under way, which gets at most the close time-out) and waits
// for the I/O thread for at most that long; no event is raised after that.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "perf/report/live/IPrefWebSocketClient.h"
#include "platform/engine/Log.h"

namespace Quorvel::Perf::detail {

class WebSocketConnection;

class WebSocketClientCore {
public:
    // `log`: the engine log for the client's lines, taken on the caller's
    // (main) thread; the current Player's when null.
    WebSocketClientCore(const WebSocketClientSettings& settings, platform::EngineLog* log);
    ~WebSocketClientCore();
    WebSocketClientCore(const WebSocketClientCore&) = delete;
    WebSocketClientCore& operator=(const WebSocketClientCore&) = delete;

    WebSocketOpenEvent& OnOpen();
    WebSocketMessageEvent& OnMessage();
    WebSocketErrorEvent& OnError();
    WebSocketCloseEvent& OnClose();

    void Info(std::string_view line);
    // Parses the URL into the URI and creates a socket for it.
    void SetUri(const std::string& url);
    // Info line "WS Opening:" + openMessage; starts the connection task.
    void Open(const std::string& openMessage);
    bool Send(std::string_view text);
    bool Send(const std::uint8_t* bytes, std::int32_t count);
    void Close(std::uint16_t status, std::string_view description);
    std::optional<platform::WebSocketState> State() const;
    std::uint64_t DroppedSends() const;  // sends the full queue refused

private:
    std::shared_ptr<WebSocketConnection> connection_;
};

// Close () of both clients: normal closure.
inline constexpr std::uint16_t kNormalClosure = 1000;
inline constexpr std::string_view kManualCloseDescription = "手动关闭";

}  // namespace Quorvel::Perf::detail
