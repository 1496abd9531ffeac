/*
 * Takes a screenshot on request, turns it into a gzipped JPG, uploads it on a worker and lists it
 * for the report. ScreenShot spends one shot number, sets the busy flag and hands two callbacks to
 * the host object. The pixels come back through GetScreenShotByte, which encodes and posts them
 * and then passes them to the game's callbacks. The busy flag stays set across frames until
 * EndUpload, a failed capture or a failed encoding clears it, so shotData belongs to one shot at a
 * time. OnInit must run before the static entries have any effect, and OnClear cuts off captures
 * and uploads still under way.
 */
#include "perf/report/PerfAnalyzerScreenShot.h"

#include <exception>

#include "perf/MessageDebugConsole.h"
#include "perf/MessageManager.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerTimeData.h"
#include "perf/PerfAnalyzerToken.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/PerfAnalyzerWorkers.h"
#include "perf/report/PerfAnalyzerGZIP.h"
#include "perf/report/PerfAnalyzerScreenShotHost.h"
#include "platform/base/Format.h"
#include "platform/base/ServerUrl.h"
#include "platform/engine/Player.h"
#include "platform/engine/Random.h"
#include "platform/net/MultipartForm.h"
#include "platform/ui/render/Jpeg.h"
#include "platform/ui/render/ScreenCapture.h"

namespace Quorvel::Perf {

std::atomic<bool> PerfAnalyzerScreenShot::isInit{false};
std::mutex PerfAnalyzerScreenShot::callBackLock;
std::vector<PerfAnalyzerScreenShot::ScreenShotCallBack> PerfAnalyzerScreenShot::screenShotCallBack;
std::mutex PerfAnalyzerScreenShot::listLock;
PerfAnalyzerScreenShot* PerfAnalyzerScreenShot::instance = nullptr;

namespace {

// OnInit adds the console listener under this text and OnClear removes it with the same one, so
// both must keep using this constant.
constexpr const char* kShotOp = "PerfAnalyzerScreenShot.ShotScene";
constexpr const char* kEncodeSample = "[Perfanalyzer]ScreenShot.EncodeNativeArrayToJPG";
constexpr const char* kGzipSample = "[Perfanalyzer]ScreenShot.GZipBytes";

// The length of the UTF-8 sequence starting at s[i], 0 when it is broken.
std::size_t SequenceLength(const std::string& s, std::size_t i) {
    // The lead byte gives the length: for "é" (C3 A9), C3 >> 5 is 6, so n is 2, and A9 passes the
    // continuation test below. A stray 80 matches no pattern and gives 0.
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // The size test comes before the loop so that a sequence cut off by the end of the string is
    // not read past it. C0 and C1 are refused because they could only spell an ASCII character in
    // two bytes.
    if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2))
        return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 0;
    return n;
}

// The player id as the shot name holds it: what a file name cannot hold
// becomes "_", at most kPlayerIdChars whole characters.
std::string NamePart(const std::string& id) {
    std::string out;
    std::size_t chars = 0;
    // The limit counts characters, not bytes, so 64 four-byte characters give 256 bytes. A broken
    // byte counts as one character.
    for (std::size_t i = 0; i < id.size() && chars < PerfAnalyzerScreenShot::kPlayerIdChars; ++chars) {
        const std::size_t n = SequenceLength(id, i);
        const auto c = static_cast<unsigned char>(id[i]);
        if (n == 0 || c < 0x20 || c == 0x7F || c == '"' || c == '\\' || c == '/' || c == ';') {
            // One underscore replaces one character, so "a/b" becomes "a_b". A broken sequence
            // advances by a single byte, which keeps the loop moving and lets the next byte be
            // tried as a new start.
            out += '_';
            i += n == 0 ? 1 : n;
        } else {
            out.append(id, i, n);
            i += n;
        }
    }
    return out;
}

}  // namespace

// Entries.

void PerfAnalyzerScreenShot::OnScreenShot() {
    if (!IsInit())
        return;
    PerfAnalyzerScreenShot* self = nullptr;
    {
        std::lock_guard lock(listLock);
        self = instance;
    }
    if (self)
        self->ScreenShot();  // main thread: the instance lives until OnClear there
}

void PerfAnalyzerScreenShot::OnSetScreenShotCallBack(ScreenShotCallBack callBack) {
    // A callback given before OnInit is dropped, not kept for later, and OnClear empties the list,
    // so it has to be set again after each start.
    if (!IsInit() || !callBack)
        return;
    std::lock_guard lock(callBackLock);
    screenShotCallBack.push_back(std::move(callBack));
}

