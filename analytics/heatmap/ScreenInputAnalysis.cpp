/*
 * Turns presses of button 0 into heat map events. Update passes a press through the active flag,
 * the throttle gate and the scene lists, then HandleClick tries the UI first and colliders second
 * and reports the first hit. isProcessing is the gate shared with the throttler: true means a
 * click may be accepted, and the throttler's callback sets it again when the wait ends. Start has
 * to run before Update handles a press, because it makes the throttler that Update calls.
 */
#include "analytics/heatmap/ScreenInputAnalysis.h"

#include <algorithm>
#include <cmath>

#include "analytics/ZDBEvent.h"
#include "platform/engine/Player.h"
#include "platform/physics/Physics.h"
#include "platform/ui/ComponentReflection.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/Text.h"

namespace Quorvel::Analytics {

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Keeps a scene name at most once in a list, so one removal undoes any number of additions.
void AddOnce(std::vector<std::string>& list, const std::string& name) {
    if (!Contains(list, name))
        list.push_back(name);
}

void Remove(std::vector<std::string>& list, const std::string& name) {
    std::erase(list, name);
}

// Root first, the target last, joined by "->".
std::string PathOf(const platform::GameObject& target) {
    // Collected from the target upwards, so Button, Panel, Canvas is read backwards below to give
    // "Canvas->Panel->Button".
    std::vector<const platform::GameObject*> chain;
    for (const platform::GameObject* o = &target; o; o = o->Parent()) chain.push_back(o);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += "->";
        path += (*it)->Name();
    }
    return path;
}

}  // namespace

void ScreenInputAnalysis::Awake() {
    auto& player = GetPlayer();
    if (!platform::ui::EventSystem::FindInScene()) {
        auto events = player.CreateObject("EventSystem");
        events->AddComponent<platform::ui::EventSystem>();
        events->AddComponent<platform::ui::StandaloneInputModule>();
        player.DontDestroyOnLoad(*events);
    }
    player.DontDestroyOnLoad(Owner());
}

void ScreenInputAnalysis::Start() {
    lastOrientation = platform::ui::Screen::Orientation();
    lastScreenHeight = platform::ui::Screen::Height();
    lastScreenWidth = platform::ui::Screen::Width();
    mainCamera = platform::physics::Camera::Main();
    // The throttler can outlive this component while a wait runs, so the callback holds a
    // reference it can test instead of a raw pointer.
    platform::ComponentRef<ScreenInputAnalysis> self(this);
    inputThrottler = Throttler::Create(kDefaultInterval, [self] {
        if (auto* collector = self.Get())
            collector->isProcessing = true;
    });
}

void ScreenInputAnalysis::Update() {
    // Stands before the isActive test, so an orientation change is taken in while analysis is
    // stopped too.
    if (const auto orientation = platform::ui::Screen::Orientation(); orientation != lastOrientation) {
        lastOrientation = orientation;
        UpdateScreen();
    }
    if (!isActive || !platform::ui::Input::GetMouseButtonDown(0) || !isProcessing)
        return;
    const std::string& scene = GetPlayer().ActiveSceneName();
    // The ignore list is tested first, so a scene on both lists is skipped.
    if (Contains(ignoreScenes, scene))
        return;
    // An empty allowed list admits every scene that is not ignored.
    if (!allowedScenes.empty() && !Contains(allowedScenes, scene))
        return;
    // Comes after the scene tests, so a press in a filtered scene does not use up the interval,
    // while an accepted click that hits nothing does. At 0.25 s, a press 0.1 s after an accepted
    // one is dropped.
    isProcessing = false;
    inputThrottler->Call();
    const auto position = platform::ui::Input::MousePosition();
    HandleClick(position.x, position.y);
}

void ScreenInputAnalysis::TriggerInterval(float interval) {
    // Zero and negative values leave the duration as it is. A wait already running has read its
    // duration, so a new one counts from the next wait.
    if (interval > 0 && inputThrottler)
        inputThrottler->throttleDuration = interval;
}

void ScreenInputAnalysis::AddIgnoreScene(const std::string& sceneName) {
    AddOnce(ignoreScenes, sceneName);
}
void ScreenInputAnalysis::RemoveIgnoreScene(const std::string& sceneName) {
    Remove(ignoreScenes, sceneName);
}
void ScreenInputAnalysis::AddAllowedScene(const std::string& sceneName) {
    AddOnce(allowedScenes, sceneName);
}
// Removing the last allowed scene empties the list, which opens the collector to all scenes not
// ignored.
void ScreenInputAnalysis::RemoveAllowedScene(const std::string& sceneName) {
    Remove(allowedScenes, sceneName);
}

void ScreenInputAnalysis::UpdateScreen() {
    lastScreenWidth = platform::ui::Screen::Width();
    lastScreenHeight = platform::ui::Screen::Height();
}

std::optional<HeatMapPoint> ScreenInputAnalysis::HandleClick(float x, float y) {
    // Tested before the fraction is cut off, since truncation would turn -0.5 into a valid-looking
    // 0.
    if (std::min(x, y) < 0)
        return std::nullopt;
    HeatMapPoint point;
    point.X = static_cast<std::int32_t>(std::trunc(x));
    point.Y = static_cast<std::int32_t>(std::trunc(y));
    point.ScreenWidth = lastScreenWidth;
    point.ScreenHeight = lastScreenHeight;
    point.PageName = GetPlayer().ActiveSceneName();

    const auto hits = platform::ui::EventSystem::RaycastAll({x, y});
    // A UI hit returns from this block, so colliders are tried only when the UI list is empty.
    if (!hits.empty()) {
        const platform::GameObject& target = *hits.front();
        // An input field's text (typed by the player) is never reported.
        if (!target.GetComponentInParent<platform::ui::InputField>()) {
            if (const auto* label = target.GetComponent<platform::ui::Text>())
                point.NodeText = label->text;
            // Rich label text replaces the plain Text content when the target has both.
            if (auto rich = GetRichLabelText(target); !rich.empty())
                point.NodeText = std::move(rich);
        }
        point.NodePath = PathOf(target);
        // The name travels as the first argument because to_json leaves it out of the members.
        ZDBEvent::ReportEvent(point.Name, point);
        return point;
    }
    // The camera is the one found in Start. If it is gone, a click outside the UI is not reported.
    // NodeText stays empty for a collider hit.
    if (auto* camera = mainCamera.Get()) {
        platform::physics::RaycastHit hit;
        if (platform::physics::Physics::Raycast(camera->ScreenPointToRay({x, y, 0}), hit, kRayDistance)) {
            point.NodePath = PathOf(hit.collider->Owner());
            ZDBEvent::ReportEvent(point.Name, point);
            return point;
        }
    }
    return std::nullopt;
}

std::string ScreenInputAnalysis::GetRichLabelText(const platform::GameObject& target) {
    // The label is reached by module, type and property name, and any exception becomes an empty
    // text, so a failed look-up costs the event its text but not the event itself.
    try {
        const auto* module = platform::ui::ComponentReflection::LoadModule(platform::ui::RichLabel::kModuleName);
        if (!module)
            return "";
        const auto* type = module->GetType(platform::ui::RichLabel::kFullTypeName);
        if (!type)
            return "";
        const auto* component = type->GetComponent(target);
        if (!component)
            return "";
        const auto* property = type->GetProperty("text");
        if (!property)
            return "";
        return property->GetValue(*component);
    } catch (...) {
        return "";
    }
}

}  // namespace Quorvel::Analytics
