#pragma once
// The click heat map's service: the one instance (made on first use, safe
// against concurrent first use) and its collector, the component of the
// persistent scene object "[ZeltoDB_ScreenInputAnalysis]", made with the
// service. When the collector's object is gone (a new Player, an explicit
// destroy) the next use makes it again, fresh. Main thread (the creation
// makes scene objects).
#include <string>

#include "analytics/heatmap/ScreenInputAnalysis.h"

namespace Quorvel::Analytics {

class HeatMapService {
public:
    static constexpr const char* kObjectName = "[ZeltoDB_ScreenInputAnalysis]";

    static HeatMapService& Instance();

    // The collector (made when none is alive).
    ScreenInputAnalysis& screenInputAnalysis();

    void Start() { screenInputAnalysis().StartAnalysis(); }
    void Stop() { screenInputAnalysis().StopAnalysis(); }
    void TriggerInterval(float interval) { screenInputAnalysis().TriggerInterval(interval); }
    void AddIgnoreScene(const std::string& sceneName) { screenInputAnalysis().AddIgnoreScene(sceneName); }
    void RemoveIgnoreScene(const std::string& sceneName) { screenInputAnalysis().RemoveIgnoreScene(sceneName); }
    void AddAllowedScene(const std::string& sceneName) { screenInputAnalysis().AddAllowedScene(sceneName); }
    void RemoveAllowedScene(const std::string& sceneName) { screenInputAnalysis().RemoveAllowedScene(sceneName); }
    void ClearIgnoreScenes() { screenInputAnalysis().ClearIgnoreScenes(); }
    void ClearAllowedScenes() { screenInputAnalysis().ClearAllowedScenes(); }

private:
    HeatMapService();
    platform::ComponentRef<ScreenInputAnalysis> collector_;
};

}  // namespace Quorvel::Analytics
