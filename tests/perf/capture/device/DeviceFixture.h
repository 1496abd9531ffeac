/*
 * Gives device tests a fixed engine state and scripted Android answers, so that an expected figure
 * can be worked out by hand. SetUp pins the engine's facts; a test then registers the fakes it
 * needs and only after that touches the manager, because the Android layer loads its class when
 * the manager is first asked for. Calls recorded by the fakes and error lines in the log are the
 * two traces that tests compare before and after a step.
 */
#pragma once
// A Player with known device facts, and recording fakes of the analyzer's
// Android-side device class and of the engine's player class with its
// activity, package manager and package record.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "perf/capture/device/DeviceInfoAndroid.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "platform/android/EnginePlayerClass.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/RecordingAndroidClass.h"

namespace perftest {

using platform::android::AndroidValue;

constexpr const char* kDeviceClass = "com.perfAnalyzer.DeviceInfo";

// Polls `pred` until it holds; false after `limit` of real time (a guard
// against a hung test, not a timing check).
inline bool WaitFor(const std::function<bool()>& pred,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tried before the deadline is looked at, so one that already holds succeeds
    // whatever the limit.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class DeviceFixture : public testsupport::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        // A reference to the player's own facts: tests change single ones later, such as the
        // reachability. Several values here are fallbacks when the Android side gives nothing:
        // "test-host" as the device name, and 6144 MB, which is reported as 7168.
        auto& f = P().Facts();
        f.appVersion = "2.3.4";
        f.deviceModel = "Test Model";
        f.deviceName = "test-host";
        f.processorType = "Test CPU";
        f.processorFrequencyMHz = 2200;
        f.processorCount = 8;
        f.systemMemorySizeMB = 6144;
        f.screenWidth = 1920;
        f.screenHeight = 1080;
        f.reachability = platform::InternetReachability::ReachableViaLocalAreaNetwork;
        P().SetTargetFrameRate(45);
    }
    // The manager goes first, while the fakes its layer uses are still registered. The registry is
    // shared by the whole process, so without the clearing a fake would still be found by the next
    // test.
    void TearDown() override {
        PlayerFixture::TearDown();  // its shutdown clears the manager
        platform::android::AndroidClassRegistry::Instance().Clear();
    }

    // The device class with an answer for every method (and the engine's
    // player class, which the refresh-rate calls need, when not registered).
    void RegisterDeviceClass() {
        // A test that registered its own version code beforehand keeps it. One that calls
        // RegisterActivity afterwards replaces the code 1 set here, since the later registration
        // wins.
        if (!player_)
            RegisterActivity(1);
        device_ = testsupport::RecordingAndroidStatics::Register(kDeviceClass);
        // The PSS and heap answers are in KB, while the manager reports MB: 204800 / 1024 = 200.
        device_->Answer("getTotalPss", 204800L);      // 200 MB
        device_->Answer("getTotalPss5min", 307200L);  // 300 MB
        device_->Answer("GetBatteryTemperature", 350);
        device_->Answer("GetCpuTemperature", 420);
        device_->Answer("getCpuRate", 12.5f);
        device_->Answer("getJavaHeap", 10240L);    // 10 MB
        device_->Answer("getNativeHeap", 20480L);  // 20 MB
        device_->Answer("getModel", "Phone X");
        device_->Answer("getSoC", "Snapdragon 8");
        device_->Answer("getCPUMaxFreqKHz", 2400000);
        device_->Answer("getTotalMemory_meminfo", 8000000000L);
        device_->Answer("getOperatorName", "CMCC");
        device_->Answer("getCurrentNetType", 4);
        device_->Answer("getMemoryInfoThrottleTime", 250L);
        device_->Answer("getSDCardStorage", 0L);
        // 64 GiB in total and, below, 32 GiB free, both too large for 32 bits. With the SD card at
        // 0, the sums equal these system figures.
        device_->Answer("getSystemStorage", 1L << 36);
        device_->Answer("getSDCardStorage_avail", 0L);
        device_->Answer("getSystemStorage_avail", 1L << 35);
        // The largest rate is neither first nor last, so taking an end of the list would not give
        // 120.
        device_->Answer("getSupportedRefreshRates", std::vector<std::int32_t>{60, 120, 90});
        device_->Answer("getCurrentRefreshRate", 120);
    }

