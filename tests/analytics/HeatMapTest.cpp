// The click heat map: the throttle on game time, the interval rule, the
// event of a hit (UI and 3D), the scene filter, the collector's objects,
// and the event through the real library to the development ingest.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analytics/ZeltoDBAgent.h"
#include "analytics/ZeltoDBSDK.h"
#include "analytics/heatmap/HeatMapService.h"
#include "analytics/heatmap/ZeltoDBThrottler.h"
#include "devserver/DevServer.h"
#include "devserver/IngestBackend.h"
#include "host/android/CoreClasses.h"
#include "host/android/event_analyzer/EventAnalyzer.h"
#include "platform/physics/Camera.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ComponentReflection.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FontMetrics.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"
#include "platform/ui/TypeRegistry.h"
#include "platform/ui/UiDriver.h"
#include "tests/analytics/AnalyticsFixture.h"

namespace {

using namespace Quorvel::Analytics;
using platform::GameObject;
using platform::OrderedJson;
namespace ui = platform::ui;
namespace physics = platform::physics;

constexpr std::int64_t kFrameMs = 16;  // about 60 frames a second

// The screen's centre holds the button; the bottom-left corner is empty.
struct Scene {
    std::shared_ptr<GameObject> canvas, panel, button, label;
};

// Builds the demo tree: Canvas (800x600) -> Panel (400x300) -> Button
// (200x80, image) -> Label (text "Play").
Scene MakeButtonScene(platform::Player& p) {
    // With an 800x600 screen each rect is centred on its parent: the panel covers x 200 to 600 and
    // y 150 to 450, the button and its label x 300 to 500 and y 260 to 340. The click points in
    // the tests rely on these numbers.
    Scene s;
    s.canvas = p.CreateObject("Canvas");
    s.canvas->AddComponent<ui::RectTransform>();
    s.canvas->AddComponent<ui::Canvas>();
    // Creates the child under its parent before sizing it, and returns the object so that further
    // components can be added.
    const auto rect = [&](const char* name, GameObject& parent, ui::Vector2 size) {
        auto o = p.CreateObject(name, &parent);
        o->AddComponent<ui::RectTransform>().sizeDelta = size;
        return o;
    };
    s.panel = rect("Panel", *s.canvas, {400, 300});
    s.panel->AddComponent<ui::Image>();
    s.button = rect("Button", *s.panel, {200, 80});
    s.button->AddComponent<ui::Image>();
    s.label = rect("Label", *s.button, {200, 80});
    s.label->AddComponent<ui::Text>().text = "Play";
    return s;
}

class HeatMapTest : public testsupport::AnalyticsFixture {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto options = AnalyticsFixture::MakeOptions();
        // The click points and the expected screen sizes below are worked out for 800x600.
        options.facts.screenWidth = 800;
        options.facts.screenHeight = 600;
        return options;
    }
    void SetUp() override {
        AnalyticsFixture::SetUp();
        // The font metrics and the orientation are set through static calls and do not belong to a
        // Player, so each test puts them back to a known state; one test leaves the screen in
        // portrait.
        ui::RegisterUiTypes();
        ui::SetDefaultFontMetrics(nullptr);
        ui::Screen::ResetOrientation();
    }

