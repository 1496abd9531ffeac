/*
 * Turns the command line into one PlayerFlags value. A table maps each value-taking flag to a
 * lambda that stores the value and reports whether it is acceptable; the loop reads the arguments
 * from left to right and stops at the first bad one. Since a bad value makes the whole parse
 * return nullopt, a lambda may write its field before checking it. Small helpers handle numbers,
 * network names and game arguments, and the data and assets folders are made absolute once the
 * loop has accepted everything.
 */
#include "apps/player/PlayerFlags.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>
#include <string_view>

#include "platform/base/ServerUrl.h"

// The default UI font (platform::ui::kDefaultFontPath; the flag parser
// does not link the UI layer).
#define QUORVEL_PLAYER_DEFAULT_FONT "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

namespace player {

namespace {

// Accepts the text only when the whole of it is a number. from_chars skips no leading spaces and
// takes no plus sign, and for an int it stops at the dot of "60.5", so ptr differs from end and
// the result is false. An empty or out-of-range text is refused through ec and leaves `out` as it
// was, but "12x" is refused after 12 has been stored.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Built at the first call and shared afterwards; the returned reference lets callers compare
// find() and end() of the same map.
const std::map<std::string, platform::InternetReachability>& NetworkNames() {
    static const std::map<std::string, platform::InternetReachability> names = {
        {"wifi", platform::InternetReachability::ReachableViaLocalAreaNetwork},
        {"carrier", platform::InternetReachability::ReachableViaCarrierDataNetwork},
        {"none", platform::InternetReachability::NotReachable},
    };
    return names;
}

// "KEY=VALUE" with a key of letters, digits, '_', '-' or '.'.
bool ParseGameArg(const std::string& text, std::pair<std::string, std::string>& out) {
    const std::size_t eq = text.find('=');
    // Position 0 means an empty key, npos means there is no '='; both are refused.
    if (eq == 0 || eq == std::string::npos)
        return false;
    const std::string key = text.substr(0, eq);
    // Taking the character as unsigned char keeps bytes above 127 from reaching isalnum as
    // negative values, which it does not allow.
    if (!std::all_of(key.begin(), key.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_' || c == '-' || c == '.';
        }))
        return false;
    // Only the first '=' splits: "target=a=b" gives the key "target" and the value "a=b", and
    // "target=" gives an empty value.
    out = {key, text.substr(eq + 1)};
    return true;
}

}  // namespace

// Looks at the key alone, so "scenario=" with an empty value counts too.
bool PlayerFlags::RunsScenario() const {
    return std::any_of(gameArgs.begin(), gameArgs.end(),
                       [](const auto& pair) { return pair.first == "scenario"; });
}

