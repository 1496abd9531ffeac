#pragma once
// The crash marker: an exception logged on the main thread stores its text
// (masked) under "Perfanalyzer_Exception" in the preference store, saved at
// once; 3 s later, still alive, the key is deleted (and saved) again. So a
// key found at the next start means the run ended within 3 s of an
// exception: the first tick records it as a custom key event, with the
// device layer's own crash information, and flags the first report.
//
// Threads: main thread only (its subscription is the engine log's
// main-thread event; the preference store is the main thread's).
#include <string>
#include <string_view>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "platform/engine/Log.h"

namespace Quorvel::Perf {

class PerfAnalyzerCrash : public AbsPerfAnalyzerFeature {
public:
    static constexpr const char* kExceptionKey = "Perfanalyzer_Exception";
    static constexpr float kKeepSeconds = 3;

    ~PerfAnalyzerCrash() override;

    // The previous run crashed (cleared by the first restart).
    static bool IsCrash() { return isCrash; }
    static bool IsInit() { return isInit; }

    void OnLogCallbackHandler(std::string_view condition, std::string_view stackTrace,
                              platform::LogType type);

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    void OnStart() override;
    void OnUpdate(bool isChangeFrame) override;
    // The device layer's crash information of the previous run.
    virtual std::string CrashInfo();

private:
    void DeleteKey();

    float startExeptionTime = -1;
    platform::EngineLog* engineLog = nullptr;  // the log subscribed to
    std::uint64_t listenerId = 0;

    static bool isInit;   // main thread
    static bool isCrash;  // main thread
};

// The crash row's registration (the row's factory).
void RegisterCrashFeature();

}  // namespace Quorvel::Perf
