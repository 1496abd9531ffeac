#pragma once
// The key-event log of a report period: scene changes, tags, free-text
// lines, timed sections and the saved errors, warnings and log messages,
// each with the index of the sample it happened in. While the console's
// view is open the events but errors are echoed to it ("1_6").
//
// Threads: the events come from the main thread and from the screenshot
// upload's worker; the list and isInit change under one lock, so an event
// from another thread lands in the running period or nowhere.
#include <cstdint>
#include <string>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"

namespace Quorvel::Perf {

class PerfAnalyzerKeyEventMessage : public AbsPerfAnalyzerFeature {
public:
    static constexpr std::int32_t KEY_SCENE = 0, KEY_TAG = 1, KEY_CustomLOG = 2, KEY_ERROR = 3,
                                  KEY_LOG = 4, KEY_Warning = 5;
    static constexpr const char* messageTyps[] = {"Scene", "Tag", "CustomLog",
                                                  "Error", "Log", "Warring"};
    static constexpr std::size_t kMaxTextBytes = 800;

    static void OnSetTag(const std::string& tag);
    static void OnSetCustomLog(const std::string& text);
    static void OnSetLogUseTime(const std::string& key, float ms);
    static void OnSetScene(const std::string& scene);
    static void OnSetNowTimeLog(const std::string& title);
    static void OnSetErrorLog(const std::string& text);
    static void OnSetWarning(const std::string& text);
    static void OnSetLog(const std::string& text);
    // The events of the period (a copy); empty while the feature is off.
    static std::vector<PerfAnalyzerProtoData::MessageFrameData> FrameMessages();
    static bool IsInit();

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
};

// The key-event row's registration (the row's factory).
void RegisterKeyEventMessageFeature();

}  // namespace Quorvel::Perf
