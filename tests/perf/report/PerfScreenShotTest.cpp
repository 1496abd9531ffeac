// Screenshots against a loopback report server with a real renderer and a
// scripted read-back: the form part "image" named after the shot, its
// gunzipped JPG decoding to the screen size and colour, the answers' lines
// (only the JSON string "ok" succeeds, whatever the status), a hanging
// upload ended by the analyzer's end, 10 shots a period and one at a time,
// read-back failures and a failed encode unlisted without blocking later
// shots, the player id's form in the name, the game's textures, the
// console's shot, and the list read by another thread while shots land.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzerTimeData.h"
#include "perf/report/PerfAnalyzerGZIP.h"
#include "perf/report/PerfAnalyzerScreenShot.h"
#include "perf/report/PerfAnalyzerScreenShotHost.h"
#include "platform/engine/Random.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "platform/ui/render/Jpeg.h"
#include "platform/ui/render/ScreenCapture.h"
#include "platform/ui/render/SoftwareRenderer.h"
#include "tests/perf/capture/CaptureFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::Message_DebugConsole;
using Quorvel::Perf::PerfAnalyzer;
using Quorvel::Perf::PerfAnalyzerAgent;
using Quorvel::Perf::PerfAnalyzerScreenShot;
using Shot = PerfAnalyzerScreenShot::ScreenShotData;
using platform::ui::AsyncGPUReadback;

// The POST path the scripted server answers on. Tests also count the requests made to it, so a
// shot that never uploads shows up as a missing request.
constexpr const char* kImagePath = "/1.0/report/upload_image";
constexpr int kWidth = 64, kHeight = 48;

