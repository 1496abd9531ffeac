#pragma once
// Custom areas and the position track: the game reports the player's
// position and rotation; the horizontal plane (x, z) is cut into square
// cells (50 units by default, at least 10, a new size applying from the
// next report period) and each visited cell keeps its time, samples,
// summed fps, janks, stutter, errors and render maxima. One track point a
// sample (position, rotation, speed) and the distance travelled go to the
// report too.
//
// Threads: positions, the per-frame work and the bus handlers run on the
// main thread ("1_14" may come from any thread); the getters on the main
// thread and on the logic thread. The cell lock guards every cell, track
// and distance field and the running instance; the getters hand out copies
// taken under it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"

namespace Quorvel::Perf {

class PerfAnalyzerCustomAreaTag : public AbsPerfAnalyzerFeature {
public:
    using Vector3 = PerfAnalyzerProtoData::Vector3;
    using AreaPointRotaData = PerfAnalyzerProtoData::AreaPointRotaData;
    static constexpr std::int32_t kDefaultAreaSize = 50;
    static constexpr std::int32_t kMinAreaSize = 10;
    static constexpr std::uint16_t kMaxAvgSpeed = 60000;

    // One visited cell.
    struct AreaData {
        std::int64_t tag = 0;  // cell key
        std::int32_t index = 0;
        std::int16_t xid = 0, zid = 0;
        std::uint16_t frameIndex = 0;
        std::uint16_t jankCount = 0, bigJankCount = 0;
        float avgFps = 0;     // summed fps of the samples counted
        float stutter = 0;    // s
        float frameTime = 0;  // s
        std::int32_t errorCount = 0;
        std::uint16_t drawCall = 0, setPassCall = 0, batches = 0;
        std::int32_t vertices = 0, triangles = 0;  // thousands
        bool operator==(const AreaData&) const = default;
    };

    PerfAnalyzerCustomAreaTag();

    // Nothing while the feature is off.
    static void SetPointAndRota(float px, float py, float pz, float rx, float ry, float rz);
    static void SetAreaSize(std::int32_t size);
    // Report getters: copies, empty or 0 while the feature is off.
    static std::vector<AreaData> GetAreaDataList();
    static std::vector<AreaPointRotaData> GetPointRotaDataList();
    static std::int32_t GetUseAreaSize();
    static std::uint16_t GetAvgSpeed();
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }
    // The distance travelled in the report period (tests, diagnostics).
    static float CountDistance();

    // Cell indexes and keys for a cell size.
    static std::int16_t GetId(float v, std::int32_t size);
    static std::int32_t CreateAreaID(float v, std::int32_t size);
    static std::int64_t GetAreaID(float x, float y, float z, std::int32_t size);
    // ceil(distance / seconds) as the track's 16 bits; 0 for no position (a
    // negative distance), a zero or an undefined quotient.
    static std::uint16_t IntervalSpeed(float distance, double seconds);

    void OnSetPointAndRota(const Vector3& point, const Vector3& rota);
    void OnSetAreaSize(std::int32_t size);

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    void OnUpdate(bool isChangeFrame) override;

private:
    // Under cellLock, all of them.
    void ResetPeriod();
    void SetPointRota(const Vector3& point, const Vector3& rota);
    void SetAreaData(const Vector3& point);
    void SaveAreaData();
    void GetAreaData(std::int64_t key, const Vector3& point);
    void UpdateGFXValue();
    void SaveFrameAreaData();
    void SaveFramePointRotaData();
    void GetFramePointRotaData();
    std::vector<AreaData> OnGetAreaDataList();
    std::vector<AreaPointRotaData> OnGetPointRotaDataList() const;
    std::uint16_t OnGetAvgSpeed() const;

    std::vector<AreaData> areaList;
    std::vector<AreaPointRotaData> prDataList;
    AreaPointRotaData pointRotaData;
    AreaData areaData;
    bool isStartBegin = false;
    std::atomic<std::int32_t> areaSize{kDefaultAreaSize};  // requested; any thread
    std::int32_t userAreaSize = kDefaultAreaSize;          // in effect this period
    Vector3 prevPoint;
    double prevCheckTime = 0;  // real time when the open interval began, s
    float countDistance = 0;
    float countFrameDistance = -1;  // -1: no position yet in the interval

    static std::atomic<bool> isInit;  // set and cleared on the main thread
    // Guards the fields above (but areaSize) and customAreaTag; main thread
    // and the logic thread.
    static std::mutex cellLock;
    static PerfAnalyzerCustomAreaTag* customAreaTag;  // the running feature
};

void RegisterCustomAreaTagFeature();

}  // namespace Quorvel::Perf
