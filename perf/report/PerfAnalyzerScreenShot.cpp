#include "perf/report/PerfAnalyzerScreenShot.h"

namespace Quorvel::Perf {

namespace {
constexpr std::size_t kShotsPerPeriod = 10;
}

std::atomic<bool> PerfAnalyzerScreenShot::isInit{false};
std::mutex PerfAnalyzerScreenShot::listLock;
PerfAnalyzerScreenShot* PerfAnalyzerScreenShot::instance = nullptr;

void PerfAnalyzerScreenShot::OnInit() {
    {
        std::lock_guard lock(listLock);
        screenShotDatas.clear();
        screenShotDatas.reserve(kShotsPerPeriod);
        instance = this;
    }
    isInit.store(true, std::memory_order_release);
}

void PerfAnalyzerScreenShot::OnClear() {
    isInit.store(false, std::memory_order_release);
    std::lock_guard lock(listLock);
    instance = nullptr;
    screenShotDatas.clear();
}

void PerfAnalyzerScreenShot::OnReStart() {
    AbsPerfAnalyzerFeature::OnReStart();
    std::lock_guard lock(listLock);
    screenShotDatas.clear();
}

void PerfAnalyzerScreenShot::AddScreenShotData(ScreenShotData data) {
    std::lock_guard lock(listLock);
    screenShotDatas.push_back(std::move(data));
}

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

std::vector<PerfAnalyzerScreenShot::ScreenShotData> PerfAnalyzerScreenShot::OnGetScreenShoList() {
    if (!IsInit())
        return {};
    std::lock_guard lock(listLock);
    if (!instance)
        return {};
    return instance->screenShotDatas;
}

}  // namespace Quorvel::Perf