// The part's content sits in a string but is binary. Pointer and size are passed together, so zero
// bytes inside the gzip data do not cut it short.
std::string Gunzip(const std::string& bytes) {
    const auto out = Quorvel::Perf::PerfAnalyzerGZIP::GzipDecompress(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    return {out.begin(), out.end()};
}

// The length test has to come first: with a 3-character s and a 5-character tail the unsigned
// subtraction would wrap to a huge position and compare would throw.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Every test begins with the analyzer running the screenshot feature for player "p1", over a
// one-colour 64 by 48 screen, with a server that answers "ok" in JSON quotes. With the random
// source pinned, shot names end in a known way, such as "_p1_1_4242" for the first shot.
class PerfScreenShotTest : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        platform::ui::Screen::SetSize(kWidth, kHeight);
        platform::ui::RenderTexturePool::Clear();
        // A fixed value makes the last part of every shot's name predictable. The source is
        // process-wide, so TearDown has to take it out again.
        platform::Random::SetSource([](int, int) { return 4242; });
        renderer_.Install(P());
        auto canvas = P().CreateObject("Canvas");
        canvas->AddComponent<platform::ui::RectTransform>();
        canvas->AddComponent<platform::ui::Canvas>();
        auto back = P().CreateObject("Back", canvas.get());
        // The image is as large as the screen, so the average colour of a whole shot can be
        // compared with this one colour.
        back->AddComponent<platform::ui::RectTransform>().sizeDelta = {kWidth, kHeight};
        back->AddComponent<platform::ui::Image>().color = {0.2f, 0.6f, 0.9f, 1};
        canvas_ = canvas;
        Answer("\"ok\"");
        Start({Quorvel::Perf::RegisterScreenShotFeature});
        PerfAnalyzerAgent::SetPlayerId("p1");
    }
    // The analyzer ends first, while the player and server are still up; then the process-wide
    // settings go back, so no fault or pinned random value reaches the next test. Tests that
    // already called Dispose reach it here a second time.
    void TearDown() override {
        PerfAnalyzerAgent::Dispose();
        platform::Random::SetSource({});
        AsyncGPUReadback::SetFaultForTest(AsyncGPUReadback::Fault::None);
        platform::ui::RenderTexturePool::Clear();
        CaptureFixture::TearDown();
    }
    // Tests call this again to replace the answer given in SetUp, and must do so before the shot
    // whose upload should get it. A delay keeps the request open on the server for that long.
    void Answer(std::string body, int status = 200, std::chrono::milliseconds delay = {}) {
        PerfFixture::Answer("POST", kImagePath, std::move(body), status, delay);
    }
    // Looked up anew on each call, so no test keeps a pointer to the feature across a restart or
    // the analyzer's end.
    static PerfAnalyzerScreenShot* Feature() { return Running<PerfAnalyzerScreenShot>(); }
    // Frames until pred holds (at most 5 s of real time: the upload runs on
    // a worker).
    bool WaitUntil(const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // A condition that already holds runs no frame. The sleep gives the upload's worker real
        // time, which running frames alone would not guarantee.
        while (!pred() && std::chrono::steady_clock::now() < end) {
            P().RunFrame(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Evaluated once more, so a condition met by the very last frame still counts. It also
        // means pred must stay true once it has been true.
        return pred();
    }
    // One shot from the request to the end of its upload.
    void Shoot() {
        PerfAnalyzerAgent::ScreenShot();
        P().RunFrame(16);
        // A failed ASSERT leaves only this helper, not the calling test, which carries on to its
        // own checks. A shot refused by the limit returns from here as well, because nothing is in
        // progress.
        ASSERT_TRUE(WaitUntil([] { return !Feature()->IsSceneShotIng(); }));
    }
    // Keeps the lines in logged order, so a caller can compare the whole sequence and would notice
    // an extra or repeated line.
    static std::vector<std::string> CustomLogs(const std::string& part) {
        std::vector<std::string> out;
        for (const auto& line : Events("CustomLog"))
            if (line.find(part) != std::string::npos)
                out.push_back(line);
        return out;
    }

    platform::ui::SoftwareRenderer renderer_{
        std::make_shared<platform::ui::Font>(platform::ui::kDefaultFontPath)};
    std::shared_ptr<platform::GameObject> canvas_;
};

TEST_F(PerfScreenShotTest, AShotIsUploadedAsAGzippedJpgAndListed) {
    RunSamples(2);
    // Time moves on while Shoot runs frames, so the shot's time is bracketed by a reading on each
    // side instead of being compared with one value.
    const auto shotAtOrAfter = Quorvel::Perf::PerfAnalyzerTimeData::GetServerTime();
    Shoot();
    const auto shotAtOrBefore = Quorvel::Perf::PerfAnalyzerTimeData::GetServerTime();
    const auto requests = server_.RequestsTo(kImagePath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Authorization"), kToken);
    ASSERT_EQ(requests[0].form.size(), 1u);
    const auto& part = requests[0].form[0];
    EXPECT_EQ(part.name, "image");
    EXPECT_EQ(part.contentType, "");
    EXPECT_TRUE(EndsWith(part.fileName, "_p1_1_4242")) << part.fileName;
    // The name starts with the server time of the shot (seconds go on meanwhile).
    const auto shotTime = std::stoll(part.fileName.substr(0, part.fileName.find('_')));
    EXPECT_GE(shotTime, shotAtOrAfter);
    EXPECT_LE(shotTime, shotAtOrBefore);

    const auto picture = platform::ui::DecodeJpg(Gunzip(part.content));
    EXPECT_EQ(picture.width, kWidth);
    EXPECT_EQ(picture.height, kHeight);
    // JPG is lossy, so single pixels may be off. The channel averages are compared instead, within
    // 8 of 51, 153 and 229.5; alpha is skipped.
    double sum[3] = {0, 0, 0};
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c) sum[c] += picture.rgba[i + c];
    const double n = kWidth * kHeight;
    EXPECT_NEAR(sum[0] / n, 0.2 * 255, 8);
    EXPECT_NEAR(sum[1] / n, 0.6 * 255, 8);
    EXPECT_NEAR(sum[2] / n, 0.9 * 255, 8);

    // The 2 equals the number of samples run before the shot, and the listed name must be exactly
    // the one the server received.
    EXPECT_EQ(PerfAnalyzerScreenShot::OnGetScreenShoList(), (std::vector<Shot>{{2, part.fileName}}));
    const auto tags = Events("Tag");
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "拍照"), 1);
    EXPECT_EQ(CustomLogs("拍照上传"),
              (std::vector<std::string>{"[PerfAnalyzer]拍照上传成功:" + part.fileName + "  Result:\"ok\"",
                                        "[PerfAnalyzer]拍照上传结束"}));
    EXPECT_TRUE(TokenLines().empty());
}

TEST_F(PerfScreenShotTest, OnlyTheJsonStringOkSucceedsWhateverTheStatus) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        bool success;
    };
    const Case cases[] = {
        {"\"ok\"", "\"ok\"", 200, true},
        {"ok without quotes", "ok", 200, false},
        {"\"ok\" with 500", "\"ok\"", 500, true},
        {"an error body", R"({"code":1})", 500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The restart empties the list, so list[0] is this case's shot. The third case logs the
        // same success text as the first, so expecting exactly one line also needs the earlier
        // events gone.
        PerfAnalyzer::ALLReStart();
        Answer(c.body, c.status);
        Shoot();
        const auto list = PerfAnalyzerScreenShot::OnGetScreenShoList();
        ASSERT_EQ(list.size(), 1u);  // listed either way
        const std::string expected = std::string("[PerfAnalyzer]") +
                                     (c.success ? "拍照上传成功:" : "拍照上传失败:") +
                                     list[0].shotPhotoName + "  Result:" + c.body;
        EXPECT_EQ(CustomLogs(c.success ? "拍照上传成功" : "拍照上传失败"), std::vector<std::string>{expected});
    }
}

