/*
 * Feeds URL texts to the parser and compares the parts it returns, or expects an empty result for
 * texts it must refuse.
 */
#include "platform/websocket/WebSocket.h"

#include <gtest/gtest.h>

namespace {

using platform::WebSocketUri;

TEST(WebSocketUri, ParsesPlainWebSocketUrls) {
    struct Case {
        const char* url;
        const char* host;
        std::uint16_t port;
        const char* target;
        const char* hostHeader;
    };
    const Case cases[] = {
        {"ws://127.0.0.1:6089/client", "127.0.0.1", 6089, "/client", "127.0.0.1:6089"},
        {"WS://Example.local/client?a=1", "Example.local", 80, "/client?a=1", "Example.local:80"},
        {"ws://10.0.0.5:6089", "10.0.0.5", 6089, "/", "10.0.0.5:6089"},
        {"ws://host?x=1#frag", "host", 80, "/?x=1", "host:80"},
        {"ws://[::1]:6089/client#frag", "::1", 6089, "/client", "[::1]:6089"},
        {"ws://[::1]/", "::1", 80, "/", "[::1]:80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto uri = WebSocketUri::Parse(c.url);
        ASSERT_TRUE(uri.has_value());
        EXPECT_EQ(uri->host, c.host);
        EXPECT_EQ(uri->port, c.port);
        EXPECT_EQ(uri->target, c.target);
        EXPECT_EQ(uri->HostHeader(), c.hostHeader);
    }
}

TEST(WebSocketUri, RefusesWhatIsNoPlainWebSocketUrl) {
    // Ports 0 and 65536 fall just outside the accepted range, and a colon without digits is
    // refused too.
    const char* cases[] = {
        "", "ws://", "ws:///client", "http://127.0.0.1/client", "wss://127.0.0.1/client",
        "ws://user@127.0.0.1/", "ws://127.0.0.1:0/", "ws://127.0.0.1:65536/", "ws://127.0.0.1:x/",
        "ws://127.0.0.1:/", "ws://[::1/", "ws://[]/", "ws://[::1]x/", "ws://a b/", "ws://host/pa th",
        "ws://host/\r\nInjected: 1",
    };
    for (const char* url : cases) EXPECT_FALSE(WebSocketUri::Parse(url).has_value()) << url;
}

}  // namespace
