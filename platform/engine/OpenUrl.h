#pragma once
// Opening an address in the system browser. The address goes to "xdg-open"
// as its only argument (posix_spawnp, no shell); the call does not wait for
// it, and a reaper thread collects the child when it ends. Only http and
// https addresses are opened; any other is refused with one warning.
//
// Log lines show the address up to its query ("?params=" and the query are
// left out: they may carry a signed-in user's token).
//
// The player's log mode and the tests replace the opener (`SetUrlOpener`);
// any thread may call these.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// true when the address was handed over (to xdg-open or the set opener);
// false for a refused address or when xdg-open cannot be started (one
// warning line either way).
bool OpenUrl(std::string_view url);

// What an opener receives: the address, unchanged. Its answer is OpenUrl's.
using UrlOpener = std::function<bool(const std::string& url)>;
// Replaces the opener of the process (an empty function restores xdg-open).
void SetUrlOpener(UrlOpener opener);
// The log mode of the player: one Info line "[OpenUrl] open <address>" (cut
// as above) instead of starting a browser.
void SetUrlOpenerLogOnly();

// The address as log lines show it: everything before "?" (and before "#").
std::string UrlForLog(std::string_view url);

// true for an http or https address with a host (ASCII case ignored).
bool IsWebUrl(std::string_view url);

}  // namespace platform
