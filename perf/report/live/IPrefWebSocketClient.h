#pragma once
// The websocket client of the live profiling session. Events are raised on
// the client's I/O thread; adding and removing handlers is safe from any
// thread (platform::Event).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/Event.h"
#include "platform/websocket/WebSocket.h"

namespace Quorvel::Perf {

// The socket that raised an event.
using WebSocketSender = std::shared_ptr<platform::WebSocket>;
using WebSocketOpenEvent = platform::Event<>;                                     // the connection is open
using WebSocketMessageEvent = platform::Event<WebSocketSender, std::string>;      // one whole text message
using WebSocketErrorEvent = platform::Event<WebSocketSender, platform::WebSocketError>;  // connect or receive failed
using WebSocketCloseEvent = platform::Event<>;                                    // a close by Close has finished

struct WebSocketClientSettings {
    platform::WebSocketOptions socket;
    std::size_t maxTextMessageBytes = 64u * 1024u;  // a longer text from the server closes with 1009
};

class IPrefWebSocketClient {
public:
    virtual ~IPrefWebSocketClient() = default;

    virtual WebSocketOpenEvent& OnOpen() = 0;
    virtual WebSocketMessageEvent& OnMessage() = 0;
    virtual WebSocketErrorEvent& OnError() = 0;
    virtual WebSocketCloseEvent& OnClose() = 0;

    virtual void Connect(const std::string& url, const std::string& openMessage) = 0;
    virtual bool Send(std::string_view text) = 0;
    virtual bool Send(const std::uint8_t* bytes, std::int32_t count) = 0;
    virtual void Close() = 0;
};

}  // namespace Quorvel::Perf
