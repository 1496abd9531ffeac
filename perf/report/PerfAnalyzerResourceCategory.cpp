/*
 * Runs the census as a small state machine driven by OnUpdate: a request sets isStartCheckAsset,
 * each due update scans the kind at resIndex into nowData and nowAssets, and the last one moves
 * both records into the period lists and resets the working state. A table maps each kind to its
 * record fields and maxima, so one scan path serves them all. Profiler level messages lengthen or
 * shorten the list of kinds and change how many objects are kept.
 */
#include "perf/report/PerfAnalyzerResourceCategory.h"

#include <algorithm>
#include <limits>

#include "perf/MessageDebugConsole.h"
#include "perf/MessageManager.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "platform/base/Format.h"
#include "platform/engine/LoadedObjects.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {

std::atomic<bool> PerfAnalyzerResourceCategory::isInit{false};
std::mutex PerfAnalyzerResourceCategory::categoryLock;
PerfAnalyzerResourceCategory* PerfAnalyzerResourceCategory::resourceCategory = nullptr;

using Self = PerfAnalyzerResourceCategory;

namespace {

using Kind = platform::LoadedObjectKind;
using CheckType = Self::CheckType;
using Data = PerfAnalyzerProtoData::ResourceCategoryData;
using Assets = PerfAnalyzerProtoData::ResourceCategoryAssetListData;
using Max = PerfAnalyzerResourceCategory::CategoryMaxima;

// One asset kind: its registry kind, timing name, record fields and maxima.
struct KindRow {
    CheckType type;
    Kind kind;
    const char* sampleName;
    Self::ResourceCategory Data::*total;
    Self::ResourceCategoryAssetData Assets::*assets;
    std::int32_t Max::*maxCount;   // null: no maxima
    std::int32_t Max::*maxMemory;  // null: no maxima
};

// In the kinds' order (the report's).
constexpr KindRow kRows[] = {
    {CheckType::Texture, Kind::Texture, "Perfanalyzer.UpdateAssetsRes<Texture>", &Data::texture,
     &Assets::texture, &Max::textureCount, &Max::textureMemory},
    {CheckType::Mesh, Kind::Mesh, "Perfanalyzer.UpdateAssetsRes<Mesh>", &Data::mesh, &Assets::mesh,
     &Max::meshCount, &Max::meshMemory},
    {CheckType::Material, Kind::Material, "Perfanalyzer.UpdateAssetsRes<Material>", &Data::material,
     &Assets::material, &Max::materialCount, &Max::materialMemory},
    {CheckType::Shader, Kind::Shader, "Perfanalyzer.UpdateAssetsRes<Shader>", &Data::shader,
     &Assets::shader, &Max::shaderCount, &Max::shaderMemory},
    {CheckType::AnimationClip, Kind::AnimationClip, "Perfanalyzer.UpdateAssetsRes<AnimationClip>",
     &Data::animation, &Assets::animation, &Max::animationClipCount, &Max::animationClipMemory},
    {CheckType::AudioClip, Kind::AudioClip, "Perfanalyzer.UpdateAssetsRes<AudioClip>", &Data::audio,
     &Assets::audio, &Max::audioClipCount, &Max::audioClipMemory},
    {CheckType::Font, Kind::Font, "Perfanalyzer.UpdateAssetsRes<Font>", &Data::font, &Assets::font,
     &Max::fontCount, &Max::fontMemory},
    {CheckType::TextAsset, Kind::TextAsset, "Perfanalyzer.UpdateAssetsRes<TextAsset>",
     &Data::textAsset, &Assets::textAsset, nullptr, nullptr},
};

// Indexes by the enum's value, so kRows must keep exactly the order of CheckType: TextAsset is 7
// and has to stay the eighth row. A row out of place would write one kind's totals into another's
// fields.
const KindRow& Row(CheckType type) {
    return kRows[static_cast<std::size_t>(type)];
}

constexpr std::size_t kDefaultSaveNum = 20;
constexpr std::size_t kHighSaveNum = 30;
constexpr const char* kLevelOp = "PerfAnalyzerResourceCategory.ProfilerLevelChange";
constexpr const char* kCloseUiOp = "PerfAnalyzerResourceCategory.ClosePerfanalyzerUI";

// Saturates instead of wrapping: 3000000000 becomes 2147483647, so a huge total cannot turn
// negative and lose against a smaller maximum.
std::int32_t ClampToI32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

PerfAnalyzerResourceCategory::PerfAnalyzerResourceCategory() {
    // Room for the seven standard kinds and the text assets that AddHighLevel appends, so the list
    // does not reallocate when the level changes.
    checkList.reserve(10);
    checkList = {CheckType::Texture,       CheckType::Mesh,      CheckType::Material,
                 CheckType::Shader,        CheckType::AnimationClip, CheckType::AudioClip,
                 CheckType::Font};
    dataResourcesList.reserve(5);
    assetsResourcesList.reserve(5);
}

// Entries.

void PerfAnalyzerResourceCategory::OnStartResourceAssetsCheck() {
    if (!IsInit())
        return;
    // The pointer is copied under the lock and used after it, which keeps categoryLock a leaf
    // lock. This relies on the call and OnClear both running on the main thread.
    Self* running = nullptr;
    {
        std::lock_guard lock(categoryLock);
        running = resourceCategory;
    }
    if (running)
        running->StartResourceAssetsCheck();
}

void PerfAnalyzerResourceCategory::StartResourceAssetsCheck() {
    if (isStartCheckAsset || isCloseUI)
        return;
    // Only marks the request; the scans follow in OnUpdate. Both records take the same frame id,
    // so the totals and the asset lists of one census can be matched later.
    isStartCheckAsset = true;
    nowData.frameId = PerfAnalyzer::FrameIndex();
    nowAssets.frameId = nowData.frameId;
}

std::vector<Self::ResourceCategoryData> PerfAnalyzerResourceCategory::DataResourcesList() {
    std::lock_guard lock(categoryLock);
    if (!IsInit() || !resourceCategory)
        return {};
    return resourceCategory->dataResourcesList;
}

std::vector<Self::ResourceCategoryAssetListData> PerfAnalyzerResourceCategory::AssetsResourcesList() {
    std::lock_guard lock(categoryLock);
    if (!IsInit() || !resourceCategory)
        return {};
    return resourceCategory->assetsResourcesList;
}

// Needs no IsInit check: without a registered instance it returns zeroes, and OnClear removes the
// pointer.
Self::CategoryMaxima PerfAnalyzerResourceCategory::Maxima() {
    std::lock_guard lock(categoryLock);
    return resourceCategory ? resourceCategory->maxima : CategoryMaxima{};
}

// Lifecycle.

void PerfAnalyzerResourceCategory::OnInit() {
    // Measured before ListenBus, because the level may be answered during that call and
    // AddHighLevel compares the list against this length.
    defaultCheckLen = static_cast<std::int32_t>(checkList.size());
    {
        std::lock_guard lock(categoryLock);
        dataResourcesList.clear();
        assetsResourcesList.clear();
        resourceCategory = this;
    }
    resIndex = 0;
    // Gives each kind its empty list and its capacity before a census can start; nowCapacity holds
    // zeroes until then, and a scan with capacity 0 lists nothing.
    InitAssetList();
    // Has to precede ListenBus: the callback that receives the current level ignores the answer
    // while IsInit is false, and the initial high level would be lost.
    isInit.store(true, std::memory_order_release);
    ListenBus();
}

void PerfAnalyzerResourceCategory::OnReStart() {
    std::lock_guard lock(categoryLock);
    dataResourcesList.clear();
    assetsResourcesList.clear();
    maxima = {};
    resIndex = 0;
}

void PerfAnalyzerResourceCategory::OnClear() {
    // Locks categoryLock itself, so it must be finished before the lock below is taken.
    OnReStart();
    UnlistenBus();
    isInit.store(false, std::memory_order_release);
    std::lock_guard lock(categoryLock);
    // Clears the pointer only if it still names this instance, so another one registered in the
    // meantime stays reachable.
    if (resourceCategory == this)
        resourceCategory = nullptr;
}

// Levels and the console.

void PerfAnalyzerResourceCategory::ListenBus() {
    // The message ID, this and the operation name are what UnlistenBus passes again to remove the
    // handler, so a change to any of them must be made in both places.
    MessageManager::AddListener(
        Message_DebugConsole::ProfilerLevelChange::ID,
        MakeHandler<Message_DebugConsole::ProfilerLevelChange>(
            this, kLevelOp, [this](const auto& m) { OnLevel(m.level); }));
    MessageManager::AddListener(Message_DebugConsole::ClosePerfanalyzerUI::ID,
                                MakeHandler<Message_DebugConsole::ClosePerfanalyzerUI>(
                                    this, kCloseUiOp, [this](const auto&) { isCloseUI = true; }));
    // The answer comes while the handlers of the send run (main thread);
    // one kept for later finds no running census feature.
    Message_DebugConsole::GetProfilerLevel::Send([](std::int32_t level) {
        Self* running = nullptr;
        {
            std::lock_guard lock(categoryLock);
            running = resourceCategory;
        }
        if (running && IsInit())
            running->OnLevel(level);
    });
}

void PerfAnalyzerResourceCategory::UnlistenBus() {
    MessageManager::RemoveListener(Message_DebugConsole::ProfilerLevelChange::ID,
                                   {this, kLevelOp, {}});
    MessageManager::RemoveListener(Message_DebugConsole::ClosePerfanalyzerUI::ID,
                                   {this, kCloseUiOp, {}});
}

// Every nonzero level counts as high, so moving from level 1 to 2 changes nothing.
void PerfAnalyzerResourceCategory::OnLevel(std::int32_t level) {
    if (level != 0)
        AddHighLevel();
    else
        ClearHighLevel();
}

void PerfAnalyzerResourceCategory::AddHighLevel() {
    // Makes repeated high levels harmless: the first call grows the list from 7 to 8, and the next
    // finds 8 instead of 7 and returns, so the text assets are never listed twice.
    if (checkList.size() != static_cast<std::size_t>(defaultCheckLen))
        return;
    checkList.push_back(CheckType::TextAsset);
    // Takes effect when InitAssetList next runs. A census already under way keeps the limits
    // stored in nowCapacity, so its lists do not mix 20 and 30 entries.
    AssetSaveNum = static_cast<std::int32_t>(kHighSaveNum);
}

// Undoes AddHighLevel by cutting the list back to its default length; at the default level it does
// nothing. resIndex may then equal the list's size, which UpdateAssetsRes handles.
void PerfAnalyzerResourceCategory::ClearHighLevel() {
    if (checkList.size() <= static_cast<std::size_t>(defaultCheckLen))
        return;
    while (checkList.size() > static_cast<std::size_t>(defaultCheckLen)) checkList.pop_back();
    AssetSaveNum = static_cast<std::int32_t>(kDefaultSaveNum);
}

// The census.

void PerfAnalyzerResourceCategory::OnUpdate(bool /*isChangeFrame*/) {
    UpdateAssetsRes();
}

void PerfAnalyzerResourceCategory::UpdateAssetsRes() {
    // limitTime outlives a census, so the first kind of a new one also waits for the interval.
    // After a scan that ended at 10.0 s, an update at 10.4 s returns and one at 10.5 s scans.
    if (!isStartCheckAsset || PerfAnalyzer::RealtimeSinceStartup() - limitTime < kKindInterval)
        return;
    // The high level may have been dropped after the text assets' turn came.
    if (resIndex < static_cast<std::int32_t>(checkList.size())) {
        const CheckType type = checkList[resIndex];
        const KindRow& row = Row(type);
        ResourceCategoryAssetData& assets = nowAssets.*row.assets;
        PerfAnalyzerAgent::BeginSample(row.sampleName);
        // The scan runs without categoryLock: it fills main-thread state only, and holding the
        // lock through a long scan would block the logic thread's getters.
        const auto [size, count] =
            CollectResFrameDatas(type, assets.assets, nowCapacity[static_cast<std::size_t>(type)]);
        PerfAnalyzerAgent::EndSample(row.sampleName);
        nowData.*row.total = {size, count};
        assets.count = count;
        // The text assets have null member pointers here, so their totals are recorded but leave
        // no maximum.
        if (row.maxCount) {
            std::lock_guard lock(categoryLock);
            maxima.*row.maxCount = std::max(maxima.*row.maxCount, count);
            // Whole kilobytes, rounded down: 5000 bytes give 4. The division comes before the
            // clamp, so sizes far above 2 GB still fit.
            maxima.*row.maxMemory = std::max(maxima.*row.maxMemory, ClampToI32(size / 1024));
        }
        // Read again after the scan, so the pause is counted from the scan's end and a slow scan
        // does not use up its own interval.
        limitTime = PerfAnalyzer::RealtimeSinceStartup();
        ++resIndex;
        // More kinds remain, so the census resumes on a later update. After the last kind control
        // falls through and the census completes in the same frame.
        if (resIndex < static_cast<std::int32_t>(checkList.size()))
            return;
    }
    CompleteCheck();
}

// Publishes the two records together under one lock, so a reader does not find one list updated in
// the middle of a pair, then readies the working state for the next request. InitAssetList must
// follow the copy, since it empties the asset lists.
void PerfAnalyzerResourceCategory::CompleteCheck() {
    {
        std::lock_guard lock(categoryLock);
        dataResourcesList.push_back(nowData);
        assetsResourcesList.push_back(nowAssets);
    }
    nowData = {};
    InitAssetList();
    isStartCheckAsset = false;
    resIndex = 0;
}

void PerfAnalyzerResourceCategory::InitAssetList() {
    nowAssets.frameId = 0;
    // Covers all eight kinds even at the default level, so the text assets have a list and a limit
    // ready if the high level arrives during a census.
    for (std::size_t i = 0; i < nowCapacity.size(); ++i) {
        ResourceCategoryAssetData& data = nowAssets.*Row(static_cast<CheckType>(i)).assets;
        data.count = 0;
        data.assets = {};
        data.assets.reserve(static_cast<std::size_t>(AssetSaveNum));
        nowCapacity[i] = static_cast<std::size_t>(AssetSaveNum);
    }
}

// Returns the totals over every object found, whatever its size, while only the largest ones above
// kMinListedSize enter the list. The list stays sorted from largest to smallest, so its last entry
// is the one to beat.
std::pair<std::int64_t, std::int32_t> PerfAnalyzerResourceCategory::CollectResFrameDatas(
    CheckType type, std::vector<ResourceCategoryAsset>& list, std::size_t capacity) {
    const platform::IClock& clock = platform::Player::Current().Clock();
    const std::int64_t t0 = clock.RealtimeNs();
    const platform::LoadedObjectKind kind = Row(type).kind;
    const std::vector<platform::LoadedObject> objects = platform::LoadedObjects::FindAll(kind);
    std::int64_t total = 0;
    for (const auto& object : objects) {
        const std::int64_t size = object.runtimeMemorySize;
        total += size;
        // The capacity test also protects list.back() below, which would be undefined on an empty
        // list.
        if (size <= kMinListedSize || capacity == 0)
            continue;
        if (list.size() < capacity) {
            InsertInSize(list, {object.instanceId, object.name, size});
        } else if (list.back().size < size) {
            // With a capacity of 2 and 50000 and 40000 listed, a size of 60000 drops 40000 and
            // gives 60000, 50000. A size equal to the last entry does not replace it, so the
            // object found first stays.
            list.pop_back();
            InsertInSize(list, {object.instanceId, object.name, size});
        }
    }
    const double ms = static_cast<double>(clock.RealtimeNs() - t0) / 1e6;
    if (ms > kSlowScanMs)
        PerfAnalyzerAgent::SetLog(platform::Format("资源详情类型 {0} 耗时 {1} ms",
                                                   platform::LoadedObjectKindName(kind), ms));
    return {total, ClampToI32(static_cast<std::int64_t>(objects.size()))};
}

// Before the first smaller entry: equal sizes keep the order they were found in.
void PerfAnalyzerResourceCategory::InsertInSize(std::vector<ResourceCategoryAsset>& list,
                                                ResourceCategoryAsset asset) {
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const ResourceCategoryAsset& e) { return e.size < asset.size; });
    // The position is found first because the comparison reads asset.size; only then is the asset
    // moved into the list.
    list.insert(at, std::move(asset));
}

void RegisterResourceCategoryFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerResourceCategory",
                                  [] { return std::make_shared<PerfAnalyzerResourceCategory>(); });
}

}  // namespace Quorvel::Perf