std::vector<PerfAnalyzerScreenShot::ScreenShotData> PerfAnalyzerScreenShot::OnGetScreenShoList() {
    if (!IsInit())
        return {};
    std::lock_guard lock(listLock);
    if (!instance)
        return {};
    return instance->screenShotDatas;
}

void PerfAnalyzerScreenShot::SetScreenShotCallBack(ScreenShotCallBack callBack) {
    OnSetScreenShotCallBack(std::move(callBack));
}

std::vector<PerfAnalyzerScreenShot::ScreenShotData> PerfAnalyzerScreenShot::GetScreenShoList() const {
    std::lock_guard lock(listLock);
    return screenShotDatas;
}

bool PerfAnalyzerScreenShot::IsSceneShotIng() const {
    return shared->isSceneShotIng.load(std::memory_order_acquire);
}

PerfAnalyzerScreenShotHost* PerfAnalyzerScreenShot::Host() const {
    return shotHost.Get();
}

std::string PerfAnalyzerScreenShot::GetScreenShotSign() const {
    // ScreenShot has already raised shotIndex, so the first shot of a period carries 1. With
    // server time 1700000000, player "a/b" and random 42 the name is "1700000000_a_b_1_42".
    return platform::Format("{0}_{1}_{2}_{3}", PerfAnalyzerTimeData::GetServerTime(),
                            NamePart(PerfAnalyzer::PlayerId()), shotIndex,
                            platform::Random::Range(0, 100000));
}

// Lifecycle.

void PerfAnalyzerScreenShot::OnInit() {
    {
        std::lock_guard lock(listLock);
        screenShotDatas.clear();
        screenShotDatas.reserve(kMaxShots);
        // A fresh state for each start: an upload left from an earlier one keeps the old object,
        // whose alive flag is false, and so cannot add to this run's list.
        shared = std::make_shared<Shared>();
        instance = this;
    }
    // Set after the instance is published, so a thread that sees true here does not find the
    // pointer still unset from before the start.
    isInit.store(true, std::memory_order_release);
    MessageManager::AddListener(Message_DebugConsole::ShotScene::ID,
                                MakeHandler<Message_DebugConsole::ShotScene>(this, kShotOp, [this](const auto&) {
                                    CreateShotHost();
                                    ScreenShot();
                                }));
}

void PerfAnalyzerScreenShot::OnClear() {
    // Cleared first, so new requests through the static entries return at once while the rest is
    // taken down.
    isInit.store(false, std::memory_order_release);
    MessageManager::RemoveListener(Message_DebugConsole::ShotScene::ID, {this, kShotOp, {}});
    DeleteShotHost();
    shared->cancel.Cancel();  // a late outcome is dropped: alive is false
    {
        std::lock_guard lock(listLock);
        // Changed under the lock that EndUpload holds while listing: an upload either lists its
        // shot before this point, and the clear below removes it, or finds alive false and drops
        // it.
        shared->alive = false;
        if (instance == this)
            instance = nullptr;
        screenShotDatas.clear();
    }
    // The block above has released listLock by now; the two locks are never held together here.
    std::lock_guard lock(callBackLock);
    screenShotCallBack.clear();
}

void PerfAnalyzerScreenShot::OnReStart() {
    AbsPerfAnalyzerFeature::OnReStart();
    // Gives the new period its full number of shots. The busy flag is left alone, so an upload
    // still running keeps holding back the next shot.
    shotIndex = 0;
    std::lock_guard lock(listLock);
    screenShotDatas.clear();
}

void PerfAnalyzerScreenShot::AddScreenShotData(ScreenShotData data) {
    std::lock_guard lock(listLock);
    screenShotDatas.push_back(std::move(data));
}

// The host object.

void PerfAnalyzerScreenShot::CreateShotHost() {
    // Both the console handler and ScreenShot call this, so a second call must keep the existing
    // host.
    if (shotHost)
        return;
    auto& player = platform::Player::Current();
    auto object = player.CreateObject(PerfAnalyzerScreenShotHost::kObjectName);
    player.DontDestroyOnLoad(*object);
    shotHost = &object->AddComponent<PerfAnalyzerScreenShotHost>();
    shotHostObject = platform::ObjectRef(object.get());
}

void PerfAnalyzerScreenShot::DeleteShotHost() {
    if (auto* object = shotHostObject.Get())
        platform::Player::Current().Destroy(*object);
    // Both references are emptied so that the next CreateShotHost builds a new object.
    shotHostObject = {};
    shotHost = {};
}

