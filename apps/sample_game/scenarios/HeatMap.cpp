// Scenario "heatmap": the click heat map against the backend's ingest. The
// game starts it with StartHeatMapAnalysis(0.5) (the first start keeps the
// 0.25 s throttle), then sets 0.5 s with SetHeatMapInterval, and shows a
// demo canvas (a panel with a labelled button and an input field) beside a
// cube with a collider. The UI walk (-- --ui-script
// scripts/ui/heatmap-demo.json) clicks the button twice fast (the second
// inside the wait: ignored), taps empty space (nothing reported), types
// into the field and clicks it (its text is never reported) and taps the
// cube; the ingest receives three "#page_btn_clicks" records.
#include <memory>
#include <string>
#include <vector>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "apps/sample_game/scenarios/RunBackend.h"

#include "analytics/ZeltoDBSDK.h"
#include "analytics/heatmap/HeatMapService.h"
#include "platform/base/Format.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "platform/physics/Camera.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace sample {
namespace {

namespace A = Quorvel::Analytics;
namespace ui = platform::ui;

// Time for the walk (or a person) to make the clicks.
constexpr std::int64_t kClicksLimitMs = 60000;
constexpr std::size_t kExpectedClicks = 3;

std::shared_ptr<platform::GameObject> Rect(const char* name, platform::GameObject& parent, ui::Vector2 size,
                                           ui::Vector2 position, ui::Color color) {
    auto object = platform::Player::Current().CreateObject(name, &parent);
    auto& rt = object->AddComponent<ui::RectTransform>();
    rt.sizeDelta = size;
    rt.anchoredPosition = position;
    object->AddComponent<ui::Image>().color = color;
    return object;
}

ui::Text& Label(const char* name, platform::GameObject& parent, ui::Vector2 size, std::string text) {
    auto object = platform::Player::Current().CreateObject(name, &parent);
    object->AddComponent<ui::RectTransform>().sizeDelta = size;
    auto& label = object->AddComponent<ui::Text>();
    label.text = std::move(text);
    label.fontSize = 28;
    label.alignment = ui::TextAnchor::MiddleCenter;
    label.color = ui::Color{0.1f, 0.1f, 0.1f, 1};
    return label;
}

// "HeatMapDemo/Panel/{Button/Label, Field/Text}" on the left half of the
// screen.
void BuildCanvas(int& presses) {
    auto& player = platform::Player::Current();
    const float width = static_cast<float>(player.Facts().screenWidth);
    auto canvas = player.CreateObject("HeatMapDemo");
    canvas->AddComponent<ui::RectTransform>();
    canvas->AddComponent<ui::Canvas>();
    auto panel = Rect("Panel", *canvas, {600, 400}, {-width / 4, 0}, ui::Color{0.85f, 0.88f, 0.92f, 1});
    auto button = Rect("Button", *panel, {240, 80}, {0, 80}, ui::Color{0.3f, 0.6f, 0.9f, 1});
    Label("Label", *button, {240, 80}, "Play");
    button->AddComponent<ui::Button>().onClick.AddListener([&presses] { ++presses; });
    auto field = Rect("Field", *panel, {400, 60}, {0, -80}, ui::Color::White());
    auto& text = Label("Text", *field, {400, 60}, "");
    field->AddComponent<ui::InputField>().textComponent = &text;
}

// The camera looks at the cube through the screen's centre. Made before the
// collector's first frame, which takes the main camera once.
void BuildWorld() {
    auto& player = platform::Player::Current();
    auto camera = player.CreateObject("Main Camera");
    camera->AddComponent<platform::physics::Camera>();
    auto world = player.CreateObject("World");
    auto cube = player.CreateObject("Cube", world.get());
    auto& collider = cube->AddComponent<platform::physics::BoxCollider>();
    collider.center = {0, 0, 10};
    collider.size = {2, 2, 2};
}

}  // namespace

platform::Task<void> HeatMapScenario(ScenarioRun& run) {
    run.Step("analytics with the run's key pair; every record sent at once");
    const auto pair = ReadRunKeyPair();
    if (!run.Check(pair.has_value(), "the run handed over a key pair"))
        co_return;
    A::ZeltoDBConfig config(pair->id, pair->secret, run.BackendUrl());
    A::ZeltoDBSDK::Initialize(config);
    A::ZeltoDBSDK::SetSDKSendType(A::ZeltoDBReportType::Now);

    run.Step("a cube with a collider in view of the main camera; StartHeatMapAnalysis(0.5), then "
             "SetHeatMapInterval(0.5)");
    BuildWorld();
    A::ZeltoDBSDK::StartHeatMapAnalysis(0.5f);
    co_await platform::NextFrame();
    co_await platform::NextFrame();
    auto& collector = A::HeatMapService::Instance().screenInputAnalysis();
    const auto duration = [&] { return collector.inputThrottler ? collector.inputThrottler->throttleDuration : -1.0f; };
    run.Note(platform::Format("throttle after the first start: {0} s", duration()));
    run.Check(duration() == 0.25f, "the first start keeps 0.25 s (no throttler before the first frame)");
    A::ZeltoDBSDK::SetHeatMapInterval(0.5f);
    run.Check(duration() == 0.5f, "SetHeatMapInterval(0.5) sets it");

    run.Step("the demo canvas (the splash hidden); the walk clicks");
    std::vector<platform::ObjectRef> hidden;
    for (const auto& splash : platform::Player::Current().FindRoots("SplashCanvas")) {
        if (splash->ActiveSelf()) {
            splash->SetActive(false);
            hidden.emplace_back(splash.get());
        }
    }
    auto presses = std::make_shared<int>(0);
    BuildCanvas(*presses);
    run.Note("button HeatMapDemo/Panel/Button, field HeatMapDemo/Panel/Field, the cube at the screen's centre");
    platform::OrderedJson summary;
    const auto clicks = [&] {
        return summary.is_object() && summary.contains("clicks") ? summary["clicks"].size() : std::size_t{0};
    };
    const auto started = platform::Player::Current().Clock().RealtimeMs();
    while (clicks() < kExpectedClicks &&
           platform::Player::Current().Clock().RealtimeMs() - started < kClicksLimitMs) {
        co_await platform::DelayRealtime(250);
        summary = co_await BackendJson(run, "/devserver/ingest");
    }
    if (!run.Check(clicks() >= kExpectedClicks, "three clicks reached the ingest"))
        co_return;
    co_await platform::DelayRealtime(1000);  // nothing more arrives
    summary = co_await BackendJson(run, "/devserver/ingest");

    run.Step("the ingest's click records");
    std::vector<std::string> seen;
    for (const auto& c : summary["clicks"]) {
        seen.push_back(c.get<std::string>());
        run.Note(seen.back());
    }
    run.Check(seen.size() == kExpectedClicks, "three records: the fast second click and empty space reported nothing");
    run.Check(*presses == 2, "the button itself got both clicks");
    const auto at = [&](std::size_t i, const std::string& start) {
        return i < seen.size() && seen[i].rfind(start, 0) == 0;
    };
    run.Check(at(0, "HeatMapDemo->Panel->Button->Label \"Play\""), "the button's label with its text");
    run.Check(at(1, "HeatMapDemo->Panel->Field->Text \"\""), "the field's label without the typed text");
    run.Check(at(2, "World->Cube \"\""), "the cube");
    A::ZeltoDBSDK::StopHeatMapAnalysis();
    for (const auto& splash : hidden) {
        if (auto* object = splash.Get())
            object->SetActive(true);
    }
}

}  // namespace sample
