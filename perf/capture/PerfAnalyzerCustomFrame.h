#pragma once
// Custom frame recorders: the game reports values under recorder codes
// (PerfAnalyzerKey::StringToHash of a name); per 0.5 s sample the largest
// value of each recorder goes into the record as one CustomFrameData, the
// recorders listed from their first value in the report period on (0 in
// samples without a value). Per-sample lists and entries are pooled and
// overwritten in place, so a steady set of recorders allocates nothing.
//
// Threads: the feature on the main thread. CustomFrameListPool is also
// refilled by the frame pipeline's drain (logic thread), under its lock;
// CustomFrameDataPool is main-thread only.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"

namespace Quorvel::Perf {

// Lists of a sample's custom entries. A list comes back as it left (its
// entries kept, to be overwritten); a list without capacity is ignored.
class CustomFrameListPool {
public:
    using List = std::vector<PerfAnalyzerProtoData::CustomFrameData>;
    static List Get();
    static void Recycle(List&& list);
    static void Clear();
    static std::size_t Size();
};

// Spare entries (main thread).
class CustomFrameDataPool {
public:
    static PerfAnalyzerProtoData::CustomFrameData Get();
    static void Recycle(PerfAnalyzerProtoData::CustomFrameData&& data);
    static void Clear();
    static std::size_t Size();
};

class PerfAnalyzerCustomFrame : public AbsPerfAnalyzerFeature {
public:
    struct CustomRecorder {
        std::int32_t hashCode = 0;
        float useTime = 0;  // largest value of the running sample
        std::string name;   // the code's text, looked up again while unknown
    };

    // Nothing while the feature is off.
    static void OnSetCustomRecorder(std::int32_t hashCode, float value);
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

    void SetCustomRecorder(std::int32_t hashCode, float value);
    CustomRecorder& GetCustomRecorder(std::int32_t hashCode);
    // Recorders of the report period, in the order of their first value.
    std::span<const CustomRecorder> Recorders() const {
        return {coustomRcorderData.data(), liveRecorders};
    }

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    void OnUpdate(bool isChangeFrame) override;

private:
    void ShowCheckGUIInfo();
    void ChangeCustomRecorderList();

    // The period's recorders are the first liveRecorders, in enumeration
    // order; the records after them are kept from earlier periods for reuse
    // (a restart empties the table, refilling it allocates nothing).
    std::vector<CustomRecorder> coustomRcorderData;
    std::size_t liveRecorders = 0;
    std::vector<std::pair<std::int32_t, std::size_t>> recorderIndex;  // code -> position, by code
    std::int32_t customRecorderCount = 0;
    float customRecorderTime = 0;  // seconds spent in the calls since the last frame

    static std::atomic<bool> isInit;           // set and cleared on the main thread
    static PerfAnalyzerCustomFrame* customFrame;  // the running feature; main thread
};

void RegisterCustomFrameFeature();

}  // namespace Quorvel::Perf
