#pragma once
// The client on the platform's websocket (IPrefWebSocketClient's one
// implementation). Connect, Close and Send from any thread; the events come
// on the client's I/O thread.
#include <memory>
#include <optional>

#include "perf/report/live/IPrefWebSocketClient.h"
#include "perf/report/live/WebSocketClientCore.h"

namespace Quorvel::Perf {

class PrefWSSocketClientStandard final : public IPrefWebSocketClient {
public:
    // `log`: the engine log for its lines (the current Player's when null),
    // taken on the main thread.
    explicit PrefWSSocketClientStandard(const WebSocketClientSettings& settings = {},
                                        platform::EngineLog* log = nullptr);

    WebSocketOpenEvent& OnOpen() override { return core_.OnOpen(); }
    WebSocketMessageEvent& OnMessage() override { return core_.OnMessage(); }
    WebSocketErrorEvent& OnError() override { return core_.OnError(); }
    WebSocketCloseEvent& OnClose() override { return core_.OnClose(); }

    // Info line "[WEB]WSSocketClientStandard Connect to: " + url; parses the
    // URL, creates a socket and opens it.
    void Connect(const std::string& url, const std::string& openMessage) override;
    // Starts the connection task; the open message is the first text sent.
    void Open(const std::string& openMessage) { core_.Open(openMessage); }
    // False, sending nothing, unless the connection is open.
    bool Send(std::string_view text) override { return core_.Send(text); }
    // The first count bytes, copied before the call returns.
    bool Send(const std::uint8_t* bytes, std::int32_t count) override { return core_.Send(bytes, count); }
    // Close (1000, "手动关闭").
    void Close() override { Close(detail::kNormalClosure, detail::kManualCloseDescription); }
    // Only the first close of a connection acts.
    void Close(std::uint16_t status, std::string_view description) { core_.Close(status, description); }
    // The socket's state; none without a socket.
    std::optional<platform::WebSocketState> State() const { return core_.State(); }
    std::uint64_t DroppedSends() const { return core_.DroppedSends(); }

private:
    detail::WebSocketClientCore core_;
};

}  // namespace Quorvel::Perf
