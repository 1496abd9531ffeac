#pragma once
// The log capture: hears every message of the engine log from any thread,
// counts errors, warnings and plain messages for the report period and
// saves a limited, de-duplicated selection of them (masked) as key events;
// a newly saved error asks for a screenshot at most once per 60 s. Messages
// wait in a bounded queue of at most 20 entries for the main thread.
//
// Threads: OnLogCallbackHandler on the logging thread, under the engine
// log's lock (so the producers are serialised); it copies condition and
// stack trace into a pre-sized slot and returns, allocating nothing while
// they fit the slot and nothing at all on the drop path. Everything else
// on the main thread; the counts and the save switches are atomics.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "platform/engine/Log.h"

namespace Quorvel::Perf {

class PerfAnalyzerLog : public AbsPerfAnalyzerFeature {
public:
    struct LogStruct {
        std::string Condition;
        std::string StackTrace;
        platform::LogType LType = platform::LogType::Log;
    };
    static constexpr const char* LogTag = "[PerfAnalyzer]";
    static constexpr std::int32_t LimitCount = 50;
    static constexpr std::size_t kMaxWaiting = 20;

    PerfAnalyzerLog();
    ~PerfAnalyzerLog() override;

    // Handled in the report period (any thread reads).
    static std::int32_t ErrorCount() { return errorCount.load(std::memory_order_relaxed); }
    static std::int32_t LogCount() { return logCount.load(std::memory_order_relaxed); }
    static std::int32_t WarningCount() { return warningCount.load(std::memory_order_relaxed); }
    // Plain messages / warnings saved as key events (true from the start).
    static void OnSaveLog(bool isTrue) { isSaveLog.store(isTrue, std::memory_order_relaxed); }
    static void OnSaveWarning(bool isTrue) { isSaveWarning.store(isTrue, std::memory_order_relaxed); }
    static bool IsSaveLog() { return isSaveLog.load(std::memory_order_relaxed); }
    static bool IsSaveWarning() { return isSaveWarning.load(std::memory_order_relaxed); }
    // "[[PerfAnalyzer]]" + text to the info log, only with the development flag.
    static void OnLogMsg(const std::string& text);
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

    // The threaded log event's handler (see above).
    void OnLogCallbackHandler(std::string_view condition, std::string_view stackTrace,
                              platform::LogType type);
    // Entries waiting for the main thread (tests).
    std::size_t Waiting() const;

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    void OnUpdate(bool isChangeFrame) override;

private:
    // A ring of pre-sized entries: the producers (serialised by the engine
    // log's lock) write at tail, the main thread reads at head; each index
    // is published with release order.
    static constexpr std::size_t kSlots = 32;
    struct Queue {
        std::array<LogStruct, kSlots> slots;
        std::atomic<std::uint64_t> head{0};  // written by the main thread
        std::atomic<std::uint64_t> tail{0};  // written by the producer
    };

    void HandleLog(const LogStruct& entry);
    void ErrorHandler(const std::string& condition, const std::string& stackTrace);
    void WarningHandler(const std::string& condition, const std::string& stackTrace);
    void LogHandler(const std::string& condition);
    void ErrorSceneShot();
    void ClearLimitCount();
    bool IsNew(const std::string& maskedText);

    Queue logQueue;
    std::unordered_set<std::uint32_t> logData;  // hashes saved in the window; main thread
    std::int32_t saveErrorCount = 0;
    std::int32_t saveLogCount = 0;
    float errorScreenShotLimitTime = -1;
    platform::EngineLog* engineLog = nullptr;  // the log subscribed to; main thread
    std::uint64_t listenerId = 0;

    static std::atomic<bool> isInit;  // set and cleared on the main thread
    static std::atomic<std::int32_t> logCount, warningCount, errorCount;
    static std::atomic<bool> isSaveLog, isSaveWarning;
};

// The log row's registration (the row's factory).
void RegisterLogFeature();

}  // namespace Quorvel::Perf