// A string literal, joined with the font macro at compile time, so the pointer stays valid for the
// whole run and must not be freed. The text is not built from the parser's table: a flag, default
// or limit changed there has to be changed here as well.
const char* PlayerUsage() {
    return "usage: quorvel_player [--content-url URL] [--report-url URL] [--sdk-url URL]\n"
           "         [--agreement-url URL]\n"
           "         [--data DIR] [--assets DIR] [--dll NAME] [--fps N] [--time-scale X]\n"
           "         [--frames-after-handoff N] [--linger-ms N] [--max-seconds N]\n"
           "         [--network wifi|carrier|none] [--game-arg KEY=VALUE]... [--screen WxH]\n"
           "         [--orientation portrait|portrait-upside-down|landscape-left|landscape-right|\n"
           "                        auto-rotation|unknown]\n"
           "         [--frames DIR] [--frame-every N] [--ui-script FILE] [--font FILE] [--help]\n"
           "         [--perf-console]\n"
           "         [--open-urls browser|log]\n"
           "         [--privacy-url URL]\n"
           "         [--platform android|iphone|linux|webgl|windows|osx|editor]\n"
           "         [--pay-outcome success|cancel|fail:<code>[:<message>]|hang] [--pay-delay MS]\n"
           "  --content-url         content server, scheme and host\n"
           "  --report-url          launch-report server, scheme and host\n"
           "  --sdk-url             SDK API gateway of the DevelopLocal environment (both targets)\n"
           "                        and its user-centre page host\n"
           "  --invitation-url      SDK API gateway of the Invitation environment (both targets)\n"
           "  --privacy-url         base of the privacy module's agreement-version request\n"
           "  --agreement-url       the account agreement pages under URL (user_agreement.html,\n"
           "                        privacy_policy.html, child_privacy.html)\n"
           "                        (server addresses: https, or plain http to 127.0.0.1, ::1 or\n"
           "                        localhost only)\n"
           "  --data                persistent data folder (default ./player-data)\n"
           "  --assets              read-only assets folder (with AOTDlls)\n"
           "  --dll                 the game-logic module's name in the package\n"
           "  --time-scale          speed of game time (retry waits), default 1\n"
           "  --frames-after-handoff  frames run after the hand-over, default 180 (not while a\n"
           "                        scenario runs: the game ends the run)\n"
           "  --linger-ms           real time run after a give-up, default 2000\n"
           "  --max-seconds         longest run, default 120\n"
           "  --network             reachability the engine reports, default wifi\n"
           "  --platform            the platform the engine runs as, default android\n"
           "  --game-arg            a launch argument of the game (repeatable), e.g.\n"
           "                        scenario=sdk-config, target=overseas\n"
           "  --screen              screen size the engine reports, default 1920x1080\n"
           "  --orientation         screen orientation the engine reports (a portrait one on a wider\n"
           "                        screen swaps its size); default: by the size\n"
           "  --frames              write the screen as PNG files into DIR (frame-NNNNNN.png\n"
           "                        every --frame-every frames, default 30, and shot-NAME.png)\n"
           "  --ui-script           a UI walk: a JSON list of steps (wait, click, type, focus,\n"
           "                        blur, toggle, link, tap, advance, orientation, shot, expect) run on\n"
           "                        the real clock\n"
           "  --font                the UI font, default " QUORVEL_PLAYER_DEFAULT_FONT "\n"
           "  --perf-console        the analyzer's debug console as text lines (its view opens\n"
           "                        when the game starts the analyzer with the console)\n"
           "  --open-urls           browser (default: xdg-open) or log (one line, no browser)\n"
           "  --pay-outcome         what the Linux payment SDK answers a payment, default success\n"
           "  --pay-delay           real time before each answer of the payment SDK, default 0\n"
           "  --help                this text\n"
           "exit code: 0 handed over (or the game's own code when it asked to quit with one),\n"
           "  1 the boot gave up or failed, 2 bad flags, 3 the longest run passed first,\n"
           "  5 the UI walk failed, or had not finished when the game quit\n";
}

