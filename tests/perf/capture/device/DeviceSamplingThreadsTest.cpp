// The Android layer's sampling thread against a recording fake of the
// device class. A period of 0 ms lets cycles follow each other at once, so
// tests wait for call counts instead of time.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "perf/capture/device/DeviceInfoAndroid.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "platform/android/AndroidThread.h"
#include "tests/perf/capture/device/DeviceFixture.h"

namespace {

using namespace Quorvel::Perf;
using platform::android::AndroidValue;
using perftest::WaitFor;

// Gives each test a registered fake device class and helpers to start a layer, to pick out the
// calls of its sampling thread and to compare all readings at once. A layer made here without the
// manager belongs to the test, and its thread ends with Clear or with the layer.
class DeviceSamplingThreads : public perftest::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        RegisterDeviceClass();
    }
    // A layer with the readings and period set before its thread starts.
    std::unique_ptr<DeviceInfoAndroid> StartLayer(bool pss, bool temperature, bool cpu, bool heap,
                                                  std::int32_t periodMs = 0) {
        auto layer = std::make_unique<DeviceInfoAndroid>();
        // Period and switches have to be in place before Init, which starts the thread: its first
        // cycle begins at once and would otherwise store zeros and then wait out the default
        // period.
        layer->SetUpdateCallStaticTime(periodMs);
        layer->CloseFunc(true, pss, temperature, cpu, heap);
        layer->Init();
        return layer;
    }
    // Methods the sampling thread called (not the test's own thread), in order.
    std::vector<std::string> SamplingMethods() const {
        std::vector<std::string> out;
        // Init asks for the refresh rates on the test's own thread. Sorting the calls by thread id
        // leaves that one out, so the list starts with the first call of the first cycle.
        for (const auto& c : device_->Calls()) {
            if (c.thread != std::this_thread::get_id())
                out.push_back(c.method);
        }
        return out;
    }
    // Waits until `method` was called `more` times after now.
    bool MoreCalls(const std::string& method, int more) {
        // The target is counted from the moment of this call. Calls made earlier, also by a
        // previous layer on the same fake, therefore don't satisfy the wait.
        return device_->WaitCount(method, device_->Count(method) + more);
    }

    struct Readings {
        std::int64_t pss, pss5min, graphics;
        std::int32_t battery, cpuTemperature;
        float cpuRate;
        std::int32_t javaHeap, nativeHeap;
        bool operator==(const Readings&) const = default;
    };
    // The values are fetched one after another and form no common snapshot. A comparison is sound
    // only while the thread rests, or when successive cycles store the same values again.
    static Readings Read(DeviceInfoAndroid& layer) {
        return {layer.PssMemory(),         layer.Pss5minMemory(),     layer.GraphicsMemory(),
                layer.GetBatteryTemperature(), layer.GetCpuTemperature(), layer.GetAppCpuUsage(),
                layer.GetJavaHeap(),       layer.GetNativeHeap()};
    }
    // The fake answers PSS in kilobytes, so 204800 is stored as 200 MB. Graphics is the
    // five-minute figure less the current one: 300 - 200 = 100.
    static constexpr Readings kAllOn{200, 300, 100, 350, 420, 12.5f, 10, 20};
    static constexpr Readings kZeros{0, 0, 0, 0, 0, 0, 0, 0};
};

TEST_F(DeviceSamplingThreads, TheFirstCycleRunsAtOnceInItsOrder) {
    // With a period of 30 seconds a second cycle can't add calls to the list that is compared
    // below. The native heap is stored last, so once it reads 20 the other readings are there too.
    auto layer = StartLayer(true, true, true, true, 30000);
    // Well before one period (its last reading stored).
    ASSERT_TRUE(WaitFor([&] { return layer->GetNativeHeap() == 20; }));
    EXPECT_EQ(SamplingMethods(),
              (std::vector<std::string>{"getTotalPss", "getTotalPss5min", "GetBatteryTemperature",
                                        "GetCpuTemperature", "getCpuRate", "getJavaHeap",
                                        "getNativeHeap"}));
    EXPECT_EQ(Read(*layer), kAllOn);
    EXPECT_EQ(layer->GetTotalAllocatedMemory(false), 300);  // PSS + graphics
    EXPECT_EQ(layer->GetGraphicsMemory(), 100);
}