TEST_F(PerfScreenShotTest, TheAnalyzersEndCancelsAHangingUpload) {
    // The delay is well beyond WaitUntil's 5 seconds, so an error seen within that wait cannot
    // come from the server finally answering.
    Answer("\"ok\"", 200, std::chrono::seconds(20));
    PerfAnalyzerAgent::ScreenShot();
    // The upload must have reached the server before the end is called; otherwise the test could
    // pass without any request to cancel. Shoot is no use here, since it waits for the upload to
    // finish.
    ASSERT_TRUE(WaitUntil([&] { return !server_.RequestsTo(kImagePath).empty(); }));
    PerfAnalyzerAgent::Dispose();
    EXPECT_TRUE(WaitUntil([&] { return Logs().Contains("[PerfAnalyzer] PostJsonAPI Error -- "); }));
    EXPECT_TRUE(PerfAnalyzerScreenShot::OnGetScreenShoList().empty());
}

TEST_F(PerfScreenShotTest, TenShotsAPeriodOneAtATime) {
    PerfAnalyzerAgent::ScreenShot();
    PerfAnalyzerAgent::ScreenShot();  // the same frame: dropped, not counted
    EXPECT_EQ(Feature()->ShotIndex(), 1);
    ASSERT_TRUE(WaitUntil([] { return !Feature()->IsSceneShotIng(); }));
    for (int i = 0; i < 10; ++i) Shoot();  // the last one is the 11th: nothing
    // The first shot and nine from the loop make 10. The refused call leaves the index alone, so
    // names run from 1 to 10.
    EXPECT_EQ(Feature()->ShotIndex(), 10);
    EXPECT_EQ(server_.RequestsTo(kImagePath).size(), 10u);
    const auto list = PerfAnalyzerScreenShot::OnGetScreenShoList();
    ASSERT_EQ(list.size(), 10u);
    EXPECT_TRUE(EndsWith(list[0].shotPhotoName, "_1_4242"));
    EXPECT_TRUE(EndsWith(list[9].shotPhotoName, "_10_4242"));

    PerfAnalyzer::ALLReStart();
    EXPECT_EQ(Feature()->ShotIndex(), 0);
    EXPECT_TRUE(PerfAnalyzerScreenShot::OnGetScreenShoList().empty());
    Shoot();
    // The restart resets the feature's count but not the server's record of requests: 10 from
    // before plus this one.
    EXPECT_EQ(server_.RequestsTo(kImagePath).size(), 11u);
}

