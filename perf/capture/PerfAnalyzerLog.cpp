/*
 * Takes engine log messages on whichever thread logs them and turns a selection into key events on
 * the main thread. OnLogCallbackHandler copies a message into a ring slot, OnUpdate drains the
 * ring, and HandleLog picks a handler by type. The handlers apply the limits, mask the text, drop
 * repeats through one shared hash set and pass the rest to PerfAnalyzerKeyEventMessage. The static
 * counters span the report period, while the hash set and the saved counts are also emptied at
 * each window reset in OnUpdate.
 */
#include "perf/capture/PerfAnalyzerLog.h"

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "perf/report/PerfAnalyzerScreenShot.h"
#include "platform/base/Format.h"
#include "platform/base/SecretMasking.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {

std::atomic<bool> PerfAnalyzerLog::isInit{false};
std::atomic<std::int32_t> PerfAnalyzerLog::logCount{0};
std::atomic<std::int32_t> PerfAnalyzerLog::warningCount{0};
std::atomic<std::int32_t> PerfAnalyzerLog::errorCount{0};
std::atomic<bool> PerfAnalyzerLog::isSaveLog{true};
std::atomic<bool> PerfAnalyzerLog::isSaveWarning{true};

namespace {

// Starting room per slot, not a cap: a longer text is copied whole and makes its slot allocate.
// The 32 slots together reserve about 40 KB.
constexpr std::size_t kConditionReserve = 256;
constexpr std::size_t kStackReserve = 1024;

// FNV-1a, 32 bits.
std::uint32_t Hash32(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (const char c : text) {
        // The cast keeps bytes above 127 from being sign-extended, which would flip the upper 24
        // bits as well. The multiplication wraps modulo 2^32 by design of the hash.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

std::string WithStackTrace(const std::string& condition, const std::string& stackTrace) {
    return platform::Format("Condition:{0}  \nStackTrace: {1}", condition, stackTrace);
}

}  // namespace

PerfAnalyzerLog::PerfAnalyzerLog() {
    for (auto& slot : logQueue.slots) {
        slot.Condition.reserve(kConditionReserve);
        slot.StackTrace.reserve(kStackReserve);
    }
}

PerfAnalyzerLog::~PerfAnalyzerLog() {
    // Covers destruction without OnClear, which sets engineLog to null. The listener has to go
    // before the members do, since its callback holds a raw this and writes into logQueue.
    if (engineLog)
        engineLog->RemoveListener(listenerId);
}

void PerfAnalyzerLog::OnLogCallbackHandler(std::string_view condition,
                                           std::string_view stackTrace, platform::LogType type) {
    if (!isInit.load(std::memory_order_acquire))
        return;
    // Relaxed is enough for tail because only the serialised producers write it; the acquire on
    // head pairs with the release in OnUpdate, so a freed slot is no longer being read.
    const auto tail = logQueue.tail.load(std::memory_order_relaxed);
    // With tail 25 and head 5, 20 entries wait and the message is dropped, uncounted. Both indexes
    // only grow, and the modulo picks the slot: index 33 uses slot 1.
    if (tail - logQueue.head.load(std::memory_order_acquire) >= kMaxWaiting)
        return;
    auto& slot = logQueue.slots[tail % kSlots];
    slot.Condition.assign(condition);
    slot.StackTrace.assign(stackTrace);
    slot.LType = type;
    // Publishing tail comes last: the main thread may read the slot as soon as it sees the new
    // value.
    logQueue.tail.store(tail + 1, std::memory_order_release);
}

std::size_t PerfAnalyzerLog::Waiting() const {
    return static_cast<std::size_t>(logQueue.tail.load(std::memory_order_acquire) -
                                    logQueue.head.load(std::memory_order_relaxed));
}

void PerfAnalyzerLog::OnInit() {
    // Set before the listener is added, so a message arriving right after registration is not
    // turned away.
    isInit.store(true, std::memory_order_release);
    engineLog = &platform::Player::Current().Log();
    listenerId = engineLog->AddMessageListener(
        [this](std::string_view c, std::string_view s, platform::LogType t) {
            OnLogCallbackHandler(c, s, t);
        },
        platform::EngineLog::MessageThreads::Any);
}

void PerfAnalyzerLog::OnClear() {
    // Cleared first, so callbacks that start from now on return at once while the listener is
    // being removed.
    isInit.store(false, std::memory_order_release);
    if (engineLog) {
        engineLog->RemoveListener(listenerId);  // waits for a call under way
        engineLog = nullptr;
    }
    OnReStart();
    // No producer is left: the queue starts empty next time.
    logQueue.head.store(logQueue.tail.load(std::memory_order_acquire), std::memory_order_release);
}

// Entries still in the queue survive a restart and count towards the new period.
void PerfAnalyzerLog::OnReStart() {
    errorCount = 0;
    logCount = 0;
    warningCount = 0;
    errorScreenShotLimitTime = -1;
    ClearLimitCount();
}

// The window reset leaves the queue alone: it was drained this frame, and
// what other threads logged since is still to be counted.
void PerfAnalyzerLog::ClearLimitCount() {
    saveErrorCount = 0;
    saveLogCount = 0;
    logData.clear();
}

void PerfAnalyzerLog::OnUpdate(bool isChangeFrame) {
    // What arrives while these are handled waits for the next frame.
    auto head = logQueue.head.load(std::memory_order_relaxed);
    const auto tail = logQueue.tail.load(std::memory_order_acquire);
    while (head < tail) {
        const auto& entry = logQueue.slots[head % kSlots];
        if (!entry.Condition.empty())
            HandleLog(entry);
        ++head;
        // Released after each entry, so producers regain room during a long drain, but only after
        // HandleLog, which works on a reference into the slot.
        logQueue.head.store(head, std::memory_order_release);
    }
    if (!isChangeFrame)
        return;
    const auto index = PerfAnalyzer::FrameIndex();
    const bool high = PerfAnalyzer::ProfilerLevel() == PerfAnalyzer::ProfilerLevelEnum::HighLevel;
    // At the high level the window ends on each even index, otherwise on multiples of 20: index 40
    // resets, 41 to 59 do not.
    if (high ? index % 2 == 0 : index % 20 == 0)
        ClearLimitCount();
}

void PerfAnalyzerLog::HandleLog(const LogStruct& entry) {
    try {
        switch (entry.LType) {
            case platform::LogType::Error:
            case platform::LogType::Assert:
            case platform::LogType::Exception: {
                ErrorHandler(entry.Condition, entry.StackTrace);
                // fetch_add returns the old value, so the first error of a period sends 1. The
                // console hears of repeated errors too, even when ErrorHandler did not save them.
                const auto count = errorCount.fetch_add(1, std::memory_order_relaxed) + 1;
                Message_DebugConsole::DebugErrorLog::Send(count);
                break;
            }
            case platform::LogType::Warning:
                WarningHandler(entry.Condition, entry.StackTrace);
                warningCount.fetch_add(1, std::memory_order_relaxed);
                break;
            case platform::LogType::Log:
                LogHandler(entry.Condition);
                logCount.fetch_add(1, std::memory_order_relaxed);
                break;
            default:
                break;  // types above 4
        }
    } catch (const std::exception& e) {
        // Written here, it comes back through the queue as a new message.
        platform::Player::Current().Log().Error(std::string("Error handling log: ") + e.what());
    }
}

// Tests and remembers in one step, so call it only after the other checks have passed; otherwise a
// text would count as seen without having been saved. The set is shared by all three handlers, and
// texts with equal hashes count as repeats.
bool PerfAnalyzerLog::IsNew(const std::string& maskedText) {
    return logData.insert(Hash32(maskedText)).second;
}

void PerfAnalyzerLog::ErrorHandler(const std::string& condition, const std::string& stackTrace) {
    if (condition.empty() || saveErrorCount > LimitCount)
        return;
    // The stack trace is part of the hashed text, so one condition raised from two places gives
    // two events.
    const std::string text = platform::SecretMasking::MaskText(WithStackTrace(condition, stackTrace));
    if (!IsNew(text))
        return;
    ++saveErrorCount;
    PerfAnalyzerKeyEventMessage::OnSetErrorLog(text);
    if (!platform::Player::Current().Facts().isEditor)
        ErrorSceneShot();
}

void PerfAnalyzerLog::WarningHandler(const std::string& condition,
                                     const std::string& stackTrace) {
    if (!IsSaveWarning() || condition.empty() || WarningCount() > LimitCount)
        return;
    // Only the condition is hashed here: a warning raised from several places in a window is saved
    // once, with the stack trace of its first occurrence.
    if (!IsNew(platform::SecretMasking::MaskText(condition)))
        return;
    PerfAnalyzerKeyEventMessage::OnSetWarning(
        platform::SecretMasking::MaskText(WithStackTrace(condition, stackTrace)));
}

void PerfAnalyzerLog::LogHandler(const std::string& condition) {
    if (!IsSaveLog() || condition.empty() || saveLogCount > LimitCount)
        return;
    std::string text = platform::SecretMasking::MaskText(condition);
    if (!IsNew(text))
        return;
    ++saveLogCount;
    PerfAnalyzerKeyEventMessage::OnSetLog(text);
}

void PerfAnalyzerLog::ErrorSceneShot() {
    const auto now = static_cast<float>(PerfAnalyzer::RealtimeSinceStartup());
    // A negative time means no shot yet in this period. After a shot at 100 s, an error at 160 s
    // is refused and one at 161 s passes.
    if (errorScreenShotLimitTime > 0 && now - errorScreenShotLimitTime <= 60)
        return;
    errorScreenShotLimitTime = now;
    PerfAnalyzerScreenShot::OnScreenShot();
}

void PerfAnalyzerLog::OnLogMsg(const std::string& text) {
    if (!IsInit() || !PerfAnalyzer::IsDevelopment())
        return;
    // This goes to the log the capture listens to, so the line returns through the queue as a
    // message of its own.
    platform::Player::Current().Log().Log("[" + std::string(LogTag) + "]" + text);
}

void RegisterLogFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerLog",
                                  [] { return std::make_shared<PerfAnalyzerLog>(); });
}

}  // namespace Quorvel::Perf
