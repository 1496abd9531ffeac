#pragma once
// The analyzer on a Player (header-only): manual clock, declared platform
// and device facts, a recording Android device class, a loopback switch
// server, stand-in features that journal their calls, and helpers to start
// the analyzer and run samples at 60 fps.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/MessageManager.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/PerfanalyzerConfigManager.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "platform/android/AndroidClassRegistry.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/RecordingAndroidClass.h"

namespace perftest {

// Calls of the stand-in features, in order: "<type>.<operation>". Main thread.
class Journal {
public:
    void Add(std::string entry) { entries_.push_back(std::move(entry)); }
    const std::vector<std::string>& Entries() const { return entries_; }
    std::vector<std::string> Of(const std::string& operation) const {
        std::vector<std::string> out;
        for (const auto& e : entries_) {
            const auto dot = e.rfind('.');
            if (e.substr(dot + 1) == operation)
                out.push_back(e.substr(0, dot));
        }
        return out;
    }
    void Clear() { entries_.clear(); }

private:
    std::vector<std::string> entries_;
};

// A feature that journals Init, Start, ReStart, ReStartEnd and Clear (and,
// when asked, every Update), and runs a test's action on Update.
class StandInFeature : public Quorvel::Perf::AbsPerfAnalyzerFeature {
public:
    StandInFeature(Journal& journal, bool journalUpdates)
        : journal_(journal), updates_(journalUpdates) {}
    std::function<void(bool)> onUpdate;

protected:
    void OnInit() override { journal_.Add(Key() + ".Init"); }
    void OnStart() override { journal_.Add(Key() + ".Start"); }
    void OnReStart() override { journal_.Add(Key() + ".ReStart"); }
    void OnReStartEnd() override { journal_.Add(Key() + ".ReStartEnd"); }
    void OnClear() override { journal_.Add(Key() + ".Clear"); }
    void OnUpdate(bool isChangeFrame) override {
        if (updates_)
            journal_.Add(Key() + (isChangeFrame ? ".UpdateClosing" : ".Update"));
        if (onUpdate)
            onUpdate(isChangeFrame);
    }

private:
    Journal& journal_;
    bool updates_;
};

class PerfFixture : public testsupport::PlayerFixture {
protected:
    static constexpr const char* kToken = "secret-token-0123456789";
    static constexpr const char* kConfigPath = "/1.0/report/get_config";

    void SetUp() override {
        PlayerFixture::SetUp();
        auto& f = P().Facts();
        f.deviceModel = "Phone & Model = #1";
        f.deviceName = "test-phone";
        f.processorType = "Test CPU";
        f.processorFrequencyMHz = 2400;
        f.processorCount = 8;
        f.systemMemorySizeMB = 8192;
        RegisterDeviceClass();
        Quorvel::Perf::PerfAnalyzerURI::SetReportBaseUrl(server_.BaseUrl() + "/");
        Quorvel::Perf::PerfanalyzerConfigManager::SetTimingForTest(0, 3000);
    }

    void TearDown() override {
        Quorvel::Perf::PerfAnalyzerAgent::Dispose();
        PlayerFixture::TearDown();
        platform::android::AndroidClassRegistry::Instance().Clear();
    }

    void RegisterDeviceClass() {
        device_ = testsupport::RecordingAndroidStatics::Register("com.perfAnalyzer.DeviceInfo");
        device_->Answer("getSoC", "Soc A&B C");
        device_->Answer("getModel", "Phone X");
        device_->Answer("getTotalMemory_meminfo", 8589934592L);
        device_->Answer("getCPUMaxFreqKHz", 2400000);
        device_->Answer("getTotalPss", 204800L);
        device_->Answer("getSupportedRefreshRates", std::vector<std::int32_t>{60, 120});
        device_->Answer("getCurrentRefreshRate", 60);
    }

    // Stand-ins for every feature row but the real key-event log (or all).
    void RegisterStandIns(bool journalUpdates = false, bool keepRealKeyEvents = true) {
        for (const auto& name : Quorvel::Perf::PerfAnalyzer::FeatureOrder()) {
            if (keepRealKeyEvents && name == "PerfAnalyzerKeyEventMessage") {
                Quorvel::Perf::RegisterKeyEventMessageFeature();
                continue;
            }
            Quorvel::Perf::PerfAnalyzer::RegisterFeature(name, [this, journalUpdates] {
                auto f = std::make_shared<StandInFeature>(journal_, journalUpdates);
                standIns_.push_back(f);
                return f;
            });
        }
    }

    // The switch reply of the loopback server.
    void Reply(std::string body, int status = 200, std::chrono::milliseconds delay = {}) {
        Answer("GET", kConfigPath, std::move(body), status, delay);
    }
    // What the loopback server answers on a route.
    void Answer(const std::string& method, const std::string& path, std::string body,
                int status = 200, std::chrono::milliseconds delay = {}) {
        testsupport::ScriptedResponse r;
        r.status = status;
        r.body = std::move(body);
        r.delay = delay;
        server_.Route(method, path, r);
    }

    // Init and frames until the switches answered (the analyzer runs or is
    // off again), bounded by 5 s of real time. True when it runs.
    bool StartAnalyzer(const std::string& reply, bool showDebugConsole = false,
                       const std::string& token = kToken) {
        Reply(reply);
        return StartWithCurrentReply(showDebugConsole, token);
    }
    bool StartWithCurrentReply(bool showDebugConsole = false, const std::string& token = kToken) {
        Quorvel::Perf::PerfAnalyzerAgent::Init(token, 1, "Main", showDebugConsole);
        WaitForSwitches();
        return Quorvel::Perf::PerfAnalyzer::IsInit();
    }
    void WaitForSwitches() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Quorvel::Perf::PerfAnalyzerAgent::IsInit() &&
               !Quorvel::Perf::PerfAnalyzer::IsInit() && std::chrono::steady_clock::now() < end) {
            P().RunFrame(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Frames at 60 fps (16, 17, 17 ms) until n samples closed.
    void RunSamples(int n) {
        static constexpr int kPattern[] = {16, 17, 17};
        int closed = 0;
        for (int guard = 0; closed < n && guard < n * 100; ++guard) {
            const auto before = Quorvel::Perf::PerfAnalyzer::FrameIndex();
            P().RunFrame(kPattern[frame_++ % 3]);
            if (Quorvel::Perf::PerfAnalyzer::FrameIndex() != before)
                ++closed;
        }
    }

    // Lines holding the token anywhere (there must be none).
    std::vector<std::string> TokenLines() const { return logs_->Matching(kToken); }

    Journal journal_;
    std::vector<std::shared_ptr<StandInFeature>> standIns_;
    testsupport::LoopbackServer server_;
    std::shared_ptr<testsupport::RecordingAndroidStatics> device_;
    int frame_ = 0;
};

}  // namespace perftest
