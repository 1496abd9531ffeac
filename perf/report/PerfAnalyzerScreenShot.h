#pragma once
// Screenshots of the report period: at most 10 a period, one at a time, on
// the game's request (the facade), the log capture's (errors) or the
// console's ("1_34"). The capture object reads the frame back at the end
// of the frame; the pixels become a JPG (quality 50), gzip-compressed and
// uploaded as the form part "image" to the report server by an analyzer
// worker. A shot is listed (its sample index and name) once its upload
// ended, whatever the answer; the game's callbacks get each shot as a
// texture of its own.
//
// Threads: requests, the capture, encoding, the game's callbacks, restart
// and clear on the main thread. The upload worker holds only the shared
// state (busy flag, cancellation, alive flag) and copies of token, URL,
// bytes and name; it clears the busy flag and lists the shot under
// listLock, which takes no other lock (the report writer takes it under the
// serializer's store lock). Callbacks are added under callBackLock (any
// thread) and called outside it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"
#include "platform/engine/Scene.h"
#include "platform/net/HttpClient.h"

namespace platform::ui {
class RenderTexture;
class Texture2D;
}  // namespace platform::ui

namespace Quorvel::Perf {

class PerfAnalyzerScreenShotHost;

class PerfAnalyzerScreenShot : public AbsPerfAnalyzerFeature {
public:
    using ScreenShotData = PerfAnalyzerProtoData::ScreenShotData;
    using ScreenShotCallBack = std::function<void(std::shared_ptr<platform::ui::Texture2D>)>;
    static constexpr int kMaxShots = 10;
    static constexpr int kJpgQuality = 50;
    static constexpr std::int64_t kUploadTimeoutMs = 30000;
    static constexpr std::size_t kPlayerIdChars = 64;

    // A shot at the end of the frame (main thread).
    static void OnScreenShot();
    // The game's callback for every shot from now on (any thread).
    static void OnSetScreenShotCallBack(ScreenShotCallBack callBack);
    // The shots of the report period, a copy taken under the list lock;
    // empty while the feature is off.
    static std::vector<ScreenShotData> OnGetScreenShoList();
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

    void SetScreenShotCallBack(ScreenShotCallBack callBack);
    std::vector<ScreenShotData> GetScreenShoList() const;
    // "<server seconds>_<player id>_<shotIndex>_<0..99999>"; the player id
    // with control characters, '"', '\\', '/', ';' and broken UTF-8 as "_",
    // cut to 64 characters.
    std::string GetScreenShotSign() const;
    void CreateShotHost();

    // State (tests, diagnostics; main thread).
    bool IsSceneShotIng() const;
    int ShotIndex() const { return shotIndex; }
    PerfAnalyzerScreenShotHost* Host() const;

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    virtual void ScreenShot();
    // Lists one shot (main thread).
    void AddScreenShotData(ScreenShotData data);

private:
    // Shared with the upload workers.
    struct Shared {
        std::atomic<bool> isSceneShotIng{false};  // main thread and the worker
        bool alive = true;                          // under listLock; false from OnClear on
        platform::HttpCancellation cancel;          // any thread
    };

    void GetScreenShotByte(const std::vector<std::uint8_t>& bytes, platform::ui::RenderTexture& rt);
    void GetScreenShotTexture(const std::vector<std::uint8_t>& bytes,
                              const platform::ui::RenderTexture& rt);
    void GetScreenShotDataError();
    void PostAPI(std::vector<std::uint8_t> bytes, const std::string& name);
    void CallBackTexture(const std::vector<std::uint8_t>& bytes, const platform::ui::RenderTexture& rt);
    void DeleteShotHost();
    // The end of an upload (worker): busy cleared, the end line, the shot listed.
    static void EndUpload(const std::shared_ptr<Shared>& shared, ScreenShotData data);

    std::vector<ScreenShotData> screenShotDatas;  // under listLock
    platform::ObjectRef shotHostObject;
    platform::ComponentRef<PerfAnalyzerScreenShotHost> shotHost;
    int shotIndex = 0;
    ScreenShotData shotData;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    static std::atomic<bool> isInit;  // set and cleared on the main thread
    static std::mutex listLock;       // guards screenShotDatas, instance and Shared::alive
    static PerfAnalyzerScreenShot* instance;  // the running feature; under listLock
    static std::mutex callBackLock;           // guards screenShotCallBack; any thread
    static std::vector<ScreenShotCallBack> screenShotCallBack;  // the running feature's
};

void RegisterScreenShotFeature();

}  // namespace Quorvel::Perf
