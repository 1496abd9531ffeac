#pragma once
// The client the live session holds: creates the implementation and raises
// its events as its own (same arguments, on the client's I/O thread).
#include <memory>

#include "perf/report/live/IPrefWebSocketClient.h"
#include "platform/engine/Log.h"

namespace Quorvel::Perf {

class PrefWebSocketClient {
public:
    explicit PrefWebSocketClient(const WebSocketClientSettings& settings = {}, platform::EngineLog* log = nullptr);
    ~PrefWebSocketClient();
    PrefWebSocketClient(const PrefWebSocketClient&) = delete;
    PrefWebSocketClient& operator=(const PrefWebSocketClient&) = delete;

    // A new PrefWSSocketClientStandard.
    static std::unique_ptr<IPrefWebSocketClient> Create(const WebSocketClientSettings& settings,
                                                        platform::EngineLog* log);

    WebSocketOpenEvent& OnOpen() { return onOpen_; }
    WebSocketMessageEvent& OnMessage() { return onMessage_; }
    WebSocketErrorEvent& OnError() { return onError_; }
    WebSocketCloseEvent& OnClose() { return onClose_; }

    void Connect(const std::string& url, const std::string& openMessage) { innerClient_->Connect(url, openMessage); }
    bool Send(std::string_view text) { return innerClient_->Send(text); }
    bool Send(const std::uint8_t* bytes, std::int32_t count) { return innerClient_->Send(bytes, count); }
    void Close() { innerClient_->Close(); }

private:
    std::unique_ptr<IPrefWebSocketClient> innerClient_;
    WebSocketOpenEvent onOpen_;
    WebSocketMessageEvent onMessage_;
    WebSocketErrorEvent onError_;
    WebSocketCloseEvent onClose_;
    // Forwarders from the inner client's events; last, so they go first.
    platform::Subscription openForward_;
    platform::Subscription messageForward_;
    platform::Subscription errorForward_;
    platform::Subscription closeForward_;
};

}  // namespace Quorvel::Perf
