/*
 * Checks the figures that DeviceInfoManager gives out on Android when the device class answers,
 * when single calls fail and when the class is absent. A test scripts the fakes, reads through the
 * manager's static getters and counts the error lines left behind. Some answers, such as the
 * version text and the largest refresh rate, are kept after the first reading, so they must be
 * scripted before anything asks for them. The layer also takes readings in the background, which
 * is why some tests wait for a cycle or count calls by thread.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "perf/capture/device/DeviceInfoAndroid.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "tests/perf/capture/device/DeviceFixture.h"

namespace {

using namespace Quorvel::Perf;
using platform::android::AndroidValue;
using platform::InternetReachability;

class DeviceInfoAndroidTest : public perftest::DeviceFixture {};

TEST_F(DeviceInfoAndroidTest, TheOneOffAnswersComeFromTheClass) {
    RegisterDeviceClass();
    // Replaces the activity with version code 1 that RegisterDeviceClass has just made, so "(42)"
    // below comes from this one.
    RegisterActivity(42);
    EXPECT_EQ(DeviceInfoManager::GetDeviceName(), "Phone X");
    EXPECT_EQ(DeviceInfoManager::GetDeviceSoC(), "Snapdragon 8");
    EXPECT_EQ(DeviceInfoManager::GetCPUMaxFreqKHz(), 2400000);
    EXPECT_EQ(DeviceInfoManager::GetDeviceCPUModel(), "Test CPU");  // the engine's
    EXPECT_EQ(DeviceInfoManager::GetOperatorName(), "CMCC");
    EXPECT_EQ(DeviceInfoManager::GetCurrentNetType(), "4G");
    EXPECT_EQ(DeviceInfoManager::GetMemoryInfoThrottleTime(), 250);
    EXPECT_EQ(DeviceInfoManager::GetSupportedRefresh(), (std::vector<std::int32_t>{60, 120, 90}));
    EXPECT_EQ(DeviceInfoManager::GetCurrentRefreshRate(), 120);
    EXPECT_EQ(DeviceInfoManager::GetVersion(), "2.3.4(42)");
    // These five have no figure to give here and answer -1 or an empty text. That is not a
    // failure: the check at the end of the test finds no error line.
    EXPECT_EQ(DeviceInfoManager::GetTotalCpuUsage(), -1.0f);
    EXPECT_EQ(DeviceInfoManager::GetDeviceAvailMemory(), -1);
    EXPECT_EQ(DeviceInfoManager::GetWebTotalMemor(), -1);
    EXPECT_EQ(DeviceInfoManager::GetWebDynamicMemory(), -1);
    EXPECT_EQ(DeviceInfoManager::GetCrashInfo(), "");
    // The calls that take the activity were handed the current one.
    for (const char* method : {"getSupportedRefreshRates", "getCurrentRefreshRate"}) {
        // Without this flag the loop would pass even if the method had never been called.
        bool seen = false;
        for (const auto& c : device_->Calls()) {
            if (c.method != method)
                continue;
            seen = true;
            ASSERT_EQ(c.args.size(), 1u);
            // Equal shared pointers mean the very same object, so a different activity with the
            // same answers would not pass.
            EXPECT_EQ(c.args[0].As<std::shared_ptr<platform::android::AndroidInstance>>(),
                      std::static_pointer_cast<platform::android::AndroidInstance>(activity_));
        }
        EXPECT_TRUE(seen) << method;
    }
    // The package name comes from the activity, and 0 is the flags argument of getPackageInfo.
    // at(0) throws if the call was never made.
    EXPECT_EQ(packageManager_->Calls().at(0).args,
              (platform::android::AndroidArgs{"com.test.game", 0}));
    EXPECT_TRUE(DeviceErrors().empty());
}

TEST_F(DeviceInfoAndroidTest, WithoutTheClassEveryAnswerTakesItsFallbackWithOneErrorLine) {
    RegisterActivity(42);  // the version code still needs the device class
    // Differs from the fixture's local network, so the net type falls back to "Data" here and not
    // to "WiFi".
    P().Facts().reachability = InternetReachability::ReachableViaCarrierDataNetwork;
    auto manager = DeviceInfoManager::Instance();
    auto& layer = AndroidLayer();
    EXPECT_FALSE(layer.HasAndroidClass());
    EXPECT_FALSE(layer.IsSampling());
    // Asking for the layer has already logged one line, so the cases below compare against a count
    // taken just before each.
    ASSERT_EQ(DeviceErrors().size(), 1u);  // loading the class
    EXPECT_NE(DeviceErrors()[0].find("ClassNotFoundException"), std::string::npos);

    struct Case {
        const char* name;
        std::function<std::string()> answer;
        std::string expected;
        // Whether one reading adds an error line. Where this is true the count must grow by
        // exactly one, even for the storage figures, which are the sum of two readings.
        bool logs;
    };
    // The refresh rates answer the default list of 60 and 30, hence "2:30": two entries, the
    // second being 30. Each lambda returns text so that numbers, strings and lists fit in one
    // table.
    const Case cases[] = {
        {"rates", [] { return std::to_string(DeviceInfoManager::GetSupportedRefresh().size()) + ":" +
                              std::to_string(DeviceInfoManager::GetSupportedRefresh().at(1)); },
         "2:30", false},
        {"current rate", [] { return std::to_string(DeviceInfoManager::GetCurrentRefreshRate()); },
         "0", true},
        {"SoC", [] { return DeviceInfoManager::GetDeviceSoC(); }, "", true},
        {"version", [] { return DeviceInfoManager::GetVersion(); }, "2.3.4(无)", true},
        {"throttle", [] { return std::to_string(DeviceInfoManager::GetMemoryInfoThrottleTime()); },
         "-1", true},
        {"operator", [] { return DeviceInfoManager::GetOperatorName(); }, "无", true},
        {"net type", [] { return DeviceInfoManager::GetCurrentNetType(); }, "Data", true},
        {"name", [] { return DeviceInfoManager::GetDeviceName(); }, "test-host", true},
        {"max frequency", [] { return std::to_string(DeviceInfoManager::GetCPUMaxFreqKHz()); },
         "0", true},
        {"storage", [] { return std::to_string(DeviceInfoManager::GetTotalStorageSpace()); }, "0",
         true},
        {"free storage", [] { return std::to_string(DeviceInfoManager::GetFreeStorageSpace()); },
         "0", true},
        {"total memory", [] { return std::to_string(DeviceInfoManager::GetDeviceTotalMemory()); },
         "7168", false},  // 6144 MB of the engine: 6 x 1024 + 1024
        {"heap", [] { return std::to_string(DeviceInfoManager::GetNativeHeap()); }, "-1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = DeviceErrors().size();
        // The getter runs exactly once per case, since a second run could log a second line and
        // upset the count.
        EXPECT_EQ(c.answer(), c.expected);
        EXPECT_EQ(DeviceErrors().size(), before + (c.logs ? 1 : 0));
    }
    // The engine's allocated figure stands in for PSS.
    EXPECT_EQ(DeviceInfoManager::GetDeviceUseMemory(),
              static_cast<std::int32_t>(platform::EngineProfiler::TotalAllocatedMemoryLong() /
                                        1048576));
    // With no class there is no PSS to ask for, so the sync reading gives the engine's figure as
    // well. That differs from a class whose getTotalPss fails, where the answer is -1.
    EXPECT_EQ(DeviceInfoManager::GetDeviceUseMemorySync(), DeviceInfoManager::GetDeviceUseMemory());
    // The version text is kept, fallback and all.
    EXPECT_EQ(DeviceInfoManager::GetVersion(), "2.3.4(无)");
    // An activity with code 42 was available, yet the version lookup stopped at the absent device
    // class before asking it anything.
    EXPECT_EQ(activity_->TotalCount(), 0);
}

// Separates two steps: the Android layer turns the numbers it knows into a name and the others
// into an empty text, and the manager replaces an empty text with one taken from the reachability.
// Type 6, for example, is "" from the layer and, on a local network, "WiFi" from the manager.
TEST_F(DeviceInfoAndroidTest, NetTypesMapToGenerationsAndOthersToTheReachability) {
    struct Case {
        std::int32_t type;
        InternetReachability reachability;
        const char* layer;
        const char* manager;
    };
    // The known types are paired with NotReachable on purpose: had the reachability been used, the
    // manager's answer would be "Not". The values 0, 6 and -1 lie just outside the known range or
    // below it; type 4 is covered by the test of the one-off answers.
    const Case cases[] = {
        {1, InternetReachability::NotReachable, "WiFi", "WiFi"},
        {2, InternetReachability::NotReachable, "2G", "2G"},
        {3, InternetReachability::NotReachable, "3G", "3G"},
        {5, InternetReachability::NotReachable, "5G", "5G"},
        {0, InternetReachability::ReachableViaCarrierDataNetwork, "", "Data"},
        {6, InternetReachability::ReachableViaLocalAreaNetwork, "", "WiFi"},
        {-1, InternetReachability::NotReachable, "", "Not"},
    };
    RegisterDeviceClass();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The net type is asked for on each reading and not kept, so one manager can serve all the
        // cases.
        device_->Answer("getCurrentNetType", c.type);
        P().Facts().reachability = c.reachability;
        EXPECT_EQ(AndroidLayer().GetCurrentNetType(), c.layer);
        EXPECT_EQ(DeviceInfoManager::GetCurrentNetType(), c.manager);
    }
    // An unknown net type is an ordinary answer and leaves no error line, unlike a failing call.
    EXPECT_TRUE(DeviceErrors().empty());
}

TEST_F(DeviceInfoAndroidTest, StorageSumsAre64BitBytes) {
    RegisterDeviceClass();
    const std::int64_t gb = 1LL << 30;
    device_->Answer("getSDCardStorage", 64 * gb);
    device_->Answer("getSystemStorage", 128 * gb);
    device_->Answer("getSDCardStorage_avail", 3 * gb);
    device_->Answer("getSystemStorage_avail", 2 * gb + 5);
    // 64 + 128 = 192 GiB, and 192 x 1073741824 = 206158430208 bytes.
    EXPECT_EQ(DeviceInfoManager::GetTotalStorageSpace(), 206158430208LL);
    // 3 + 2 GiB plus 5 odd bytes, which would be lost if the figure were rounded to a larger unit
    // on the way.
    EXPECT_EQ(DeviceInfoManager::GetFreeStorageSpace(), 5 * gb + 5);
    // A sum past 64 bits is an error, not a wrapped figure.
    device_->Answer("getSDCardStorage", std::numeric_limits<std::int64_t>::max());
    // The system storage is still 128 GiB from above, so adding it to the largest 64-bit value
    // cannot fit. The answer is the same 0 as for a failed call.
    EXPECT_EQ(DeviceInfoManager::GetTotalStorageSpace(), 0);
    EXPECT_EQ(DeviceErrors().size(), 1u);
}

TEST_F(DeviceInfoAndroidTest, EachFailingCallIsLoggedAndAnswersItsFallback) {
    RegisterDeviceClass();
    RegisterActivity(42);
    struct Case {
        const char* method;
        std::function<std::string()> answer;
        std::string expected;
    };
    // Some fallbacks come from the fixture's facts: the name is the engine's "test-host", and the
    // net type is "WiFi" because the network is a local one. The others are fixed values.
    const Case cases[] = {
        {"getModel", [] { return DeviceInfoManager::GetDeviceName(); }, "test-host"},
        {"getSoC", [] { return DeviceInfoManager::GetDeviceSoC(); }, ""},
        {"getCPUMaxFreqKHz", [] { return std::to_string(DeviceInfoManager::GetCPUMaxFreqKHz()); },
         "0"},
        {"getOperatorName", [] { return DeviceInfoManager::GetOperatorName(); }, "无"},
        {"getCurrentNetType", [] { return DeviceInfoManager::GetCurrentNetType(); }, "WiFi"},
        {"getCurrentRefreshRate",
         [] { return std::to_string(DeviceInfoManager::GetCurrentRefreshRate()); }, "0"},
        {"getSystemStorage",
         [] { return std::to_string(DeviceInfoManager::GetTotalStorageSpace()); }, "0"},
        {"getSystemStorage_avail",
         [] { return std::to_string(DeviceInfoManager::GetFreeStorageSpace()); }, "0"},
        {"getMemoryInfoThrottleTime",
         [] { return std::to_string(DeviceInfoManager::GetMemoryInfoThrottleTime()); }, "-1"},
        {"getTotalPss", [] { return std::to_string(DeviceInfoManager::GetDeviceUseMemorySync()); },
         "-1"},
    };
    // Creates the manager while every method still answers, so nothing from its start-up is mixed
    // into the counts below.
    DeviceInfoManager::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // The message names the method, which lets the check below tie the logged line to this
        // very failure.
        device_->Fail(c.method, std::string("no ") + c.method);
        const auto before = DeviceErrors().size();
        EXPECT_EQ(c.answer(), c.expected);
        ASSERT_EQ(DeviceErrors().size(), before + 1);
        EXPECT_NE(DeviceErrors().back().find(std::string("no ") + c.method), std::string::npos)
            << DeviceErrors().back();
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(DeviceErrors().back().rfind("[PerfAnalyzer] DeviceInfoAndroid ", 0), 0u);
        // Brings the scripted answer back, so that each case runs with one failing method only.
        device_->Heal(c.method);
    }
    // An empty operator name is "无" too.
    device_->Answer("getOperatorName", "");
    EXPECT_EQ(DeviceInfoManager::GetOperatorName(), "无");
}

TEST_F(DeviceInfoAndroidTest, TheVersionTextIsComputedOnceThroughTheActivity) {
    RegisterDeviceClass();
    RegisterActivity(1234);
    EXPECT_EQ(DeviceInfoManager::GetVersion(), "2.3.4(1234)");
    // The whole list is compared, so an extra call or another order would fail too.
    EXPECT_EQ(activity_->Methods(), (std::vector<std::string>{"getPackageManager", "getPackageName"}));
    // The fake records a field read with "get:" in front of the name, which tells it apart from a
    // method call.
    EXPECT_EQ(packageInfo_->Methods(), (std::vector<std::string>{"get:versionCode"}));
    // Counts the calls on all four objects of the lookup. Together with the changed code 99 below,
    // it shows that the second reading repeats neither the text's making nor any of the calls
    // behind it.
    const int calls = player_->TotalCount() + activity_->TotalCount() +
                      packageManager_->TotalCount() + packageInfo_->TotalCount();
    packageInfo_->AnswerField("versionCode", 99);
    EXPECT_EQ(DeviceInfoManager::GetVersion(), "2.3.4(1234)");
    EXPECT_EQ(player_->TotalCount() + activity_->TotalCount() + packageManager_->TotalCount() +
                  packageInfo_->TotalCount(),
              calls);
}

// A failed lookup is kept just like a good one. After the call is healed, a new lookup would give
// "2.3.4(1)", so the unchanged text shows that none took place.
TEST_F(DeviceInfoAndroidTest, AMissingVersionCodeGivesNoCodeAndIsKept) {
    RegisterDeviceClass();
    RegisterActivity(1);
    packageManager_->Fail("getPackageInfo", "NameNotFoundException");
    EXPECT_EQ(DeviceInfoManager::GetVersion(), "2.3.4(无)");
    EXPECT_EQ(DeviceErrors().size(), 1u);
    packageManager_->Heal("getPackageInfo");
    EXPECT_EQ(DeviceInfoManager::GetVersion(), "2.3.4(无)");
}

TEST_F(DeviceInfoAndroidTest, TheLargestRefreshRateIsKeptForTheProcess) {
    RegisterDeviceClass();
    RegisterActivity(1);
    // The largest of the fixture's 60, 120 and 90.
    EXPECT_EQ(DeviceInfoManager::GetMaxSupportedRefresh(), 120);
    // Clearing lets the list be read again, as the 60 and 144 below show, but the largest rate
    // outlives it. The fixture's teardown clears the manager in the same way, so a test that asks
    // for the maximum with a different list could change what is seen here.
    DeviceInfoManager::Clear();
    device_->Answer("getSupportedRefreshRates", std::vector<std::int32_t>{60, 144});
    EXPECT_EQ(DeviceInfoManager::GetSupportedRefresh(), (std::vector<std::int32_t>{60, 144}));
    EXPECT_EQ(DeviceInfoManager::GetMaxSupportedRefresh(), 120);
}

TEST_F(DeviceInfoAndroidTest, NoRefreshListGivesSixtyAndThirty) {
    RegisterDeviceClass();
    // A null answer and an empty list are different values on the Android side, and both lead to
    // the default list.
    for (auto answer : {AndroidValue(), AndroidValue(std::vector<std::int32_t>{})}) {
        device_->Answer("getSupportedRefreshRates", answer);
        EXPECT_EQ(DeviceInfoManager::GetSupportedRefresh(), (std::vector<std::int32_t>{60, 30}));
        // Drops the list kept from this round; otherwise the next answer would never be asked for.
        DeviceInfoManager::Clear();
    }
    device_->Fail("getSupportedRefreshRates", "no display");
    EXPECT_EQ(DeviceInfoManager::GetSupportedRefresh(), (std::vector<std::int32_t>{60, 30}));
    // Only the failed call logs: the null and the empty answer before it added no line, or the
    // count would be higher.
    EXPECT_EQ(DeviceErrors().size(), 1u);
}

// Per-frame and per-sample getters read stored fields; only the sync
// memory reading asks the Android side.
TEST_F(DeviceInfoAndroidTest, PerFrameGettersMakeNoAndroidSideCall) {
    RegisterDeviceClass();
    RegisterActivity(5);
    DeviceInfoManager::Instance();
    DeviceInfoManager::GetVersion();  // once, then kept
    DeviceInfoManager::GetMaxSupportedRefresh();
    DeviceInfoManager::CloseFunc(true, true, true, true, true);
    // Taken after the version and the largest rate have been read once, because those first
    // readings do call the Android side and would otherwise be counted against the loop.
    const int before = CallsFromThisThread();
    // Many rounds, so that a getter which asks the Android side only now and then is caught as
    // well.
    for (int i = 0; i < 100; ++i) {
        DeviceInfoManager::GetDeviceUseMemory();
        DeviceInfoManager::GetAllocatedMemoryForGraphicsDriver();
        DeviceInfoManager::GetJavaHeap();
        DeviceInfoManager::GetNativeHeap();
        DeviceInfoManager::GetWebTotalMemor();
        DeviceInfoManager::GetWebDynamicMemory();
        DeviceInfoManager::GetDeviceAvailMemory();
        DeviceInfoManager::GetManagedHeapSizeLong();
        DeviceInfoManager::GetManagedUsedSizeLong();
        DeviceInfoManager::GetTotalAllocatedMemoryLong();
        DeviceInfoManager::GetTotalReservedMemoryLong();
        DeviceInfoManager::GetAppCpuUsage();
        DeviceInfoManager::GetTotalCpuUsage();
        DeviceInfoManager::GetBatteryTemperature();
        DeviceInfoManager::GetCpuTemperature();
        DeviceInfoManager::GetDeviceLevel();
        DeviceInfoManager::GetDeviceTotalMemory();
        DeviceInfoManager::GetSupportedRefresh();
        DeviceInfoManager::GetMaxSupportedRefresh();
        DeviceInfoManager::GetVersion();
    }
    EXPECT_EQ(CallsFromThisThread(), before);
    DeviceInfoManager::GetDeviceUseMemorySync();
    // Exactly one call: the sync reading asks for PSS and nothing else on this thread.
    EXPECT_EQ(CallsFromThisThread(), before + 1);
    std::string last;
    // Keeps the last call of this thread only, since a background reading may be recorded after
    // it.
    for (const auto& c : device_->Calls()) {
        if (c.thread == std::this_thread::get_id())
            last = c.method;
    }
    EXPECT_EQ(last, "getTotalPss");
}

TEST_F(DeviceInfoAndroidTest, TheSyncReadingStoresPssAndAddsGraphics) {
    RegisterDeviceClass();
    device_->Answer("getTotalPss", 614400L);  // 600 MB
    device_->Answer("getTotalPss5min", 0L);   // never above PSS: graphics stays as it is
    auto& layer = AndroidLayer();
    // The first cycle (readings off) stores zeros.
    ASSERT_TRUE(perftest::WaitFor([&] { return layer.GraphicsMemory() == 0; }));
    DeviceInfoManager::CloseFunc(true, true, false, false, false);
    // 614400 KB / 1024 = 600 MB of PSS, plus 0 of graphics memory.
    EXPECT_EQ(DeviceInfoManager::GetDeviceUseMemorySync(), 600);
    EXPECT_EQ(layer.PssMemory(), 600);
    // The plain getter now gives the total that the sync reading left stored.
    EXPECT_EQ(DeviceInfoManager::GetDeviceUseMemory(), 600);
}

}  // namespace