    ScreenInputAnalysis& Collector() { return HeatMapService::Instance().screenInputAnalysis(); }
    // Starts collecting and runs the collector's first frame.
    void StartCollecting(float interval = 0) {
        // The default of 0 is not a positive interval, so it leaves the throttle at its 0.25 s.
        ZeltoDBSDK::StartHeatMapAnalysis(interval);
        P().RunFrame(kFrameMs);
    }
    // A press at the point, then the frame that sees it.
    void Click(float x, float y) {
        // The click is queued first and the frame then handles it, so the game time of a click is
        // that of the frame run here, one step after the current time.
        ui::UiDriver::ClickAt({x, y});
        P().RunFrame(kFrameMs);
    }
    // Frames until `ms` of game time passed since `since`.
    void FramesUntil(double since, double ms) {
        while (P().TimeMs() - since < ms) P().RunFrame(kFrameMs);
    }
    // The JSON texts of the "#page_btn_clicks" events sent so far.
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        // The agent's set-up calls share this journal, hence the filter on the method, the
        // argument count and the event name. The count is tested first so that the indexing stays
        // in range.
        for (const auto& c : bridge_.CallsOf("reportEvent")) {
            if (c.args.size() == 2 && c.args[0].As<std::string>() == "#page_btn_clicks")
                out.push_back(c.args[1].As<std::string>());
        }
        return out;
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> out;
        // Parses each event and keeps its path, so a test can compare a whole series of hits, with
        // their order, in one expectation.
        for (const auto& e : Events()) out.push_back(OrderedJson::parse(e)["#click_path"]);
        return out;
    }
};

TEST_F(HeatMapTest, AClickOnAButtonsLabelSendsTheGoldenEvent) {
    MakeButtonScene(P());
    StartCollecting();
    // The fractions show that coordinates are cut, not rounded: 400.7 and 300.9 are reported as
    // 400 and 300, where rounding would give 401 and 301.
    Click(400.7f, 300.9f);
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            R"({"#location_x":400,"#location_y":300,"#page_name":"Main",)"
                            R"("#click_path":"Canvas->Panel->Button->Label","#click_text":"Play",)"
                            R"("#screen_width":800,"#screen_height":600})"}));
}

TEST_F(HeatMapTest, ClicksAreThrottledOnGameTime) {
    MakeButtonScene(P());
    StartCollecting();
    // 0, 0.1 and 0.3 s: the first and the third.
    const double t0 = P().TimeMs();
    // Accepted in the frame at t0 + 16 ms, so the 250 ms wait falls due at t0 + 266.
    Click(400, 300);
    // Stops at t0 + 112, the first multiple of 16 past 100. The next click is seen at 128, inside
    // the wait, and is dropped.
    FramesUntil(t0, 100);
    Click(400, 300);
    // Stops at t0 + 304. The third click is seen at 320, after the wait has ended, and counts.
    FramesUntil(t0, 300);
    Click(400, 300);
    EXPECT_EQ(Events().size(), 2u);

    // In the frame where the wait falls due the click is still ignored
    // (updates run before due waits resume); in the next one it counts.
    P().RunFrames(40);
    const auto before = Events().size();
    // Click runs one more frame before the collector sees the press, so the acceptance time is one
    // step ahead of the current time.
    const double accepted = P().TimeMs() + kFrameMs;
    Click(400, 300);
    ASSERT_EQ(Events().size(), before + 1);
    // The target is 234 ms, which the loop reaches at +240. The next click's frame is then the one
    // at +256, the first past the 250 ms wait, and the click after it lands at +272.
    FramesUntil(accepted, 250 - kFrameMs);
    Click(400, 300);  // the frame at +256 ms: due now
    EXPECT_EQ(Events().size(), before + 1);
    Click(400, 300);
    EXPECT_EQ(Events().size(), before + 2);
}

TEST_F(HeatMapTest, AMissStartsTheWaitAndTimeScaleZeroHoldsIt) {
    MakeButtonScene(P());
    StartCollecting();
    P().RunFrames(20);
    Click(5, 5);  // empty space: nothing reported
    EXPECT_TRUE(Events().empty());
    // The flag reads the other way round from its name: it is true while a click would be taken
    // and false while the wait runs.
    EXPECT_FALSE(Collector().isProcessing);
    // Six frames are roughly 100 ms, well inside the 250 ms wait that the miss began.
    P().RunFrames(6);
    Click(400, 300);  // still in the miss's wait
    EXPECT_TRUE(Events().empty());
    P().RunFrames(20);

    // The earlier wait is over by now, so the first click is accepted even with time stopped; what
    // stands still is the wait that follows it.
    P().SetTimeScale(0);
    Click(400, 300);
    ASSERT_EQ(Events().size(), 1u);
    P().RunFrames(60);  // a second of frames, no game time
    Click(400, 300);
    EXPECT_EQ(Events().size(), 1u);
    P().SetTimeScale(1);
    // Sixteen frames of about 16 ms make some 256 ms, just enough for the 250 ms wait. The click
    // comes one frame later, since a click in the frame where the wait falls due would still be
    // ignored.
    P().RunFrames(16);
    Click(400, 300);
    EXPECT_EQ(Events().size(), 2u);
}