TEST_F(PerfScreenShotTest, FailedCapturesAndEncodesAreUnlistedAndTheNextShotWorks) {
    struct Case {
        const char* name;
        AsyncGPUReadback::Fault fault;
        int width;  // the screen's
        const char* customLine;
        const char* errorLine;
    };
    const Case cases[] = {
        {"read-back error", AsyncGPUReadback::Fault::Error, kWidth, "拍照失败", nullptr},
        {"lost texture", AsyncGPUReadback::Fault::LoseTexture, kWidth, "拍照失败", nullptr},
        {"encode failure", AsyncGPUReadback::Fault::None, 20000, nullptr, "[PerfAnalyzer] 拍照编码失败"},
    };
    int textures = 0;
    // Set once, before the loop. The last case still expects a texture after three restarts, so
    // the callback has to outlive ALLReStart.
    PerfAnalyzerAgent::SetScreenShotCallBack([&](auto) { ++textures; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PerfAnalyzer::ALLReStart();
        Logs().Clear();
        // The previous case ended with a successful shot, whose request would otherwise break the
        // check that a failed one uploads nothing.
        server_.ClearRequests();
        platform::ui::Screen::SetSize(c.width, 2);
        AsyncGPUReadback::SetFaultForTest(c.fault);
        const int before = textures;
        // Its wait also proves that a failed shot gives up the in-progress state; if it did not,
        // the next request would be dropped.
        Shoot();
        EXPECT_EQ(Feature()->ShotIndex(), 1);  // counted
        EXPECT_TRUE(PerfAnalyzerScreenShot::OnGetScreenShoList().empty());
        EXPECT_TRUE(server_.RequestsTo(kImagePath).empty());
        if (c.customLine) {
            EXPECT_EQ(CustomLogs(c.customLine).size(), 1u);
        }
        if (c.errorLine) {
            EXPECT_TRUE(Logs().Contains(c.errorLine));
        }
        EXPECT_EQ(textures - before, c.errorLine ? 1 : 0);  // the game still gets a read frame

        // Only the size is put back, not the fault, so the next shot passes only if a fault is
        // spent on one read-back. One listed entry then means the good shot alone.
        platform::ui::Screen::SetSize(kWidth, kHeight);
        Shoot();
        EXPECT_EQ(PerfAnalyzerScreenShot::OnGetScreenShoList().size(), 1u);
    }
}

TEST_F(PerfScreenShotTest, ThePlayerIdPartOfTheName) {
    const std::string sixtyFive(65, 'x');
    // Each unwanted character becomes one underscore, so CR LF gives two. The limit counts
    // characters, not bytes: 70 Chinese characters of three bytes each are cut to 64, which is 192
    // bytes. In the broken text the three stray bytes each give an underscore.
    const struct {
        const char* name;
        std::string id;
        std::string part;
    } cases[] = {
        {"plain", "p1", "p1"},
        {"quotes, CR LF, separators", "a\"b\r\nc;d/e\\f", "a_b__c_d_e_f"},
        {"Chinese kept", "玩家一号", "玩家一号"},
        {"cut at 64 characters", sixtyFive, std::string(64, 'x')},
        {"64 Chinese characters", std::string() + [] {
             std::string s;
             for (int i = 0; i < 70; ++i) s += "玩";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 64; ++i) s += "玩";
             return s;
         }()},
        {"broken UTF-8, byte by byte", "a\xFF\xE7\x8E", "a___"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PerfAnalyzerAgent::SetPlayerId(c.id);
        // The index is still 0 because no shot was taken: asking for the name does not count one.
        EXPECT_TRUE(EndsWith(Feature()->GetScreenShotSign(), "_" + c.part + "_0_4242"))
            << Feature()->GetScreenShotSign();
    }
    // File names stand in quotes in a multipart header, where a raw quote would end them early, so
    // this id also goes through a real upload.
    PerfAnalyzerAgent::SetPlayerId("a\"b");
    Shoot();
    const auto requests = server_.RequestsTo(kImagePath);
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].form.size(), 1u);
    EXPECT_TRUE(EndsWith(requests[0].form[0].fileName, "_a_b_1_4242"));
    EXPECT_EQ(PerfAnalyzerScreenShot::OnGetScreenShoList()[0].shotPhotoName,
              requests[0].form[0].fileName);
}

TEST_F(PerfScreenShotTest, TheGameGetsATextureOfTheFrameAlsoWhenTheUploadFails) {
    Answer("fail", 500);
    std::vector<std::shared_ptr<platform::ui::Texture2D>> got;
    PerfAnalyzerAgent::SetScreenShotCallBack([&](auto texture) { got.push_back(texture); });
    Shoot();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->Width(), kWidth);
    EXPECT_EQ(got[0]->Height(), kHeight);
    // More frames may be drawn while the upload finishes, but the scene does not change, so the
    // last frame still equals the one shot.
    EXPECT_EQ(got[0]->Pixels(), renderer_.LastFrame()->pixels.rgba);
}

TEST_F(PerfScreenShotTest, TheConsoleMakesTheCaptureObjectAndShoots) {
    EXPECT_EQ(Feature()->Host(), nullptr);
    EXPECT_FALSE(P().Find(Quorvel::Perf::PerfAnalyzerScreenShotHost::kObjectName));
    Message_DebugConsole::ShotScene::Send();
    // The capture object exists as soon as Send returns, before any frame runs; until then the
    // feature has none.
    EXPECT_NE(Feature()->Host(), nullptr);
    P().RunFrame(16);
    ASSERT_TRUE(WaitUntil([] { return !Feature()->IsSceneShotIng(); }));
    EXPECT_EQ(server_.RequestsTo(kImagePath).size(), 1u);
    // The analyzer's end takes the object with it.
    PerfAnalyzerAgent::Dispose();
    P().RunFrame(16);
    EXPECT_FALSE(P().Find(Quorvel::Perf::PerfAnalyzerScreenShotHost::kObjectName));
}

TEST_F(PerfScreenShotTest, TheListIsReadOnAnotherThreadWhileShotsLand) {
    std::atomic<bool> done{false};
    // Needs no lock: only the reader touches it until join, and the test reads it afterwards.
    std::size_t largest = 0;
    std::thread reader([&] {
        while (!done) largest = std::max(largest, PerfAnalyzerScreenShot::OnGetScreenShoList().size());
    });
    for (int i = 0; i < 5; ++i) Shoot();
    // Must come before join, or the reader would loop forever.
    done = true;
    reader.join();
    // Only an upper bound, because how many shots the reader gets to see depends on timing.
    EXPECT_LE(largest, 5u);
    EXPECT_EQ(PerfAnalyzerScreenShot::OnGetScreenShoList().size(), 5u);
}

}  // namespace
}  // namespace perftest
