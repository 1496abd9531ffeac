// The one rule for server addresses: https anywhere, plain http to the
// loopback only (and nothing that could smuggle another host past it).
#include <gtest/gtest.h>

#include "platform/base/ServerUrl.h"

namespace {

// Every row goes through IsAllowedServerUrl alone. The accepted rows show that scheme and host
// match in either letter case and that a port, path or query may follow the host. The refused rows
// include a missing scheme, an empty host, a host that merely begins with a loopback name, and
// ports that are empty, 0, above 65535 or followed by other characters.
TEST(ServerUrlTest, HttpsOrPlainHttpToTheLoopbackOnly) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://cdn.example", true},
        {"https://cdn.example:8443/base?x=1", true},
        {"HTTPS://cdn.example", true},
        {"http://127.0.0.1", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.0.0.1:8080/base", true},
        {"http://localhost:9000", true},
        {"http://LocalHost:9000/", true},
        {"HTTP://127.0.0.1:1", true},
        {"http://[::1]:8004", true},
        {"http://[::1]", true},
        {"", false},
        {"127.0.0.1:8080", false},
        {"https://", false},
        {"https://:443", false},
        {"https://user@cdn.example", false},
        {"http://cdn.example", false},
        {"http://10.0.0.2:8004", false},
        {"http://[::2]:80", false},
        {"http://[::1", false},
        {"http://127.0.0.1.cdn.example", false},
        {"http://localhost.cdn.example:80", false},
        {"http://127.0.0.1:80@cdn.example", false},  // user info: the host would be another
        {"http://localhost:x@cdn.example/", false},
        {"http://127.0.0.1@cdn.example", false},
        {"http://127.0.0.1\\@cdn.example", false},
        {"http://127.0.0.1:", false},
        {"http://127.0.0.1:0", false},
        {"http://127.0.0.1:65536", false},
        {"http://127.0.0.1:8080x", false},
        {"http://127.0.0.1#@cdn.example", false},
        {"http://127.0.0.1?@cdn.example", false},
        {"ftp://127.0.0.1", false},
        {"file:///etc/passwd", false},
    };
    for (const auto& c : cases) {
        // The url is streamed because all rows share this line, so a failure would not tell which
        // one broke.
        EXPECT_EQ(platform::IsAllowedServerUrl(c.url), c.allowed) << c.url;
    }
}

TEST(ServerUrlTest, LoopbackHosts) {
    // The IPv6 form carries its brackets, as in a URL; the bare ::1 is refused below.
    for (const char* host : {"127.0.0.1", "localhost", "LOCALHOST", "[::1]"})
        EXPECT_TRUE(platform::IsLoopbackHost(host)) << host;
    for (const char* host : {"", "127.0.0.2", "::1", "localhost.", "0.0.0.0"})
        EXPECT_FALSE(platform::IsLoopbackHost(host)) << host;
}

}  // namespace