TEST_F(DeviceSamplingThreads, UntilTheSwitchesArriveTheLoopStoresZeros) {
    auto layer = std::make_unique<DeviceInfoAndroid>();
    layer->SetUpdateCallStaticTime(0);
    // -1 marks a value that was never read, as opposed to the 0 that a switched-off reading
    // stores.
    EXPECT_EQ(layer->GetJavaHeap(), -1);  // before the first reading
    EXPECT_EQ(layer->Pss5minMemory(), -1);
    EXPECT_EQ(layer->GraphicsMemory(), -1);
    layer->Init();
    // Both start at -1, so seeing zero proves that the loop has written them.
    ASSERT_TRUE(WaitFor([&] { return layer->GetNativeHeap() == 0 && layer->GraphicsMemory() == 0; }));
    EXPECT_EQ(Read(*layer), kZeros);
    EXPECT_EQ(layer->GetTotalAllocatedMemory(false), 0);
    // The single call comes from Init. With the switches off, the loop stores its zeros without
    // asking the device class.
    EXPECT_EQ(device_->Methods(), (std::vector<std::string>{"getSupportedRefreshRates"}));
}

TEST_F(DeviceSamplingThreads, EachSwitchTurnedOffZerosItsReadingsOnly) {
    struct Case {
        const char* name;
        bool pss, temperature, cpu, heap;
        // Has to belong to a reading that stays on in its row, or the wait for more cycles would
        // never be met. That is why only the pss row counts getJavaHeap.
        const char* clock;  // a call every cycle still makes
        Readings expected;
    };
    // The pss switch governs three readings, because the five-minute and graphics figures come
    // from the same step. Temperature and heap govern two each, and cpu one.
    const Case cases[] = {
        {"pss", false, true, true, true, "getJavaHeap", {0, 0, 0, 350, 420, 12.5f, 10, 20}},
        {"temperature", true, false, true, true, "getTotalPss", {200, 300, 100, 0, 0, 12.5f, 10, 20}},
        {"cpu", true, true, false, true, "getTotalPss", {200, 300, 100, 350, 420, 0, 10, 20}},
        {"heap", true, true, true, false, "getTotalPss", {200, 300, 100, 350, 420, 12.5f, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = StartLayer(true, true, true, true);
        // One cycle has to get as far as its last call first, so that there are real values for
        // the switch to reset.
        ASSERT_TRUE(device_->WaitCount("getNativeHeap", device_->Count("getNativeHeap") + 1));
        layer->CloseFunc(true, c.pss, c.temperature, c.cpu, c.heap);
        // Two more cycles: the one under way may have read before the switch.
        ASSERT_TRUE(MoreCalls(c.clock, 2));
        EXPECT_EQ(Read(*layer), c.expected);
        if (!c.pss) {
            EXPECT_EQ(layer->GetTotalAllocatedMemory(false), 0);
        }
        // Joins this row's thread, so that it can't add calls to the counts that the next row
        // waits on.
        layer->Clear();
    }
}

TEST_F(DeviceSamplingThreads, APositiveCpuRateReplacesTheLastAndOthersKeepIt) {
    // The fake keeps the answer function and calls it from the sampling thread, so the function
    // shares ownership of its data instead of pointing at locals of the test.
    auto rates = std::make_shared<std::vector<float>>(std::vector<float>{8.0f, 0.0f, -3.0f});
    auto calls = std::make_shared<std::atomic<int>>(0);
    device_->AnswerWith("getCpuRate", [rates, calls](const platform::android::AndroidArgs&) {
        const int i = calls->fetch_add(1);
        return AndroidValue(i < 3 ? (*rates)[static_cast<std::size_t>(i)] : -1.0f);
    });
    auto layer = StartLayer(false, false, true, false);
    // The rates run 8, 0, -3 and then -1. A fourth call means that the 0 and the -3 have been
    // dealt with; whether the -1 has been handled yet makes no difference, as it also leaves the 8
    // in place.
    ASSERT_TRUE(device_->WaitCount("getCpuRate", 4));
    EXPECT_EQ(layer->GetAppCpuUsage(), 8.0f);
}

TEST_F(DeviceSamplingThreads, FiveMinutePssAndGraphicsMoveOnlyWhenAboveAndNew) {
    // PSS 200 MB; the five-minute figure runs 300, 300, 150, 400.
    auto answers = std::make_shared<std::vector<std::int64_t>>(
        std::vector<std::int64_t>{307200, 307200, 153600, 409600});
    auto calls = std::make_shared<std::atomic<int>>(0);
    // Holds the thread at the first read of each cycle, so the test can let through one cycle at a
    // time. It must be set before the layer starts, or the first cycles would run past unseen.
    device_->Block("getTotalPss");
    device_->AnswerWith("getTotalPss5min", [answers, calls](const platform::android::AndroidArgs&) {
        const auto i = static_cast<std::size_t>(calls->fetch_add(1));
        // Calls beyond the list repeat its last answer, so cycles that run after the final step
        // stay within the vector.
        return AndroidValue((*answers)[std::min<std::size_t>(i, answers->size() - 1)]);
    });
    auto layer = StartLayer(true, false, false, false);
    struct Step {
        std::int64_t pss5min, graphics;
    };
    // In megabytes the figure runs 300, 300, 150, 400. The 150 lies below the current PSS of 200,
    // so both values stay; 400 is above it and new, and graphics becomes 400 - 200 = 200.
    const Step steps[] = {{300, 100}, {300, 100}, {300, 100}, {400, 200}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(device_->WaitBlocked("getTotalPss"));
        device_->Release("getTotalPss");
        // This wait has to stand between the two holds. The five-minute read comes after the first
        // hold was released, so the next WaitBlocked can only mean the following cycle.
        ASSERT_TRUE(device_->WaitCount("getTotalPss5min", static_cast<int>(i) + 1));
        // The next cycle is held at its first read: this cycle's writes are done.
        ASSERT_TRUE(device_->WaitBlocked("getTotalPss"));
        EXPECT_EQ(layer->PssMemory(), 200);
        EXPECT_EQ(layer->Pss5minMemory(), steps[i].pss5min);
        EXPECT_EQ(layer->GraphicsMemory(), steps[i].graphics);
    }
    // Lets the held thread go on, so that it can finish when the layer goes out of scope.
    device_->Unblock("getTotalPss");
}

TEST_F(DeviceSamplingThreads, AFailedReadEndsThatCycleAndTheNextRuns) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    device_->AnswerWith("getTotalPss", [calls](const platform::android::AndroidArgs&) {
        // Only the first call throws; later ones give 204800 KB, the usual 200 MB.
        if (calls->fetch_add(1) == 0)
            throw platform::android::AndroidException(platform::android::java::kRuntime,
                                                       "pss unavailable");
        return AndroidValue(204800L);
    });
    auto layer = StartLayer(true, true, true, true);
    ASSERT_TRUE(WaitFor([&] { return layer->GetNativeHeap() == 20; }));
    auto methods = SamplingMethods();
    // With no pause between cycles the list keeps growing, so only its start is compared. The
    // first cycle ends at its failed read, and the second begins again with getTotalPss and goes
    // on to the next method.
    methods.resize(3);
    EXPECT_EQ(methods,
              (std::vector<std::string>{"getTotalPss", "getTotalPss", "getTotalPss5min"}));
    const auto errors = DeviceErrors();
    // One failure gives one log line, which names the sampling and carries the text of the
    // exception.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("sampling"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("pss unavailable"), std::string::npos) << errors[0];
    EXPECT_EQ(Read(*layer), kAllOn);
}

TEST_F(DeviceSamplingThreads, ClearWakesTheWaitAndJoinsTheThreadAttachedOnce) {
    // The counters run on through the whole process, so the test compares differences and not
    // absolute values.
    const auto attaches = platform::android::AttachCount();
    const auto detaches = platform::android::DetachCount();
    auto layer = StartLayer(true, true, true, true, 30000);
    // The last read of the cycle has been called, so the thread is on its way into the 30-second
    // wait that Clear has to break.
    ASSERT_TRUE(device_->WaitCount("getNativeHeap", 1));
    EXPECT_EQ(platform::android::AttachCount(), attaches + 1);
    EXPECT_EQ(platform::android::DetachCount(), detaches);
    ASSERT_TRUE(layer->IsSampling());

    const auto start = std::chrono::steady_clock::now();
    layer->Clear();
    const auto took = std::chrono::steady_clock::now() - start;
    // Not after the 30 s wait (the bound is loose for loaded sanitizer runs).
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_FALSE(layer->IsSampling());
    EXPECT_EQ(platform::android::AttachCount(), attaches + 1);
    EXPECT_EQ(platform::android::DetachCount(), detaches + 1);
    // Being woken must end the loop and not start another cycle, so the first cycle's read remains
    // the only one.
    EXPECT_EQ(device_->Count("getTotalPss"), 1);
    // Clear also resets the readings, so no values of a stopped thread stay behind.
    EXPECT_EQ(Read(*layer), kZeros);
}

TEST_F(DeviceSamplingThreads, CloseFuncWithoutTheThreadDoesWhatClearDoes) {
    auto layer = StartLayer(true, true, true, true, 30000);
    ASSERT_TRUE(device_->WaitCount("getNativeHeap", 1));
    // Only the first switch is off. That is enough to stop the thread and zero all readings,
    // although the other four are on.
    layer->CloseFunc(false, true, true, true, true);
    EXPECT_FALSE(layer->IsSampling());
    EXPECT_EQ(Read(*layer), kZeros);
}

// Clearing the manager ends its thread before a new manager's thread
// starts: the first thread has detached when Clear returns, no call comes
// after it, and the second thread is the only one attached.
TEST_F(DeviceSamplingThreads, ANewManagersThreadNeverRunsBesideTheOldOne) {
    const auto attaches = platform::android::AttachCount();
    const auto detaches = platform::android::DetachCount();
    DeviceInfoManager::Instance();
    DeviceInfoManager::SetUpdateCallStaticTime(0);
    DeviceInfoManager::CloseFunc(true, true, false, false, false);
    ASSERT_TRUE(device_->WaitCount("getTotalPss", 3));  // after at most one 1000 ms wait
    DeviceInfoManager::Clear();
    EXPECT_EQ(platform::android::AttachCount(), attaches + 1);
    EXPECT_EQ(platform::android::DetachCount(), detaches + 1);
    // The first thread has been joined, so this count can't move until the second manager's
    // readings are switched on.
    const int firstCalls = device_->Count("getTotalPss");

    DeviceInfoManager::Instance();
    EXPECT_EQ(device_->Count("getTotalPss"), firstCalls);  // readings are off again
    DeviceInfoManager::SetUpdateCallStaticTime(0);
    DeviceInfoManager::CloseFunc(true, true, false, false, false);
    // The count goes on from the first manager's calls, so only new ones may satisfy this wait.
    ASSERT_TRUE(MoreCalls("getTotalPss", 3));
    EXPECT_EQ(platform::android::AttachCount(), attaches + 2);
    // The second thread is attached and the first has detached, which leaves exactly one attached
    // at this point.
    EXPECT_EQ(platform::android::DetachCount(), detaches + 1);
    DeviceInfoManager::Clear();
    EXPECT_EQ(platform::android::DetachCount(), detaches + 2);
    // Covers the calls of both managers: PSS was never read on the test's own thread.
    for (const auto& c : device_->Calls()) {
        if (c.method == "getTotalPss") {
            EXPECT_NE(c.thread, std::this_thread::get_id());
        }
    }
}

// Readers on other threads while the thread writes and the main thread
// changes the switches (ThreadSanitizer checks the hand-over).
TEST_F(DeviceSamplingThreads, ReadersOnOtherThreadsSeeWholeValues) {
    auto layer = StartLayer(true, true, true, true);
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const auto pss = layer->PssMemory();
                // A reading is either reset or complete, never something between. The heap check
                // below also allows -1, because a reader may come before the first cycle has
                // stored a heap value.
                EXPECT_TRUE(pss == 0 || pss == 200) << pss;
                const auto heap = layer->GetNativeHeap();
                EXPECT_TRUE(heap == -1 || heap == 0 || heap == 20) << heap;
                (void)layer->GetAppCpuUsage();
                (void)layer->GetTotalAllocatedMemory(false);
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        // PSS and heap change in opposite rounds and cpu follows every third, so readers meet
        // changing mixtures. Temperature stays on throughout, because the wait in the next line
        // counts its battery call to see that a cycle ran under the new switches.
        layer->CloseFunc(true, i % 2 == 0, true, i % 3 == 0, i % 2 == 1);
        ASSERT_TRUE(MoreCalls("GetBatteryTemperature", 1));
    }
    stop.store(true);
    // The readers use the layer by reference, so they have to be finished before it is cleared and
    // destroyed.
    for (auto& t : readers) t.join();
    layer->Clear();
}

}  // namespace
