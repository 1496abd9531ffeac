#pragma once
// The screenshot feature as far as the log capture, the facade and the
// report writer call it (the capture and its upload join it with their
// issue): its static entries do nothing while it is off.
//
// Threads: the shot entry and the restart on the main thread; the list is
// appended to by the upload worker and read by the report writer (main
// thread, or the logic thread inside the serializer's store lock), so it
// is guarded by listLock, which takes no other lock.
#include <atomic>
#include <mutex>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"

namespace Quorvel::Perf {

class PerfAnalyzerScreenShot : public AbsPerfAnalyzerFeature {
public:
    using ScreenShotData = PerfAnalyzerProtoData::ScreenShotData;

    // A shot at the end of the frame (main thread).
    static void OnScreenShot();
    // The shots of the report period, a copy taken under the list lock;
    // empty while the feature is off.
    static std::vector<ScreenShotData> OnGetScreenShoList();
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    virtual void ScreenShot() {}
    // Lists one shot (the upload worker; any thread).
    void AddScreenShotData(ScreenShotData data);

private:
    std::vector<ScreenShotData> screenShotDatas;  // under listLock

    static std::atomic<bool> isInit;          // set and cleared on the main thread
    static std::mutex listLock;               // guards screenShotDatas and instance
    static PerfAnalyzerScreenShot* instance;  // the running feature; under listLock
};

}  // namespace Quorvel::Perf