// `error` is written only together with a nullopt return. A flag given twice keeps its last value,
// except --game-arg, which adds to the list.
std::optional<PlayerFlags> ParsePlayerFlags(int argc, const char* const* argv, std::string& error) {
    PlayerFlags flags;
    flags.fontFile = QUORVEL_PLAYER_DEFAULT_FONT;
    flags.dataFolder = std::filesystem::current_path() / "player-data";
    // Held in seconds while parsing, like the flag's value; the default of 120000 ms becomes 120
    // here.
    std::int64_t maxSeconds = flags.maxRunMs / 1000;
    using Setter = std::function<bool(const std::string&)>;
    // The lambdas capture `flags` and `maxSeconds` by reference, so the table is usable only
    // inside this call. In the comma expressions the assignment runs first and the check after the
    // comma is the result.
    const std::map<std::string, Setter> setters = {
        {"--content-url",
         [&](const std::string& v) {
             return flags.contentBaseUrl = v, platform::IsAllowedServerUrl(v);
         }},
        {"--report-url",
         [&](const std::string& v) {
             return flags.reportBaseUrl = v, platform::IsAllowedServerUrl(v);
         }},
        {"--sdk-url",
         [&](const std::string& v) {
             return flags.sdkBaseUrl = v, platform::IsAllowedServerUrl(v);
         }},
        {"--invitation-url",
         [&](const std::string& v) {
             return flags.invitationBaseUrl = v, platform::IsAllowedServerUrl(v);
         }},
        {"--privacy-url",
         [&](const std::string& v) {
             return flags.privacyBaseUrl = v, platform::IsAllowedServerUrl(v);
         }},
        {"--agreement-url",
         [&](const std::string& v) {
             return flags.agreementBaseUrl = v, platform::IsAllowedServerUrl(v);
         }},
        {"--network",
         [&](const std::string& v) {
             const auto it = NetworkNames().find(v);
             // The `, true` makes a known name succeed whatever was stored; without it the &&
             // would test the assigned value itself.
             return it != NetworkNames().end() && (flags.network = it->second, true);
         }},
        {"--platform",
         [&](const std::string& v) {
             const auto parsed = platform::ParseRuntimePlatform(v);
             return parsed && (flags.platform = *parsed, true);
         }},
        {"--game-arg",
         [&](const std::string& v) {
             std::pair<std::string, std::string> pair;
             // The push runs only when the pair parsed, and accepted pairs keep their command-line
             // order.
             return ParseGameArg(v, pair) && (flags.gameArgs.push_back(std::move(pair)), true);
         }},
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
             // Zero is accepted here and for --linger-ms and --pay-delay, while --fps,
             // --time-scale, --frame-every and --max-seconds need more than zero.
             return ParseNumber(v, flags.framesAfterHandoff) && flags.framesAfterHandoff >= 0;
         }},
        {"--linger-ms",
         [&](const std::string& v) {
             return ParseNumber(v, flags.lingerAfterGiveUpMs) && flags.lingerAfterGiveUpMs >= 0;
         }},
        {"--screen",
         [&](const std::string& v) {
             // For "1280x720" the 'x' is at 4, so "1280" goes to the width and "720" to the
             // height. A second 'x' stays in the height part, where ParseNumber refuses it, as it
             // does a missing side. Both sides must lie in 1 to 8192.
             const auto x = v.find('x');
             return x != std::string::npos && ParseNumber(v.substr(0, x), flags.screenWidth) &&
                    ParseNumber(v.substr(x + 1), flags.screenHeight) && flags.screenWidth > 0 &&
                    flags.screenHeight > 0 && flags.screenWidth <= 8192 && flags.screenHeight <= 8192;
         }},
        {"--orientation",
         [&](const std::string& v) {
             // An unknown name leaves the optional empty, and that is what refuses the flag.
             flags.orientation = platform::ui::ParseScreenOrientation(v);
             return flags.orientation.has_value();
         }},
        {"--frames", [&](const std::string& v) { return flags.framesFolder = v, !v.empty(); }},
        {"--frame-every",
         [&](const std::string& v) { return ParseNumber(v, flags.frameEvery) && flags.frameEvery > 0; }},
        {"--ui-script", [&](const std::string& v) { return flags.uiScript = v, !v.empty(); }},
        {"--font", [&](const std::string& v) { return flags.fontFile = v, !v.empty(); }},
        {"--open-urls",
         [&](const std::string& v) {
             // The comparison is stored first, then the word is checked: "browser" stores false
             // and so undoes an earlier "log".
             return flags.openUrlsLogOnly = v == "log", v == "log" || v == "browser";
         }},
        {"--pay-outcome", [&](const std::string& v) { return flags.payOutcome = v, !v.empty(); }},
        {"--pay-delay",
         [&](const std::string& v) { return ParseNumber(v, flags.payDelayMs) && flags.payDelayMs >= 0; }},
        {"--max-seconds",
         [&](const std::string& v) { return ParseNumber(v, maxSeconds) && maxSeconds > 0; }},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // Arguments after --help are not looked at, but a bad one before it has already ended the
        // parse with an error. This return also skips the steps after the loop, so the folders
        // stay as given.
        if (flag == "--help" || flag == "-h") {
            flags.help = true;
            return flags;
        }
        // Takes no value, so it is handled before the table, whose entries all consume the next
        // argument.
        if (flag == "--perf-console") {
            flags.perfConsole = true;
            continue;
        }
        auto it = setters.find(flag);
        if (it == setters.end()) {
            error = "unknown flag " + flag;
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            error = "missing value for " + flag;
            return std::nullopt;
        }
        // The next argument is taken as it stands, even if it looks like a flag: "--data --help"
        // names a folder "--help". The increment keeps the loop from reading the value again as a
        // flag.
        const std::string value = argv[++i];
        if (!it->second(value)) {
            error = "bad value for " + flag + ": " + value;
            return std::nullopt;
        }
    }
    // Back to milliseconds: --max-seconds 5 gives 5000.
    flags.maxRunMs = maxSeconds * 1000;
    // The metadata loader reads files by absolute path.
    flags.dataFolder = std::filesystem::absolute(flags.dataFolder);
    // An assets folder that was not given stays empty, so it can still be told from a named one.
    // The frames, script and font paths are kept as typed.
    if (!flags.assetsFolder.empty()) {
        flags.assetsFolder = std::filesystem::absolute(flags.assetsFolder);
    }
    return flags;
}

}  // namespace player
