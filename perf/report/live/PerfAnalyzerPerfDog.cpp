#include "perf/report/live/PerfAnalyzerPerfDog.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace Quorvel::Perf {

namespace {
std::atomic<bool> isStartPerfDog{false};  // any thread
std::mutex perfDogIdLock;                 // guards PerfDogIdValue()
std::string& PerfDogIdValue() {
    static std::string id;  // under perfDogIdLock
    return id;
}
}  // namespace

void PerfAnalyzerPerfDog::OnSetFrameData(std::span<const std::uint8_t> /*raw*/,
                                         std::int32_t /*writeIndex*/) {}

bool PerfAnalyzerPerfDog::IsStartPerfDog() {
    return isStartPerfDog.load(std::memory_order_acquire);
}

void PerfAnalyzerPerfDog::SetIsStartPerfDog(bool value) {
    isStartPerfDog.store(value, std::memory_order_release);
}

std::string PerfAnalyzerPerfDog::PerfDogId() {
    std::lock_guard lock(perfDogIdLock);
    return PerfDogIdValue();
}

void PerfAnalyzerPerfDog::SetPerfDogId(std::string id) {
    std::lock_guard lock(perfDogIdLock);
    PerfDogIdValue() = std::move(id);
}

}  // namespace Quorvel::Perf
