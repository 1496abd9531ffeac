/*
 * Turns the positions the game reports into totals per cell and a track of points. A position
 * selects its cell, which is worked on as a copy, areaData, and written back to areaList when
 * another cell is entered or the list is asked for. OnUpdate adds frame time and render maxima to
 * the copy, and the message handlers add janks, stutter and errors. Gathering starts with the
 * first position of a period, and a restart empties the cells and the track.
 */
#include "perf/capture/PerfAnalyzerCustomAreaTag.h"

#include <algorithm>
#include <cmath>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfNumeric.h"
#include "perf/capture/PerfAnalyzerGFX.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {

std::atomic<bool> PerfAnalyzerCustomAreaTag::isInit{false};
std::mutex PerfAnalyzerCustomAreaTag::cellLock;
PerfAnalyzerCustomAreaTag* PerfAnalyzerCustomAreaTag::customAreaTag = nullptr;

namespace {

constexpr const char* kJankOp = "PerfAnalyzerCustomAreaTag.FpsJank";
constexpr const char* kBigJankOp = "PerfAnalyzerCustomAreaTag.FpsBigJank";
constexpr const char* kStutterOp = "PerfAnalyzerCustomAreaTag.FpsStutter";
constexpr const char* kErrorOp = "PerfAnalyzerCustomAreaTag.DebugErrorLog";

}  // namespace

PerfAnalyzerCustomAreaTag::PerfAnalyzerCustomAreaTag() {
    areaList.reserve(100);
    prDataList.reserve(1000);
}

// Cell indexes and keys.

std::int16_t PerfAnalyzerCustomAreaTag::GetId(float v, std::int32_t size) {
    // The index is rounded down, not towards zero, so the cells on both sides of 0 stay apart:
    // with size 50, 30 gives index 0 and -30 gives index -1.
    const float q = v / static_cast<float>(size);  // single precision
    return static_cast<std::int16_t>(Low16(FloorToInt32(q)));
}

// Maps a signed index to a positive five-digit code: 0..9999 become 10000..19999, and -1..-9999
// become 20001..29999. An index further out shares the last code on its side, so 12000 gives
// 19999.
std::int32_t PerfAnalyzerCustomAreaTag::CreateAreaID(float v, std::int32_t size) {
    const std::int32_t i = GetId(v, size);
    return i >= 0 ? std::min(i, 9999) + 10000 : 20000 - std::max(i, -9999);
}

// The x code fills the low five decimal digits and the z code stands above them; the height plays
// no part. With size 50, x = 120 and z = -30 give indexes 2 and -1, codes 10002 and 20001, and the
// key 2000110002.
std::int64_t PerfAnalyzerCustomAreaTag::GetAreaID(float x, float /*y*/, float z,
                                                  std::int32_t size) {
    // Wrapping 32-bit arithmetic without signed overflow, then widened.
    const std::uint32_t key = static_cast<std::uint32_t>(CreateAreaID(x, size)) +
                              static_cast<std::uint32_t>(CreateAreaID(z, size)) * 100000u;
    // The largest sum, 2999929999, still fits 32 unsigned bits, so different code pairs keep
    // different keys; from 2147483648 on the key becomes negative here. No pair gives 0, the tag
    // of an empty AreaData.
    return static_cast<std::int32_t>(key);
}

std::uint16_t PerfAnalyzerCustomAreaTag::IntervalSpeed(float distance, double seconds) {
    if (distance < 0)
        return 0;  // no position in the interval
    // Rounding up keeps slow movement visible: 0.1 units in 0.5 s are 0.2 and give 1.
    return Low16(CeilToInt32(static_cast<double>(distance) / seconds));
}

// Static entries.

void PerfAnalyzerCustomAreaTag::SetPointAndRota(float px, float py, float pz, float rx, float ry,
                                                float rz) {
    if (!IsInit())
        return;
    std::lock_guard lock(cellLock);
    if (customAreaTag)
        customAreaTag->OnSetPointAndRota({px, py, pz}, {rx, ry, rz});
}

void PerfAnalyzerCustomAreaTag::SetAreaSize(std::int32_t size) {
    if (!IsInit())
        return;
    std::lock_guard lock(cellLock);
    if (customAreaTag)
        customAreaTag->OnSetAreaSize(size);
}

void PerfAnalyzerCustomAreaTag::OnSetAreaSize(std::int32_t size) {
    // Only the request is stored, a size of 5 as 10. Keys are comparable only between cells of one
    // size, so the size in use changes in ResetPeriod.
    areaSize.store(std::max(size, kMinAreaSize));
}

std::vector<PerfAnalyzerCustomAreaTag::AreaData> PerfAnalyzerCustomAreaTag::GetAreaDataList() {
    std::lock_guard lock(cellLock);
    if (!IsInit() || !customAreaTag)
        return {};
    return customAreaTag->OnGetAreaDataList();
}

std::vector<PerfAnalyzerProtoData::AreaPointRotaData>
PerfAnalyzerCustomAreaTag::GetPointRotaDataList() {
    std::lock_guard lock(cellLock);
    if (!IsInit() || !customAreaTag)
        return {};
    return customAreaTag->OnGetPointRotaDataList();
}