    // The engine's player class, whose "currentActivity" leads to a package
    // record with this version code.
    void RegisterActivity(std::int32_t versionCode) {
        // Builds the chain that the version lookup walks: the player class's field gives the
        // activity, the activity gives the package manager and the package name, and the package
        // manager gives the record holding versionCode.
        player_ = testsupport::RecordingAndroidStatics::Register(
            platform::android::kEnginePlayerClass, {platform::android::kCurrentActivityField});
        activity_ = std::make_shared<testsupport::RecordingAndroidClass>("test.Activity");
        packageManager_ = std::make_shared<testsupport::RecordingAndroidClass>("test.PackageManager");
        packageInfo_ = std::make_shared<testsupport::RecordingAndroidClass>("test.PackageInfo");
        player_->AnswerField(platform::android::kCurrentActivityField, AsValue(activity_));
        activity_->Answer("getPackageManager", AsValue(packageManager_));
        activity_->Answer("getPackageName", "com.test.game");
        packageManager_->Answer("getPackageInfo", AsValue(packageInfo_));
        packageInfo_->AnswerField("versionCode", versionCode);
    }

    // Wraps a fake under its base type, the type by which tests read it back from a recorded
    // argument. The value shares ownership with the fixture's member.
    static AndroidValue AsValue(const std::shared_ptr<testsupport::RecordingAndroidClass>& o) {
        return AndroidValue(std::shared_ptr<platform::android::AndroidInstance>(o));
    }

    // Calls made on the Android side by this thread, over every fake.
    int CallsFromThisThread() const {
        // Calls from other threads, such as the layer's background sampling, are left out, so the
        // difference between two counts belongs to the test's own code.
        const auto me = std::this_thread::get_id();
        int n = 0;
        for (const auto* script : Scripts()) {
            for (const auto& c : script->Calls()) n += c.thread == me ? 1 : 0;
        }
        return n;
    }

    // The Android layer the manager chose.
    static Quorvel::Perf::DeviceInfoAndroid& AndroidLayer() {
        // Asking for the instance creates the manager if there is none yet, so the fakes must be
        // registered before this. The cast gives null for any other layer, and the throw then
        // fails the test instead of returning a reference to nothing.
        auto* layer = dynamic_cast<Quorvel::Perf::DeviceInfoAndroid*>(
            Quorvel::Perf::DeviceInfoManager::Instance()->Layer());
        if (!layer)
            throw std::logic_error("not the Android layer");
        return *layer;
    }

    // Picks the Error lines that mention the Android layer, in log order, so back() is the newest.
    // The result is a copy; call again to see later lines.
    std::vector<std::string> DeviceErrors() const {
        std::vector<std::string> out;
        for (const auto& line : logs_->Lines()) {
            if (line.level == platform::LogLevel::Error &&
                line.text.find("DeviceInfoAndroid") != std::string::npos)
                out.push_back(line.text);
        }
        return out;
    }

    std::shared_ptr<testsupport::RecordingAndroidStatics> device_;
    std::shared_ptr<testsupport::RecordingAndroidStatics> player_;
    std::shared_ptr<testsupport::RecordingAndroidClass> activity_;
    std::shared_ptr<testsupport::RecordingAndroidClass> packageManager_;
    std::shared_ptr<testsupport::RecordingAndroidClass> packageInfo_;

private:
    std::vector<const testsupport::AndroidCallScript*> Scripts() const {
        std::vector<const testsupport::AndroidCallScript*> out;
        // The fakes are of two types, and a braced list in a loop needs a single one, hence the
        // casts. A fake that was not registered is null and is skipped, for example `device_` when
        // only RegisterActivity ran.
        for (const testsupport::AndroidCallScript* s :
             {static_cast<const testsupport::AndroidCallScript*>(device_.get()),
              static_cast<const testsupport::AndroidCallScript*>(player_.get()),
              static_cast<const testsupport::AndroidCallScript*>(activity_.get()),
              static_cast<const testsupport::AndroidCallScript*>(packageManager_.get()),
              static_cast<const testsupport::AndroidCallScript*>(packageInfo_.get())}) {
            if (s)
                out.push_back(s);
        }
        return out;
    }
};

}  // namespace perftest
