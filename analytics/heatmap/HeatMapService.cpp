/*
 * Calls made through the service look the collector up first, so a lost one is replaced before the
 * call reaches it.
 */
#include "analytics/heatmap/HeatMapService.h"

#include "platform/engine/Player.h"

namespace Quorvel::Analytics {

HeatMapService& HeatMapService::Instance() {
    static HeatMapService instance;  // thread-safe first use
    instance.screenInputAnalysis();
    return instance;
}

HeatMapService::HeatMapService() {
    screenInputAnalysis();
}

ScreenInputAnalysis& HeatMapService::screenInputAnalysis() {
    // A live collector of a Player that is no longer current is passed over too.
    if (auto* alive = collector_.Get(); alive && &alive->GetPlayer() == &platform::Player::Current())
        return *alive;
    auto object = platform::Player::Current().CreateObject(kObjectName);
    auto& collector = object->AddComponent<ScreenInputAnalysis>();
    collector_ = &collector;
    return collector;
}

}  // namespace Quorvel::Analytics
