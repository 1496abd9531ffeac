/*
 * Saves a logged exception in the preferences and reports a record left by an earlier run. The log
 * listener writes the record, and OnUpdate deletes it once kKeepSeconds have passed without the
 * process ending. A record that OnStart still finds therefore points to a run that stopped soon
 * after its exception. OnStart also reports the crash text from the device layer, and either
 * source sets isCrash.
 */
#include "perf/capture/PerfAnalyzerCrash.h"

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "platform/base/Format.h"
#include "platform/base/SecretMasking.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {

bool PerfAnalyzerCrash::isInit = false;
bool PerfAnalyzerCrash::isCrash = false;

// The listener captures this, so it must be gone before the object is. OnClear nulls engineLog,
// which keeps the listener from being removed twice.
PerfAnalyzerCrash::~PerfAnalyzerCrash() {
    if (engineLog)
        engineLog->RemoveListener(listenerId);
}

void PerfAnalyzerCrash::OnInit() {
    isInit = true;
    engineLog = &platform::Player::Current().Log();
    listenerId = engineLog->AddMessageListener(
        [this](std::string_view c, std::string_view s, platform::LogType t) {
            OnLogCallbackHandler(c, s, t);
        },
        platform::EngineLog::MessageThreads::MainThreadOnly);
    isCrash = false;
}

void PerfAnalyzerCrash::OnClear() {
    isInit = false;
    if (engineLog) {
        engineLog->RemoveListener(listenerId);
        engineLog = nullptr;
    }
    OnReStart();
}

// Deletes the saved record too, so a restart before OnStart would discard the previous run's
// report.
void PerfAnalyzerCrash::OnReStart() {
    DeleteKey();
    isCrash = false;
}

// Main thread, under the engine log's lock: a line the store writes here
// reaches the sink only.
void PerfAnalyzerCrash::OnLogCallbackHandler(std::string_view condition,
                                             std::string_view stackTrace,
                                             platform::LogType type) {
    // A positive time means a record is pending: the first exception is kept, and later ones are
    // ignored until DeleteKey sets the time to -1.
    if (!isInit || type != platform::LogType::Exception || startExeptionTime > 0)
        return;
    auto& prefs = platform::Player::Current().Prefs();
    prefs.SetString(kExceptionKey,
                    platform::SecretMasking::MaskText(platform::Format(
                        "Condition:{0}  \nStackTrace: {1}", condition, stackTrace)));
    prefs.Save();  // durable on return: the marker must outlive the crash
    startExeptionTime = static_cast<float>(PerfAnalyzer::RealtimeSinceStartup());
}

void PerfAnalyzerCrash::OnUpdate(bool) {
    if (startExeptionTime > 0 &&
        static_cast<float>(PerfAnalyzer::RealtimeSinceStartup()) - startExeptionTime > kKeepSeconds)
        DeleteKey();
}

void PerfAnalyzerCrash::DeleteKey() {
    // Reset before the player check, so the next exception can be recorded even when there are no
    // preferences to reach.
    startExeptionTime = -1;
    if (!platform::Player::HasCurrent())
        return;
    auto& prefs = platform::Player::Current().Prefs();
    // Avoids a save when there is nothing to delete.
    if (!prefs.HasKey(kExceptionKey))
        return;
    prefs.DeleteKey(kExceptionKey);
    // Saved at once; a deletion that was lost would make the next start report a crash that did
    // not happen.
    prefs.Save();
}

void PerfAnalyzerCrash::OnStart() {
    const std::string info = CrashInfo();
    std::size_t characters = 0;  // UTF-8 code points
    // UTF-8 continuation bytes have the form 10xxxxxx and are left out: 崩溃 is six bytes but counts
    // as 2.
    for (const char c : info) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // Text of five characters or fewer is not taken as a crash report.
    if (characters > 5) {
        PerfAnalyzerAgent::SetLog("IOS 捕获上次崩溃了:\n" + info);
        isCrash = true;
    }
    auto& player = platform::Player::Current();
    if (player.Prefs().HasKey(kExceptionKey)) {
        PerfAnalyzerAgent::SetLog(player.Facts().engineName + " 捕获上次崩溃了:\n" +
                                  player.Prefs().GetString(kExceptionKey));
        // Deleted after it is logged, so the next start does not report the same record again.
        DeleteKey();
        isCrash = true;
    }
}

std::string PerfAnalyzerCrash::CrashInfo() {
    return DeviceInfoManager::GetCrashInfo();
}

void RegisterCrashFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerCrash",
                                  [] { return std::make_shared<PerfAnalyzerCrash>(); });
}

}  // namespace Quorvel::Perf