// A shot.

void PerfAnalyzerScreenShot::ScreenShot() {
    // With kMaxShots at 10, index 9 still passes and becomes 10, and the next request stops here.
    // Failed captures and uploads count too, since the index rises before the capture; a request
    // refused as busy does not.
    if (shotIndex > kMaxShots - 1)
        return;
    if (!shotHost)
        CreateShotHost();
    if (IsSceneShotIng())
        return;
    shotData = {};
    shared->isSceneShotIng.store(true, std::memory_order_release);
    ++shotIndex;
    // The sample index at the time of the request; the picture itself is delivered later.
    shotData.frameId = PerfAnalyzer::FrameIndex();
    // The callbacks run at a later frame: they find the feature through the
    // shared state, which OnClear marks dead.
    const std::weak_ptr<Shared> weak = shared;
    // Returns null once the feature was cleared, even if it has started again since, because the
    // new start has its own state. The pointer is used after the lock is released, which holds
    // because the callbacks and OnClear share the main thread.
    const auto running = [weak]() -> PerfAnalyzerScreenShot* {
        const auto s = weak.lock();
        std::lock_guard lock(listLock);
        return s && s->alive ? instance : nullptr;
    };
    shotHost->SetStartCaptureTask(
        [running](const std::vector<std::uint8_t>& bytes, platform::ui::RenderTexture& rt) {
            if (auto* self = running())
                self->GetScreenShotByte(bytes, rt);
        },
        [running] {
            if (auto* self = running())
                self->GetScreenShotDataError();
        });
}

void PerfAnalyzerScreenShot::GetScreenShotByte(const std::vector<std::uint8_t>& bytes,
                                               platform::ui::RenderTexture& rt) {
    try {
        GetScreenShotTexture(bytes, rt);
    } catch (const std::exception& e) {
        // Logged, and the next request may capture again; the shot is not listed.
        platform::Player::Current().Log().Error(std::string("[PerfAnalyzer] 拍照编码失败: ") + e.what());
        shared->isSceneShotIng.store(false, std::memory_order_release);
    }
    // Runs after a failed encoding as well: the game's callbacks need just the raw pixels, not the
    // JPG or the upload.
    CallBackTexture(bytes, rt);
}

void PerfAnalyzerScreenShot::GetScreenShotTexture(const std::vector<std::uint8_t>& bytes,
                                                  const platform::ui::RenderTexture& rt) {
    PerfAnalyzerAgent::SetTag("拍照");
    PerfAnalyzerAgent::BeginSample(kEncodeSample);
    std::string jpg;
    // EndSample is called on the failure path too, then the error goes on to GetScreenShotByte;
    // without this the sample would stay open. The compression step below does the same.
    try {
        jpg = platform::ui::EncodeJpg(bytes, rt.Width(), rt.Height(), kJpgQuality);
    } catch (...) {
        PerfAnalyzerAgent::EndSample(kEncodeSample);
        throw;
    }
    PerfAnalyzerAgent::EndSample(kEncodeSample);
    PerfAnalyzerAgent::BeginSample(kGzipSample);
    std::vector<std::uint8_t> compressed;
    try {
        compressed = PerfAnalyzerGZIP::GZipBytes(
            {reinterpret_cast<const std::uint8_t*>(jpg.data()), jpg.size()},
            static_cast<std::int32_t>(jpg.size()));
    } catch (...) {
        PerfAnalyzerAgent::EndSample(kGzipSample);
        throw;
    }
    PerfAnalyzerAgent::EndSample(kGzipSample);
    const std::string name = GetScreenShotSign();
    // Must be set before PostAPI, which copies shotData into the upload and later lists that copy.
    shotData.shotPhotoName = name;
    PostAPI(std::move(compressed), name);
}

void PerfAnalyzerScreenShot::CallBackTexture(const std::vector<std::uint8_t>& bytes,
                                             const platform::ui::RenderTexture& rt) {
    std::vector<ScreenShotCallBack> callBacks;
    {
        std::lock_guard lock(callBackLock);
        // Copied so the callbacks run without the lock: one that registers another callback would
        // otherwise block on itself. The new one is first called for the next shot.
        callBacks = screenShotCallBack;
    }
    if (callBacks.empty())
        return;
    // Built only when someone listens; all callbacks of one shot receive the same texture.
    auto texture = std::make_shared<platform::ui::Texture2D>(rt.Width(), rt.Height());
    texture->LoadRawTextureData(bytes);
    texture->Apply();
    for (const auto& callBack : callBacks) {
        // Caught for each callback, so one that throws does not keep the others from getting the
        // shot.
        try {
            callBack(texture);
        } catch (const std::exception& e) {
            platform::Player::Current().Log().Error(
                std::string("[PerfAnalyzer] ScreenShot callback failed: ") + e.what());
        }
    }
}