TEST_F(HeatMapTest, TheFirstStartKeepsTheDefaultIntervalLaterPositiveOnesSetIt) {
    // The rows run in order against one collector, so each expected duration builds on the rows
    // above it: the 0 and -1 rows still expect the 0.75 set before them. Moving a row changes what
    // the later ones must expect.
    const struct {
        const char* call;
        std::function<void()> run;
        float duration;
    } steps[] = {
        {"first StartHeatMapAnalysis(0.5)", [] { ZeltoDBSDK::StartHeatMapAnalysis(0.5f); }, 0.25f},
        {"SetHeatMapInterval(0.5)", [] { ZeltoDBSDK::SetHeatMapInterval(0.5f); }, 0.5f},
        {"StartHeatMapAnalysis(0.75)", [] { ZeltoDBSDK::StartHeatMapAnalysis(0.75f); }, 0.75f},
        {"SetHeatMapInterval(0)", [] { ZeltoDBSDK::SetHeatMapInterval(0); }, 0.75f},
        {"SetHeatMapInterval(-1)", [] { ZeltoDBSDK::SetHeatMapInterval(-1); }, 0.75f},
        {"StartHeatMapAnalysis(0)", [] { ZeltoDBSDK::StartHeatMapAnalysis(0); }, 0.75f},
        {"service TriggerInterval(2)", [] { HeatMapService::Instance().TriggerInterval(2); }, 2.0f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.call);
        s.run();
        P().RunFrame(kFrameMs);
        // An assertion rather than an expectation, because the next line dereferences the
        // throttler.
        ASSERT_TRUE(Collector().inputThrottler);
        // Plain equality works on these floats because 0.25, 0.5, 0.75 and 2 are all exact in
        // binary.
        EXPECT_EQ(Collector().inputThrottler->throttleDuration, s.duration);
        EXPECT_TRUE(Collector().isActive);
    }
    // Stopping clears the active flag, which none of the interval changes above touched.
    ZeltoDBSDK::StopHeatMapAnalysis();
    EXPECT_FALSE(Collector().isActive);
}

// One row of the hit table: `build` alters the finished button scene, then a click at `point` must
// give `path` and `text`.
struct HitCase {
    const char* name;
    std::function<void(platform::Player&, Scene&)> build;
    ui::Vector2 point;
    const char* path;  // nullptr: nothing reported
    // Compared only when `path` is set, so rows that expect no event leave it null too.
    const char* text;
};

