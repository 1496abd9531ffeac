/*
 * Times stretches of work with one process-wide stopwatch and writes them to the payment log.
 * LogTimerStart opens a lap, LogTimer logs it and opens the next, and LogTimerEnd logs the sum and
 * clears it. Started at 1000 ms, LogTimer at 1250 writes 250ms and LogTimerEnd at 1400 writes
 * 400ms.
 */
#include "sdk/payments/Logger.h"

#include <chrono>
#include <mutex>

#include "platform/base/Format.h"
#include "platform/base/SecretMasking.h"
#include "platform/engine/Player.h"

namespace Quorvel::Sdk::Payments {
namespace {

struct Stopwatch {
    std::mutex mutex;  // any thread
    bool running = false;
    double startMs = 0;
    double totalMs = 0;
};

Stopwatch& Watch() {
    static Stopwatch watch;
    return watch;
}

double NowMs() {
    if (platform::Player::HasCurrent())
        return platform::Player::Current().UnscaledTimeMs();
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Stops the watch and adds the lap to the total; the lap in ms.
long long StopLap(Stopwatch& w) {
    // A watch that is not running yields a lap of 0, so ending without a start adds nothing.
    const double lap = w.running ? NowMs() - w.startMs : 0;
    w.running = false;
    w.totalMs += lap;
    // Only the returned lap loses its fraction: two laps of 1.6 ms show as 1 each, but total 3.
    return static_cast<long long>(lap);
}

}  // namespace

LogManager& Logger::Manager() {
    static auto* manager = new LogManager();  // lives until the process ends
    return *manager;
}

void Logger::LogTimerStart() {
    auto& w = Watch();
    std::lock_guard lock(w.mutex);
    w.running = true;
    w.startMs = NowMs();
}

void Logger::LogTimer(std::string_view message) {
    auto& w = Watch();
    long long lap = 0;
    {
        // The lock ends with this block, so the log call below runs without it.
        std::lock_guard lock(w.mutex);
        lap = StopLap(w);
        w.running = true;
        w.startMs = NowMs();
    }
    Info(platform::Format("{0} - {1}ms", message, lap));
}

void Logger::LogTimerEnd(std::string_view message) {
    auto& w = Watch();
    long long total = 0;
    {
        std::lock_guard lock(w.mutex);
        StopLap(w);
        total = static_cast<long long>(w.totalMs);
        w.totalMs = 0;
        w.startMs = 0;
    }
    Info(platform::Format("{0} - {1}ms", message, total));
}

std::string MaskedForLog(std::string_view text) {
    return platform::SecretMasking::MaskJsonText(text);
}

}  // namespace Quorvel::Sdk::Payments