float PerfAnalyzerCustomAreaTag::CountDistance() {
    std::lock_guard lock(cellLock);
    return IsInit() && customAreaTag ? customAreaTag->countDistance : 0.0f;
}

std::int32_t PerfAnalyzerCustomAreaTag::GetUseAreaSize() {
    std::lock_guard lock(cellLock);
    if (!IsInit() || !customAreaTag)
        return 0;
    return customAreaTag->userAreaSize;
}

std::uint16_t PerfAnalyzerCustomAreaTag::GetAvgSpeed() {
    std::lock_guard lock(cellLock);
    if (!IsInit() || !customAreaTag)
        return 0;
    return customAreaTag->OnGetAvgSpeed();
}

// Under cellLock from here on.

std::vector<PerfAnalyzerCustomAreaTag::AreaData> PerfAnalyzerCustomAreaTag::OnGetAreaDataList() {
    // The newest totals of the current cell exist only in areaData, so they must be written back
    // before the list is copied.
    SaveAreaData();
    return areaList;
}

std::vector<PerfAnalyzerProtoData::AreaPointRotaData>
PerfAnalyzerCustomAreaTag::OnGetPointRotaDataList() const {
    return prDataList;
}

// Limited to 0..60000 before rounding, so an infinite distance gives the
// limit and NaN gives 0.
std::uint16_t PerfAnalyzerCustomAreaTag::OnGetAvgSpeed() const {
    const double speed =
        static_cast<double>(countDistance) / static_cast<double>(PerfAnalyzer::GetReportUseTime());
    if (!(speed > 0))
        return 0;
    if (speed >= kMaxAvgSpeed)
        return kMaxAvgSpeed;
    return static_cast<std::uint16_t>(CeilToInt32(speed));
}

void PerfAnalyzerCustomAreaTag::OnSetPointAndRota(const Vector3& point, const Vector3& rota) {
    // The first position of a period opens a track interval. This must precede SetPointRota, which
    // has to find countFrameDistance at -1; ResetPeriod does not set it.
    if (!isStartBegin) {
        isStartBegin = true;
        GetFramePointRotaData();
    }
    SetPointRota(point, rota);
    SetAreaData(point);
}

void PerfAnalyzerCustomAreaTag::SetPointRota(const Vector3& point, const Vector3& rota) {
    // Distance is measured only between positions of one interval, so a prevPoint left from an
    // earlier interval or period is not used. Positions at x = 0, 3 and 7, with y and z unchanged,
    // add 0, 3 and 4.
    if (countFrameDistance >= 0) {
        const float dx = point.x - prevPoint.x;
        const float dy = point.y - prevPoint.y;
        const float dz = point.z - prevPoint.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        countDistance += d;
        countFrameDistance += d;
    } else {
        countFrameDistance = 0;  // the interval's first position starts its distance
    }
    prevPoint = point;
    pointRotaData.point = point;
    pointRotaData.rota = rota;
}

void PerfAnalyzerCustomAreaTag::SetAreaData(const Vector3& point) {
    const std::int64_t key = GetAreaID(point.x, point.y, point.z, userAreaSize);
    // After a reset the tag is 0, which no position produces, so the first position always goes on
    // to create a cell.
    if (key == areaData.tag)
        return;
    SaveAreaData();
    GetAreaData(key, point);
}

void PerfAnalyzerCustomAreaTag::SaveAreaData() {
    // While the list is empty, areaData has index 0 but no entry to go to. Afterwards its index is
    // always valid, because cells are only appended until the whole list is cleared.
    if (!areaList.empty())
        areaList[static_cast<std::size_t>(areaData.index)] = areaData;
}

void PerfAnalyzerCustomAreaTag::GetAreaData(std::int64_t key, const Vector3& point) {
    const auto it = std::find_if(areaList.begin(), areaList.end(),
                                 [key](const AreaData& a) { return a.tag == key; });
    if (it != areaList.end()) {
        areaData = *it;
        return;
    }
    AreaData created;
    created.tag = key;
    created.index = static_cast<std::int32_t>(areaList.size());
    created.xid = GetId(point.x, userAreaSize);
    created.zid = GetId(point.z, userAreaSize);
    // The fps on entry counts as the first sample, so count and sum start together: 60 on entry
    // and 30 at the next sample give 90 over 2, a mean of 45.
    created.frameIndex = 1;
    created.avgFps = PerfAnalyzer::Fps();
    created.frameTime = 0.1f;
    areaList.push_back(created);
    areaData = created;
}

