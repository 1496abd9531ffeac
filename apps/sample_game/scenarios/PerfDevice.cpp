// Scenario "perf-device": the analyzer's device information. The manager
// chooses the layer of the player's platform (--platform; android by
// default, whose layer samples the Linux device class). Every reading is
// switched on with a 1000 ms period, as the analyzer's core does with the
// device switches open and the development flag set; after two sampling
// cycles the manager's answers are printed and checked. Then the game takes
// 16 MB of memory of its own (a stand-in for loaded content) and the native
// heap of the next cycles grows by it.
#include <memory>
#include <string>
#include <vector>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "perf/capture/device/DeviceInfoAndroid.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "platform/base/Format.h"
#include "platform/engine/Player.h"

namespace sample {
namespace {

using Quorvel::Perf::DeviceInfoAndroid;
using Quorvel::Perf::DeviceInfoManager;

constexpr std::int32_t kPeriodMs = 1000;
// Upper bound for each of the two waits below: ten sampling periods of 1000 ms, though the first
// wait needs only two cycles.
constexpr std::int64_t kCyclesLimitMs = 10000;
// 16 shifted left by 20 bits is 16 * 1048576 = 16777216 bytes.
constexpr std::size_t kGameDataBytes = 16u << 20;

// The comma goes in front of each value except the first, so {60, 30} gives "60,30" and an empty
// list gives an empty string.
std::string Join(const std::vector<std::int32_t>& values) {
    std::string text;
    for (const auto v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

// "Linux" is the fallback: it is returned whenever the manager reports neither Android nor web,
// not after a test of its own.
std::string LayerName() {
    if (DeviceInfoManager::IsAndroid())
        return "Android";
    return DeviceInfoManager::IsWebGL() ? "web" : "Linux";
}

// Reads through the manager's static calls, apart from the PSS values, which come from the layer
// itself. A null android is allowed and drops just that line.
void PrintAnswers(ScenarioRun& run, DeviceInfoAndroid* android) {
    // Only the storage figures pass through here. The integer division cuts off the remainder, so
    // 1048575 bytes print as 0.
    const auto mb = [](std::int64_t bytes) { return std::to_string(bytes / 1048576); };
    run.Note("level " + std::to_string(DeviceInfoManager::GetDeviceLevel()) + " (" +
             DeviceInfoManager::GetDeviceLevelString() + ")");
    run.Note(platform::Format("total memory {0} MB, in use {1} MB", DeviceInfoManager::GetDeviceTotalMemory(),
                              DeviceInfoManager::GetDeviceUseMemory()));
    run.Note("SoC \"" + DeviceInfoManager::GetDeviceSoC() + "\", CPU maximum " +
             std::to_string(DeviceInfoManager::GetCPUMaxFreqKHz()));
    run.Note("version " + DeviceInfoManager::GetVersion());
    run.Note("operator " + DeviceInfoManager::GetOperatorName() + ", network " +
             DeviceInfoManager::GetCurrentNetType());
    run.Note("refresh rates " + Join(DeviceInfoManager::GetSupportedRefresh()) + ", largest " +
             std::to_string(DeviceInfoManager::GetMaxSupportedRefresh()) + ", current " +
             std::to_string(DeviceInfoManager::GetCurrentRefreshRate()));
    run.Note("storage " + mb(DeviceInfoManager::GetTotalStorageSpace()) + " MB, free " +
             mb(DeviceInfoManager::GetFreeStorageSpace()) + " MB");
    if (android) {
        run.Note(platform::Format("PSS {0} MB, five-minute PSS {1} MB", android->PssMemory(),
                                  android->Pss5minMemory()));
    }
    run.Note(platform::Format("graphics {0} MB", DeviceInfoManager::GetAllocatedMemoryForGraphicsDriver()));
    run.Note(platform::Format("Java heap {0} MB, native heap {1} MB", DeviceInfoManager::GetJavaHeap(),
                              DeviceInfoManager::GetNativeHeap()));
    run.Note(platform::Format("app CPU {0}%, total CPU {1}", DeviceInfoManager::GetAppCpuUsage(),
                              DeviceInfoManager::GetTotalCpuUsage()));
    run.Note(platform::Format("battery {0}, CPU temperature {1} (tenths of a degree)",
                              DeviceInfoManager::GetBatteryTemperature(),
                              DeviceInfoManager::GetCpuTemperature()));
}

}  // namespace

platform::Task<void> PerfDeviceScenario(ScenarioRun& run) {
    const auto platformId = platform::Player::Current().Facts().platform;
    run.Step(std::string("the device manager chooses the layer for the platform ") +
             platform::ToString(platformId));
    auto manager = DeviceInfoManager::Instance();
    // Null for a layer of another type. The pointer doubles as the switch for the rest of the
    // scenario: the sampling wait, the PSS line and the choice of checks depend on it. It does not
    // own the layer.
    auto* android = dynamic_cast<DeviceInfoAndroid*>(manager->Layer());
    run.Note("layer: " + LayerName());

    run.Step("every reading on, every 1000 ms");
    DeviceInfoManager::SetUpdateCallStaticTime(kPeriodMs);
    // Despite the name, the five true values stand for readings switched on; the check that
    // follows expects the sampling thread to be running.
    DeviceInfoManager::CloseFunc(true, true, true, true, true);
    if (android) {
        // Ends the scenario on failure, because without a running thread the wait for cycles could
        // only run into its limit.
        if (!run.Check(android->HasAndroidClass() && android->IsSampling(),
                       "the device class is loaded and its sampling thread runs"))
            co_return;
        // The thread may have finished cycles already, so the wait counts from here: a start of 3
        // waits for 5.
        const auto start = android->CycleCount();
        co_await run.WaitFor([&] { return android->CycleCount() >= start + 2; }, kCyclesLimitMs,
                             "two sampling cycles of the device class");
    }

    run.Step("the manager's answers");
    PrintAnswers(run, android);
    // Read before the Linux branch sends its own level, which lets that branch compare the values
    // before and after.
    const auto level = DeviceInfoManager::GetDeviceLevel();
    if (android) {
        run.Check(android->PssMemory() > 0, "PSS above 0");
        run.Check(DeviceInfoManager::GetDeviceTotalMemory() > 0, "total memory above 0");
        run.Check(DeviceInfoManager::GetTotalStorageSpace() > 0, "storage above 0");
        run.Check(level >= 1 && level <= 4, "level in 1..4");

        run.Step("the game takes 16 MB of its own; the native heap grows by it");
        // The baseline has to be read before the allocation, or the growth would already be part
        // of it.
        const auto before = DeviceInfoManager::GetNativeHeap();
        auto gameData = std::make_unique<char[]>(kGameDataBytes);
        // One write per 4096 bytes, 4096 writes in all, touches the whole block so that it is
        // really in use and not merely reserved.
        for (std::size_t i = 0; i < kGameDataBytes; i += 4096) gameData[i] = 1;
        // The threshold leaves 1 MB of slack: from 20 MB, 35 is enough. Even a baseline of -1
        // needs 14, so passing also proves a value above 0. gameData must stay alive until this
        // wait ends.
        co_await run.WaitFor([&] { return DeviceInfoManager::GetNativeHeap() >= before + 15; },
                             kCyclesLimitMs,
                             platform::Format("native heap above 0 and grown by the game's "
                                              "16 MB (was {0} MB)",
                                              before));
        run.Note(platform::Format("native heap {0} MB", DeviceInfoManager::GetNativeHeap()));
    } else if (platformId == platform::RuntimePlatform::LinuxPlayer) {
        // 7 lies outside the range 1..4 checked for the other layers, so a layer that adopted the
        // sent value would be noticed.
        DeviceInfoManager::SetConfigDeviceLevel(7);
        run.Check(level == 3 && DeviceInfoManager::GetDeviceLevel() == 3,
                  "level 3 whatever the server sends (none, then 7)");
        // The vector comparison covers the order too: {30, 60} would fail.
        run.Check(DeviceInfoManager::GetSupportedRefresh() == std::vector<std::int32_t>{60, 30} &&
                      DeviceInfoManager::GetMaxSupportedRefresh() == 60,
                  "refresh rates 60 and 30, largest 60");
        run.Check(DeviceInfoManager::GetOperatorName() == "无", "operator \"无\"");
        // PrintAnswers shows these two as "-1 MB"; here -1 is the expected answer, not a size.
        run.Check(DeviceInfoManager::GetJavaHeap() == -1 && DeviceInfoManager::GetNativeHeap() == -1,
                  "Java and native heaps -1");
    } else {
        // On the remaining platforms no exact values are expected, only a level within the range.
        run.Check(level >= 1 && level <= 4, "level in 1..4");
    }
}

}  // namespace sample
