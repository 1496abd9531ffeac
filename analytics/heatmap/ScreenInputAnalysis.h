#pragma once
// The click collector: a component on the persistent scene object
// "[ZeltoDB_ScreenInputAnalysis]". Every frame it checks the screen
// orientation (re-reading the size on a change) and, while active, looks
// for button 0 going down; a click in an allowed scene is accepted at most
// once per throttle duration and, when it hits a UI element or a collider,
// reported as "#page_btn_clicks". Main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/heatmap/HeatMapPoint.h"
#include "analytics/heatmap/Throttler.h"
#include "platform/engine/Scene.h"
#include "platform/physics/Camera.h"
#include "platform/ui/Screen.h"

namespace Quorvel::Analytics {

class ScreenInputAnalysis final : public platform::Component {
public:
    static constexpr float kDefaultInterval = 0.25f;
    static constexpr float kRayDistance = 1000;

    // Makes "EventSystem" (persistent) when the scene has no event system,
    // then marks its own object persistent.
    void Awake() override;
    // The orientation, size and main camera; the throttler (0.25 s).
    void Start() override;
    void Update() override;

    void StartAnalysis() { isActive = true; }
    void StopAnalysis() { isActive = false; }
    // A positive interval becomes the throttler's duration once it exists.
    void TriggerInterval(float interval);
    void AddIgnoreScene(const std::string& sceneName);
    void RemoveIgnoreScene(const std::string& sceneName);
    void AddAllowedScene(const std::string& sceneName);
    void RemoveAllowedScene(const std::string& sceneName);
    void ClearIgnoreScenes() { ignoreScenes.clear(); }
    void ClearAllowedScenes() { allowedScenes.clear(); }
    void UpdateScreen();

    // Handles a click at the point (see the class comment); the event's
    // point when one was reported.
    std::optional<HeatMapPoint> HandleClick(float x, float y);
    // The text of the rich-text package's label on the object; "" when the
    // package, its type, the component or its "text" is missing, or on any
    // error.
    static std::string GetRichLabelText(const platform::GameObject& target);

    platform::ComponentRef<platform::physics::Camera> mainCamera;
    bool isActive = false;
    std::shared_ptr<Throttler> inputThrottler;
    bool isProcessing = true;
    std::vector<std::string> ignoreScenes;
    std::vector<std::string> allowedScenes;
    platform::ui::ScreenOrientation lastOrientation = platform::ui::ScreenOrientation::Unknown;
    std::int32_t lastScreenWidth = 0;
    std::int32_t lastScreenHeight = 0;
};

}  // namespace Quorvel::Analytics
