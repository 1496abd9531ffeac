#include "apps/player/PlayerFlags.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <string_view>

namespace player {

namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// https, or plain http to this machine's loopback address only: after the
// loopback host only a port and a path may follow (no user info, so that
// "http://127.0.0.1:1@host" cannot reach another host).
bool IsAllowedServerUrl(const std::string& url) {
    if (url.starts_with("https://")) {
        return url.size() > 8;
    }
    for (std::string_view loopback : {"http://127.0.0.1", "http://localhost"}) {
        if (!url.starts_with(loopback)) {
            continue;
        }
        std::string_view rest = std::string_view(url).substr(loopback.size());
        if (rest.starts_with(':')) {
            const std::size_t end = std::min(rest.find('/'), rest.size());
            const std::string_view port = rest.substr(1, end - 1);
            if (port.empty() || !std::all_of(port.begin(), port.end(),
                                             [](char c) { return c >= '0' && c <= '9'; })) {
                return false;
            }
            rest.remove_prefix(end);
        }
        return rest.empty() || rest.front() == '/';
    }
    return false;
}

}  // namespace

const char* PlayerUsage() {
    return "usage: quorvel_player [--content-url URL] [--report-url URL] [--sdk-url URL]\n"
           "         [--data DIR]\n"
           "         [--assets DIR] [--dll NAME] [--fps N] [--time-scale X]\n"
           "         [--frames-after-handoff N] [--linger-ms N] [--max-seconds N]\n"
           "  --content-url         content server, scheme and host (http only for 127.0.0.1)\n"
           "  --report-url          launch-report server, scheme and host\n"
           "  --sdk-url             SDK API gateway of the DevelopLocal environment (mainland)\n"
           "  --data                persistent data folder (default ./player-data)\n"
           "  --assets              read-only assets folder (with AOTDlls)\n"
           "  --dll                 the game-logic module's name in the package\n"
           "  --time-scale          speed of game time (retry waits), default 1\n"
           "  --frames-after-handoff  frames run after the hand-over, default 180\n"
           "  --linger-ms           real time run after a give-up, default 2000\n"
           "  --max-seconds         longest run, default 120\n";
}

std::optional<PlayerFlags> ParsePlayerFlags(int argc, const char* const* argv, std::string& error) {
    PlayerFlags flags;
    flags.dataFolder = std::filesystem::current_path() / "player-data";
    std::int64_t maxSeconds = flags.maxRunMs / 1000;
    using Setter = std::function<bool(const std::string&)>;
    const std::map<std::string, Setter> setters = {
        {"--content-url",
         [&](const std::string& v) { return flags.contentBaseUrl = v, IsAllowedServerUrl(v); }},
        {"--report-url",
         [&](const std::string& v) { return flags.reportBaseUrl = v, IsAllowedServerUrl(v); }},
        {"--sdk-url",
         [&](const std::string& v) { return flags.sdkBaseUrl = v, IsAllowedServerUrl(v); }},
        {"--data", [&](const std::string& v) { return flags.dataFolder = v, !v.empty(); }},
        {"--assets", [&](const std::string& v) { return flags.assetsFolder = v, !v.empty(); }},
        {"--dll", [&](const std::string& v) { return flags.dllName = v, !v.empty(); }},
        {"--fps", [&](const std::string& v) { return ParseNumber(v, flags.fps) && flags.fps > 0; }},
        {"--time-scale",
         [&](const std::string& v) {
             return ParseNumber(v, flags.timeScale) && flags.timeScale > 0;
         }},
        {"--frames-after-handoff",
         [&](const std::string& v) {
             return ParseNumber(v, flags.framesAfterHandoff) && flags.framesAfterHandoff >= 0;
         }},
        {"--linger-ms",
         [&](const std::string& v) {
             return ParseNumber(v, flags.lingerAfterGiveUpMs) && flags.lingerAfterGiveUpMs >= 0;
         }},
        {"--max-seconds",
         [&](const std::string& v) { return ParseNumber(v, maxSeconds) && maxSeconds > 0; }},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        auto it = setters.find(flag);
        if (it == setters.end()) {
            error = "unknown flag " + flag;
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            error = "missing value for " + flag;
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (!it->second(value)) {
            error = "bad value for " + flag + ": " + value;
            return std::nullopt;
        }
    }
    flags.maxRunMs = maxSeconds * 1000;
    // The metadata loader reads files by absolute path.
    flags.dataFolder = std::filesystem::absolute(flags.dataFolder);
    if (!flags.assetsFolder.empty()) {
        flags.assetsFolder = std::filesystem::absolute(flags.assetsFolder);
    }
    return flags;
}

}  // namespace player