TEST_F(HeatMapTest, WhatAClickHitsDecidesPathAndText) {
    const auto camera = [](platform::Player& p) -> physics::Camera& {
        return p.CreateObject("Main Camera")->AddComponent<physics::Camera>();
    };
    // A cube whose front face is `distance` away on the screen centre's ray.
    const auto cube = [](platform::Player& p, float distance) {
        // The parent object makes the expected path "World->Cube", which shows that a 3D hit
        // reports its ancestors just as a UI hit does.
        auto world = p.CreateObject("World");
        auto object = p.CreateObject("Cube", world.get());
        // The half unit is half the cube's depth: for a distance of 999 the centre lies at 999.5
        // and the front face at 999.
        object->AddComponent<physics::BoxCollider>().center = {0, 0, distance + 0.5f};
    };
    // The button covers the screen centre and a UI hit wins over the cube, so the 3D rows must
    // take the canvas out of the way.
    const auto hideUi = [](Scene& s) { s.canvas->SetActive(false); };
    const auto field = [](platform::Player& p, Scene& s) {
        auto fieldObject = p.CreateObject("Field", s.canvas.get());
        fieldObject->AddComponent<ui::RectTransform>().sizeDelta = {300, 40};
        // An offset of 250 up from the canvas centre puts the field's middle at (400, 550). It
        // covers x 250 to 550 and its label x 350 to 450, so a click at x 540 hits the field
        // itself and one at x 400 hits the label.
        fieldObject->GetComponent<ui::RectTransform>()->anchoredPosition = {0, 250};
        fieldObject->AddComponent<ui::Image>();
        auto label = p.CreateObject("Text", fieldObject.get());
        label->AddComponent<ui::RectTransform>().sizeDelta = {100, 40};
        auto& text = label->AddComponent<ui::Text>();
        auto& input = fieldObject->AddComponent<ui::InputField>();
        input.textComponent = &text;
        // Both the typed text and the rich text below must stay out of the event: the two rows
        // that use this builder expect an empty click text, whether the field or its label is hit.
        input.SetText("typed secret");
        label->AddComponent<ui::RichLabel>().text = "rich secret";
    };
    const std::vector<HitCase> cases = {
        {"plain text", [](platform::Player&, Scene&) {}, {400, 300}, "Canvas->Panel->Button->Label", "Play"},
        {"rich text replaces it",
         [](platform::Player&, Scene& s) { s.label->AddComponent<ui::RichLabel>().text = "<b>Go</b>"; },
         {400, 300}, "Canvas->Panel->Button->Label", "<b>Go</b>"},
        {"an empty rich text keeps it",
         [](platform::Player&, Scene& s) { s.label->AddComponent<ui::RichLabel>(); },
         {400, 300}, "Canvas->Panel->Button->Label", "Play"},
        {"the rich package missing",
         [](platform::Player&, Scene& s) {
             s.label->AddComponent<ui::RichLabel>().text = "<b>Go</b>";
             // With the module gone the rich label can no longer be looked up, so the event falls
             // back to the plain text "Play" although the component is still on the object.
             ui::ComponentReflection::UnregisterModule(ui::RichLabel::kModuleName);
         },
         {400, 300}, "Canvas->Panel->Button->Label", "Play"},
        {"an element without a label", [](platform::Player&, Scene&) {}, {250, 200}, "Canvas->Panel", ""},
        {"an input field", field, {540, 550}, "Canvas->Field", ""},
        {"an input field's label", field, {400, 550}, "Canvas->Field->Text", ""},
        {"a cube at 999",
         [&](platform::Player& p, Scene& s) {
             // The cube rows at 999 and 1001 lie on either side of the ray's reach: the first is
             // reported, the second counts as a miss.
             hideUi(s);
             camera(p);
             cube(p, 999);
         },
         {400, 300}, "World->Cube", ""},
        {"a cube at 1001",
         [&](platform::Player& p, Scene& s) {
             hideUi(s);
             camera(p);
             cube(p, 1001);
         },
         {400, 300}, nullptr, nullptr},
        {"UI in front of the cube",
         [&](platform::Player& p, Scene&) {
             camera(p);
             cube(p, 10);
         },
         {400, 300}, "Canvas->Panel->Button->Label", "Play"},
        {"no camera",
         [&](platform::Player& p, Scene& s) {
             hideUi(s);
             cube(p, 10);
         },
         {400, 300}, nullptr, nullptr},
        {"empty space", [&](platform::Player& p, Scene&) { camera(p); }, {5, 5}, nullptr, nullptr},
        {"negative coordinates", [](platform::Player&, Scene&) {}, {-1, 300}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new Player, so no object, collector or running wait carries over from
        // the row before.
        RestartPlayer();
        // Repeated for each row because a row may have unregistered a module.
        ui::RegisterUiTypes();
        // The bridge belongs to the fixture and outlives the restart, so without this the events
        // of earlier rows would be counted again.
        bridge_.ClearCalls();
        Scene scene = MakeButtonScene(P());
        // The row's objects are in place before collecting starts; this matters for the camera,
        // which the collector takes once and does not look up again.
        c.build(P(), scene);
        StartCollecting();
        Click(c.point.x, c.point.y);
        EXPECT_FALSE(Collector().isProcessing) << "the wait runs whatever the click hit";
        const auto events = Events();
        // Rows without a path end here, as there is no event to parse.
        if (!c.path) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        // Ends the test when the count is wrong, so that events[0] below exists.
        ASSERT_EQ(events.size(), 1u);
        const auto event = OrderedJson::parse(events[0]);
        EXPECT_EQ(event["#click_path"], c.path);
        EXPECT_EQ(event["#click_text"], c.text);
        // The cast cuts towards zero, the same way the reported coordinate is formed.
        EXPECT_EQ(event["#location_x"], static_cast<int>(c.point.x));
    }
}

TEST_F(HeatMapTest, ADestroyedMainCameraLeavesOnlyUiHits) {
    auto s = MakeButtonScene(P());
    auto& camera = P().CreateObject("Main Camera")->AddComponent<physics::Camera>();
    P().CreateObject("Cube")->AddComponent<physics::BoxCollider>().center = {0, 0, 10};
    StartCollecting();
    // Hides the button so that the first click goes through to the cube.
    s.canvas->SetActive(false);
    Click(400, 300);
    P().Destroy(camera.Owner());
    // Lets the first click's wait run out. Otherwise the missing event of the second click could
    // come from the throttle instead of the lost camera.
    P().RunFrames(20);
    P().CreateObject("Second Camera")->AddComponent<physics::Camera>();  // taken once: not used
    Click(400, 300);
    P().RunFrames(20);
    s.canvas->SetActive(true);
    Click(400, 300);
    // Three clicks and two paths: the middle one, made with the UI hidden and the first camera
    // destroyed, reports nothing.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"Cube", "Canvas->Panel->Button->Label"}));
}

TEST_F(HeatMapTest, TheSceneFilterIgnoresBeforeItAllows) {
    const struct {
        const char* name;
        // An empty allow list lets all scenes through, while one with entries admits just the
        // names in it. The ignore list wins when a name is in both. The scene here is named
        // "Main".
        std::vector<std::string> ignore, allow;
        bool reported;
    } cases[] = {
        {"no lists", {}, {}, true},
        {"ignored", {"Main"}, {}, false},
        {"another scene allowed", {}, {"Menu"}, false},
        {"allowed", {}, {"Menu", "Main"}, true},
        {"in both lists", {"Main"}, {"Main"}, false},
        {"names are case-sensitive", {"main"}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestartPlayer();
        ui::RegisterUiTypes();
        bridge_.ClearCalls();
        MakeButtonScene(P());
        for (const auto& n : c.ignore) ZeltoDBSDK::AddHeatMapIgnoreScene(n);
        for (const auto& n : c.allow) ZeltoDBSDK::AddHeatMapAllowedScene(n);
        StartCollecting();
        Click(400, 300);
        EXPECT_EQ(Events().size(), c.reported ? 1u : 0u);
        // The flag is true when the throttle is still open. A filtered click leaves it so, unlike
        // a miss, which does start the wait.
        EXPECT_EQ(Collector().isProcessing, !c.reported) << "a filtered click starts no wait";
    }
}

TEST_F(HeatMapTest, SceneListsKeepOneEntryPerNameAndClearsEmptyThem) {
    ZeltoDBSDK::AddHeatMapIgnoreScene("A");
    ZeltoDBSDK::AddHeatMapIgnoreScene("A");
    ZeltoDBSDK::AddHeatMapIgnoreScene("B");
    // Removing a name that is not in the list changes nothing: the ignore list is still A, B
    // afterwards.
    ZeltoDBSDK::RemoveHeatMapIgnoreScene("C");
    ZeltoDBSDK::AddHeatMapAllowedScene("A");
    ZeltoDBSDK::AddHeatMapAllowedScene("A");
    // The second "A" was dropped and the order of adding is kept.
    EXPECT_EQ(Collector().ignoreScenes, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Collector().allowedScenes, (std::vector<std::string>{"A"}));
    // The two lists are separate, so "A" has to be removed from each.
    ZeltoDBSDK::RemoveHeatMapIgnoreScene("A");
    ZeltoDBSDK::RemoveHeatMapAllowedScene("A");
    EXPECT_EQ(Collector().ignoreScenes, (std::vector<std::string>{"B"}));
    EXPECT_TRUE(Collector().allowedScenes.empty());
    ZeltoDBSDK::AddHeatMapAllowedScene("X");
    ZeltoDBSDK::HeatMapClearIgnoreScenes();
    ZeltoDBSDK::HeatMapClearAllowedScenes();
    EXPECT_TRUE(Collector().ignoreScenes.empty());
    EXPECT_TRUE(Collector().allowedScenes.empty());
}

TEST_F(HeatMapTest, TheClearsMakeTheCollectorButStartNoAgentSetUp) {
    ZeltoDBSDK::HeatMapClearIgnoreScenes();
    ZeltoDBSDK::HeatMapClearAllowedScenes();
    EXPECT_TRUE(P().Find(HeatMapService::kObjectName));
    EXPECT_FALSE(ZeltoDBAgent::IsSetUp());
    // The engine's activity read is noted in this journal as well, so an empty journal means that
    // neither the bridge nor the activity was touched.
    EXPECT_TRUE(bridge_.Calls().empty());
    ZeltoDBSDK::AddHeatMapIgnoreScene("A");  // every other operation sets the agent up
    EXPECT_TRUE(ZeltoDBAgent::IsSetUp());
    EXPECT_FALSE(bridge_.CallsOf("registerNotification").empty());
}

TEST_F(HeatMapTest, TheReportedSizeFollowsAnOrientationChange) {
    MakeButtonScene(P());
    StartCollecting();
    Click(400, 300);
    ui::Screen::SetOrientation(ui::ScreenOrientation::Portrait);  // 600 x 800
    // The frames also let the first click's wait end, so that the second click is not throttled.
    P().RunFrames(20);
    // The centre of the 600x800 screen, where the button now lies.
    Click(300, 400);
    const auto events = Events();
    ASSERT_EQ(events.size(), 2u);
    // The first event keeps the size that held when it was sent; the second has the new one.
    EXPECT_EQ(OrderedJson::parse(events[0])["#screen_width"], 800);
    EXPECT_EQ(OrderedJson::parse(events[1])["#screen_width"], 600);
    EXPECT_EQ(OrderedJson::parse(events[1])["#screen_height"], 800);
}

TEST_F(HeatMapTest, AnEventSystemIsMadeOnlyWhenTheSceneHasNone) {
    for (const bool sceneHasOne : {false, true}) {
        SCOPED_TRACE(sceneHasOne);
        RestartPlayer();
        ui::RegisterUiTypes();
        if (sceneHasOne)
            P().CreateObject("SceneEvents")->AddComponent<ui::EventSystem>();
        // A stop is enough to bring up the service and with it the event system, so the test needs
        // no running collection.
        ZeltoDBSDK::StopHeatMapAnalysis();
        const auto made = P().Find("EventSystem");
        EXPECT_EQ(made != nullptr, !sceneHasOne);
        if (made) {
            // Persistent, so that it is kept when a scene is loaded.
            EXPECT_TRUE(made->IsPersistent());
            EXPECT_TRUE(made->GetComponent<ui::StandaloneInputModule>());
        }
    }
}

TEST_F(HeatMapTest, TheCollectorItsEventSystemAndThrottlerOutliveASceneLoad) {
    MakeButtonScene(P());
    StartCollecting(0);
    Click(400, 300);
    P().RunFrames(20);
    // The address is kept to show after the load that this is still the same collector and not a
    // new one made on demand.
    auto* collector = &Collector();
    P().LoadScene("Level2");
    for (const char* name : {HeatMapService::kObjectName, "EventSystem", ZeltoDBThrottler::kObjectName}) {
        EXPECT_TRUE(P().Find(name)) << name;
    }
    EXPECT_EQ(&Collector(), collector);
    // The first scene's button went with the load, so the new scene needs its own for the click to
    // hit.
    MakeButtonScene(P());
    Click(400, 300);
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(OrderedJson::parse(Events()[1])["#page_name"], "Level2");
}

TEST_F(HeatMapTest, ADestroyedThrottlerObjectEndsItsWaitAndIsMadeAgain) {
    MakeButtonScene(P());
    StartCollecting();
    Click(400, 300);
    auto throttler = P().Find(ZeltoDBThrottler::kObjectName);
    ASSERT_TRUE(throttler);
    P().Destroy(*throttler);
    // One frame of 16 ms is far short of the 250 ms wait, so an open throttle after it must come
    // from the destruction and not from the wait running out.
    P().RunFrame(kFrameMs);
    EXPECT_TRUE(Collector().isProcessing) << "not left blocked";
    Click(400, 300);
    EXPECT_EQ(Events().size(), 2u);
    // The accepted click needed a throttler for its own wait, so the object is there again.
    EXPECT_TRUE(P().Find(ZeltoDBThrottler::kObjectName));
}

// The event through the Linux analytics library to the development ingest.
class HeatMapIngestTest : public testsupport::PlayerFixture {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto options = PlayerFixture::MakeOptions();
        options.facts.screenWidth = 800;
        options.facts.screenHeight = 600;
        return options;
    }
    void SetUp() override {
        PlayerFixture::SetUp();
        // This fixture has no recording bridge: the host's core classes and event analyzer are
        // registered in its place, so that events travel through a working library.
        host::android::RegisterCoreClasses();
        host::android::event_analyzer::RegisterEventAnalyzer();
        ui::RegisterUiTypes();
        ui::SetDefaultFontMetrics(nullptr);
        ui::Screen::ResetOrientation();
    }
    void TearDown() override {
        // The analyzer is reached through a static Instance(), apart from the Player, so it is
        // shut down explicitly, and before the Player is torn down.
        host::android::event_analyzer::EventAnalyzer::Instance().Shutdown();
        PlayerFixture::TearDown();
    }
};

TEST_F(HeatMapIngestTest, TheGoldenEventReachesTheIngest) {
    devserver::DevServerOptions options;
    // Swallows the server's output to keep the test log short.
    options.out = [](const std::string&) {};
    devserver::DevServer server(options);
    // Takes the same key and secret as the client configuration below; the two pairs must be kept
    // alike.
    devserver::IngestBackend ingest("AK_TEST", "heat-secret");
    ingest.Install(server);
    server.Start();
    ZeltoDBConfig config("AK_TEST", "heat-secret", server.BaseUrl());
    ZeltoDBSDK::Initialize(config);
    MakeButtonScene(P());
    // As a first start it leaves the default 0.25 s in place; with a single click the interval
    // does not affect the result.
    ZeltoDBSDK::StartHeatMapAnalysis(0.5f);
    P().RunFrame(kFrameMs);
    ui::UiDriver::ClickAt({400.7f, 300.9f});
    P().RunFrame(kFrameMs);
    ZeltoDBSDK::Flush();
    // A steady clock keeps the ten-second limit independent of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ingest.Summary().records < 1 && std::chrono::steady_clock::now() < end) {
        // Delivery happens in real time, so the loop runs frames of zero length, which keep the
        // Player going without moving game time, and sleeps between them.
        P().RunFrame(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Also catches the loop running into its limit, and guards the at(0) below.
    ASSERT_EQ(ingest.Summary().records, 1);
    const auto record = ingest.Records().at(0);
    EXPECT_EQ(record["#event"], "#page_btn_clicks");
    // Compares the dumped text, so the order of the properties is checked along with their values.
    EXPECT_EQ(record["properties"].dump(),
              R"({"#location_x":400,"#location_y":300,"#page_name":"Main",)"
              R"("#click_path":"Canvas->Panel->Button->Label","#click_text":"Play",)"
              R"("#screen_width":800,"#screen_height":600})");
}

}  // namespace
