/*
 * Splits an address at "://" and again at the first '/', '?' or '#', then judges the scheme and
 * the authority separately. User info is refused before the scheme matters, https then needs only
 * an authority that does not begin with ':', and http goes on to the loopback and port checks. Any
 * other scheme is refused.
 */
#include "platform/base/ServerUrl.h"

#include <algorithm>

#include "platform/base/Text.h"

namespace platform {
namespace {

bool IsPort(std::string_view text) {
    // Five digits at most keep the sum below 100000, so the int cannot overflow. "65536" and "0"
    // fail the range test below, while "00080" passes as 80.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value > 0 && value <= 65535;
}

// "<host>[:<port>]" with a loopback host.
bool IsLoopbackAuthority(std::string_view authority) {
    std::string_view host = authority;
    std::string_view rest;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        // The brackets stay in the host because IsLoopbackHost compares with "[::1]": "[::1]:8080"
        // gives "[::1]" and ":8080".
        host = authority.substr(0, close + 1);
        rest = authority.substr(close + 1);
    } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        rest = authority.substr(colon);
    }
    if (!IsLoopbackHost(host))
        return false;
    // A colon with nothing after it is refused, as IsPort rejects an empty text.
    return rest.empty() || (rest.front() == ':' && IsPort(rest.substr(1)));
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
    return host == "127.0.0.1" || host == "[::1]" || EqualsIgnoreCaseAscii(host, "localhost");
}

bool IsAllowedServerUrl(std::string_view url) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos)
        return false;
    const std::string_view scheme = url.substr(0, schemeEnd);
    const std::string_view afterScheme = url.substr(schemeEnd + 3);
    const std::size_t authorityEnd = std::min(afterScheme.find_first_of("/?#"), afterScheme.size());
    const std::string_view authority = afterScheme.substr(0, authorityEnd);
    const std::string_view rest = afterScheme.substr(authorityEnd);
    if (authority.empty() || authority.find('@') != std::string_view::npos)
        return false;
    if (EqualsIgnoreCaseAscii(scheme, "https"))
        return authority.front() != ':';
    if (EqualsIgnoreCaseAscii(scheme, "http"))
        return IsLoopbackAuthority(authority) && (rest.empty() || rest.front() == '/');
    return false;
}

}  // namespace platform