void PerfAnalyzerScreenShot::GetScreenShotDataError() {
    PerfAnalyzerAgent::SetLog("拍照失败");
    shared->isSceneShotIng.store(false, std::memory_order_release);
}

// The upload.

// On the upload's worker. The shot is listed and its end logged before the
// flag clears, so a thread that sees the shot over sees it listed.
void PerfAnalyzerScreenShot::EndUpload(const std::shared_ptr<Shared>& shared, ScreenShotData data) {
    PerfAnalyzerAgent::SetLog("[PerfAnalyzer]拍照上传结束");
    {
        std::lock_guard lock(listLock);
        // alive is tested on the state of the upload's own run, so a shot from a cleared run is
        // not added to a later instance.
        if (shared->alive && instance)
            instance->screenShotDatas.push_back(std::move(data));
    }
    shared->isSceneShotIng.store(false, std::memory_order_release);
}

void PerfAnalyzerScreenShot::PostAPI(std::vector<std::uint8_t> bytes, const std::string& name) {
    struct Upload {
        std::string token;
        std::string url;
        std::string name;
        std::vector<std::uint8_t> bytes;
        ScreenShotData data;
        platform::EngineLog* log;
    };
    // Everything the worker needs is gathered here, on the calling thread, so the task touches no
    // member of the feature. Copies of the task share this one object instead of duplicating the
    // image bytes.
    auto upload = std::make_shared<Upload>(Upload{PerfAnalyzerToken::GetToken(),
                                                  PerfAnalyzerURI::GeUploadImageUrl(), name,
                                                  std::move(bytes), shotData,
                                                  &platform::Player::Current().Log()});
    auto workers = PerfAnalyzerWorkers::Get();
    platform::ThreadPool* pool = &workers->Pool();  // joined before it goes
    auto http = workers->Http();
    auto state = shared;
    const auto run = [state, upload, pool, http] {
        const auto& u = *upload;
        std::string failure;
        try {
            // A refused address is never contacted, so the token is not sent to it; the shot still
            // reaches EndUpload and is listed.
            if (!platform::IsAllowedServerUrl(u.url)) {
                failure = "refused: plain http only to a loopback host, else https";
            } else {
                auto request = platform::MultipartPost(
                    u.url, {{"Authorization", u.token}},
                    {{"image", u.name, std::string(u.bytes.begin(), u.bytes.end())}});
                request.timeout = std::chrono::milliseconds(kUploadTimeoutMs);
                const auto response =
                    PerfAnalyzerWorkers::Exchange(*pool, *http, std::move(request), state->cancel);
                if (!response.HasResponse()) {
                    failure = response.errorMessage.empty() ? platform::ToString(response.error)
                                                            : response.errorMessage;
                } else {
                    // The quotes are part of the expected body, so a bare ok counts as a failed
                    // upload. The result changes only the log line.
                    const bool ok = response.body == "\"ok\"";
                    PerfAnalyzerAgent::SetLog(platform::Format(
                        ok ? "[PerfAnalyzer]拍照上传成功:{0}  Result:{1}"
                           : "[PerfAnalyzer]拍照上传失败:{0}  Result:{1}",
                        u.name, response.body));
                }
            }
        } catch (const std::exception& e) {
            failure = e.what();  // the end steps below run in every case
        }
        if (!failure.empty())
            u.log->Error("[PerfAnalyzer] PostJsonAPI Error -- " + failure);
        EndUpload(state, u.data);
    };
    // On refusal the end step runs on the calling thread; without it the busy flag would stay set
    // and block further shots.
    if (!pool->Submit(run))
        EndUpload(state, upload->data);  // the pool is closing: nothing is sent
}

void RegisterScreenShotFeature() {
    // Each call makes a new object, but the instance pointer is static, so the static entries
    // serve the one whose OnInit ran last.
    PerfAnalyzer::RegisterFeature("PerfAnalyzerScreenShot",
                                  [] { return std::make_shared<PerfAnalyzerScreenShot>(); });
}

}  // namespace Quorvel::Perf