void PerfAnalyzerCustomAreaTag::OnUpdate(bool isChangeFrame) {
    std::lock_guard lock(cellLock);
    if (!isStartBegin)
        return;
    const auto dt = static_cast<float>(platform::Player::Current().DeltaTimeMs() / 1000.0);
    areaData.frameTime += dt;
    pointRotaData.frameTime += dt;
    UpdateGFXValue();
    if (!isChangeFrame)
        return;
    SaveFrameAreaData();
    // An interval opened during the running sample stays open, so the track gets no two points
    // with the same frameId in a row. Saving comes first because opening the next interval resets
    // the distance and start time that the speed needs.
    if (pointRotaData.frameId != PerfAnalyzer::FrameIndex()) {
        SaveFramePointRotaData();
        GetFramePointRotaData();
    }
}

void PerfAnalyzerCustomAreaTag::UpdateGFXValue() {
    areaData.drawCall = std::max(areaData.drawCall, PerfAnalyzerGFX::frameDrawCall());
    areaData.setPassCall = std::max(areaData.setPassCall, PerfAnalyzerGFX::frameSetPassCall());
    areaData.batches = std::max(areaData.batches, PerfAnalyzerGFX::frameBatches());
    areaData.vertices = std::max(areaData.vertices, PerfAnalyzerGFX::frameVertices());
    areaData.triangles = std::max(areaData.triangles, PerfAnalyzerGFX::frameTriangles());
}

void PerfAnalyzerCustomAreaTag::SaveFrameAreaData() {
    ++areaData.frameIndex;
    areaData.avgFps += PerfAnalyzer::Fps();
}

void PerfAnalyzerCustomAreaTag::SaveFramePointRotaData() {
    pointRotaData.speed =
        IntervalSpeed(countFrameDistance, PerfAnalyzer::RealtimeSinceStartup() - prevCheckTime);
    prDataList.push_back(pointRotaData);
}

void PerfAnalyzerCustomAreaTag::GetFramePointRotaData() {
    pointRotaData = {};
    pointRotaData.frameId = PerfAnalyzer::FrameIndex();
    prevCheckTime = PerfAnalyzer::RealtimeSinceStartup();
    countFrameDistance = -1;
}

// Lifecycle.

void PerfAnalyzerCustomAreaTag::ResetPeriod() {
    isStartBegin = false;
    countDistance = 0;
    // The new size takes effect in the same locked step that empties the list, so no cell keyed
    // with the old size remains.
    userAreaSize = areaSize.load();
    areaList.clear();
    prDataList.clear();
    pointRotaData = {};
    areaData = {};
}

void PerfAnalyzerCustomAreaTag::OnInit() {
    {
        std::lock_guard lock(cellLock);
        customAreaTag = this;
    }
    isInit.store(true, std::memory_order_release);
    MessageManager::AddListener(
        Message_DebugConsole::FpsJank::ID,
        MakeHandler<Message_DebugConsole::FpsJank>(this, kJankOp, [this](const auto&) {
            std::lock_guard lock(cellLock);
            // Before the first position areaData is not a listed cell, and GetAreaData would
            // overwrite anything counted in it.
            if (isStartBegin)
                ++areaData.jankCount;
        }));
    MessageManager::AddListener(
        Message_DebugConsole::FpsBigJank::ID,
        MakeHandler<Message_DebugConsole::FpsBigJank>(this, kBigJankOp, [this](const auto&) {
            std::lock_guard lock(cellLock);
            if (isStartBegin)
                ++areaData.bigJankCount;
        }));
    MessageManager::AddListener(
        Message_DebugConsole::FpsStutter::ID,
        MakeHandler<Message_DebugConsole::FpsStutter>(this, kStutterOp, [this](const auto& r) {
            std::lock_guard lock(cellLock);
            if (isStartBegin)
                areaData.stutter += r.stutterTime;
        }));
    MessageManager::AddListener(
        Message_DebugConsole::DebugErrorLog::ID,
        MakeHandler<Message_DebugConsole::DebugErrorLog>(this, kErrorOp, [this](const auto&) {
            std::lock_guard lock(cellLock);
            if (isStartBegin)
                ++areaData.errorCount;
        }));
}

void PerfAnalyzerCustomAreaTag::OnReStart() {
    std::lock_guard lock(cellLock);
    ResetPeriod();
}

void PerfAnalyzerCustomAreaTag::OnClear() {
    // OnReStart takes the cell lock itself and the mutex is not recursive, so it must be called
    // without the lock held.
    OnReStart();
    // Removed outside the cell lock: a handler running on another thread
    // takes it.
    MessageManager::RemoveListener(Message_DebugConsole::FpsJank::ID, {this, kJankOp, {}});
    MessageManager::RemoveListener(Message_DebugConsole::FpsBigJank::ID, {this, kBigJankOp, {}});
    MessageManager::RemoveListener(Message_DebugConsole::FpsStutter::ID, {this, kStutterOp, {}});
    MessageManager::RemoveListener(Message_DebugConsole::DebugErrorLog::ID, {this, kErrorOp, {}});
    isInit.store(false, std::memory_order_release);
    std::lock_guard lock(cellLock);
    if (customAreaTag == this)
        customAreaTag = nullptr;
}

void RegisterCustomAreaTagFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerCustomAreaTag",
                                  [] { return std::make_shared<PerfAnalyzerCustomAreaTag>(); });
}

}  // namespace Quorvel::Perf
