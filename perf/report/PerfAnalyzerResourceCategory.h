#pragma once
// The resource census: on request (the facade's StartResourceAssetsCheck)
// every asset kind of the loaded-object registry is scanned, one kind per
// frame at least 0.5 s of real time apart, for its object count, its total
// memory and its largest objects (above 30000 bytes; 20 kept, 30 and the
// text assets at the high profiler level). Each finished census adds a
// totals record and a biggest-assets record to the report period; the
// period keeps the largest count and size seen per kind. "1_21" (the
// console closed) stops every later census.
//
// Threads: scans, bus handlers and the facade call run on the main thread.
// The period lists and maxima are also read on the logic thread (the sync
// files): they are guarded by categoryLock, a leaf lock (nothing else is
// taken under it, the scan runs outside it), and the getters hand out
// copies. The census in progress is main-thread only.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"

namespace Quorvel::Perf {

class PerfAnalyzerResourceCategory : public AbsPerfAnalyzerFeature {
public:
    enum class CheckType : std::int32_t {
        Texture = 0,
        Mesh = 1,
        Material = 2,
        Shader = 3,
        AnimationClip = 4,
        AudioClip = 5,
        Font = 6,
        TextAsset = 7,
    };
    using ResourceCategory = PerfAnalyzerProtoData::ResourceCategory;
    using ResourceCategoryData = PerfAnalyzerProtoData::ResourceCategoryData;
    using ResourceCategoryAsset = PerfAnalyzerProtoData::ResourceCategoryAsset;
    using ResourceCategoryAssetData = PerfAnalyzerProtoData::ResourceCategoryAssetData;
    using ResourceCategoryAssetListData = PerfAnalyzerProtoData::ResourceCategoryAssetListData;

    // The period's largest count and total size (KB) seen per kind, in the
    // summary's order (the text assets have none).
    struct CategoryMaxima {
        std::int32_t textureCount = 0, textureMemory = 0;
        std::int32_t meshCount = 0, meshMemory = 0;
        std::int32_t materialCount = 0, materialMemory = 0;
        std::int32_t shaderCount = 0, shaderMemory = 0;
        std::int32_t animationClipCount = 0, animationClipMemory = 0;
        std::int32_t audioClipCount = 0, audioClipMemory = 0;
        std::int32_t fontCount = 0, fontMemory = 0;
        bool operator==(const CategoryMaxima&) const = default;
    };

    static constexpr std::int64_t kMinListedSize = 30000;  // bytes; larger objects are listed
    static constexpr double kKindInterval = 0.5;           // s of real time between kinds
    static constexpr double kSlowScanMs = 10;              // a longer scan is logged

    PerfAnalyzerResourceCategory();

    // Nothing while the feature is off.
    static void OnStartResourceAssetsCheck();
    // Ignored while a census runs or after the console closed.
    void StartResourceAssetsCheck();

    // Copies of the period's records; empty while the feature is off.
    static std::vector<ResourceCategoryData> DataResourcesList();
    static std::vector<ResourceCategoryAssetListData> AssetsResourcesList();
    // The period's maxima (0 until a census scanned the kind).
    static CategoryMaxima Maxima();
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

    // State of the census (tests, diagnostics; main thread).
    bool IsChecking() const { return isStartCheckAsset; }
    const std::vector<CheckType>& CheckList() const { return checkList; }
    std::int32_t SaveNum() const { return AssetSaveNum; }

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    void OnUpdate(bool isChangeFrame) override;

private:
    void UpdateAssetsRes();
    // Scans one kind into `list` (at most `capacity` entries); (bytes, objects).
    std::pair<std::int64_t, std::int32_t> CollectResFrameDatas(
        CheckType type, std::vector<ResourceCategoryAsset>& list, std::size_t capacity);
    static void InsertInSize(std::vector<ResourceCategoryAsset>& list,
                             ResourceCategoryAsset asset);
    void InitAssetList();
    void CompleteCheck();
    void OnLevel(std::int32_t level);
    void AddHighLevel();
    void ClearHighLevel();
    void ListenBus();
    void UnlistenBus();

    std::vector<CheckType> checkList;
    std::vector<ResourceCategoryData> dataResourcesList;            // under categoryLock
    std::vector<ResourceCategoryAssetListData> assetsResourcesList;  // under categoryLock
    ResourceCategoryData nowData;
    ResourceCategoryAssetListData nowAssets;
    std::array<std::size_t, 8> nowCapacity{};  // each kind's list size limit at its creation
    std::int32_t resIndex = 0;
    std::int32_t AssetSaveNum = 20;
    std::int32_t defaultCheckLen = 7;
    bool isStartCheckAsset = false;
    double limitTime = 0;  // real time of the previous scan, s
    bool isCloseUI = false;
    CategoryMaxima maxima;  // under categoryLock

    static std::atomic<bool> isInit;  // set and cleared on the main thread
    // Guards resourceCategory and the running instance's period lists and maxima.
    static std::mutex categoryLock;
    static PerfAnalyzerResourceCategory* resourceCategory;  // the running feature
};

void RegisterResourceCategoryFeature();

}  // namespace Quorvel::Perf
