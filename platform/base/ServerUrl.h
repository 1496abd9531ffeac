#pragma once
// The one rule for server addresses: plain http only to this machine's
// loopback (127.0.0.1, ::1 or localhost), everything else https.
#include <string_view>

namespace platform {

// "127.0.0.1", "localhost" (any case) or "[::1]".
bool IsLoopbackHost(std::string_view host);

// True for "https://<host>..." and for "http://<loopback host>[:<port>]"
// followed by nothing or a path ("/..."). User info, an empty host or a port
// that is not a number refuse the address (so "http://127.0.0.1:1@host"
// cannot reach another host). Schemes are read in any case.
bool IsAllowedServerUrl(std::string_view url);

}  // namespace platform
