#pragma once
// The analyzer with its real serializer, frame pipeline, report feature and
// sync files on a fault-injecting file store; a "kill" stops the store (no
// later change reaches the disk), tears the run down and starts a new
// Player on the same data folder. Header-only.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "perf/PerfAnalyzerAgent.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/report/PerfAnalyzerSaveReport.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "perf/report/PerfanalyzerPersistentDataSync.h"
#include "perf/report/ReportUpload.h"
#include "tests/perf/capture/CaptureFixture.h"
#include "tests/support/FaultyFileStore.h"
#include "tests/support/FileFaults.h"

namespace perftest {

class SyncFixture : public CaptureFixture {
protected:
    using Sync = Quorvel::Perf::PerfanalyzerPersistentDataSync;
    using ReportType = Quorvel::Perf::PerfAnalyzerSaveReport::ReportType;
    // Every switch open but the logic thread: the drain runs on the main thread.
    static constexpr const char* kMainDrain =
        R"({"feature":"4","device_level":2,"time":1767225600})";

    void SetUp() override {
        CaptureFixture::SetUp();
        Quorvel::Perf::ReportUploader::SetTransportForTest([](Quorvel::Perf::UploadJob) {});
        NewStore();
    }
    void TearDown() override {
        Quorvel::Perf::PerfAnalyzerAgent::Dispose();
        Sync::SetFileStoreForTest(nullptr);
        Quorvel::Perf::PerfAnalyzerSaveReport::SetFileStoreForTest(nullptr);
        Sync::SetReadCap(Sync::kDefaultReadCap);
        Quorvel::Perf::ReportUploader::SetTransportForTest({});
        CaptureFixture::TearDown();
    }

    void NewStore() {
        store_ = std::make_unique<testsupport::FaultyFileStore>();
        Sync::SetFileStoreForTest(store_.get());
    }
    void StartReal(const char* reply = kMainDrain) {
        RegisterStandIns();
        Quorvel::Perf::RegisterSerializeFeature();
        Quorvel::Perf::RegisterFrameFeature();
        Quorvel::Perf::RegisterSaveReportFeature();
        Quorvel::Perf::RegisterPersistentDataSyncFeature();
        ASSERT_TRUE(StartAnalyzer(reply));
        P().RunFrame(16);  // the first tick starts the features: recovery
    }
    // n samples closed and drained (main-thread drain).
    void Mirror(int n) {
        RunSamples(n);
        Quorvel::Perf::PerfAnalyzerFrame::SendFrameData();
    }
    // The process dies: nothing more reaches the disk; the next start runs
    // on the same data folder with a working store.
    void Kill() {
        store_->Stop();
        Quorvel::Perf::PerfAnalyzerAgent::Dispose();
        RestartPlayer();
        RegisterDeviceClass();
        NewStore();
    }

    std::filesystem::path File(const char* name) const {
        return Sync::SyncFilePath(dataDir_.Path(), name);
    }
    std::string Bytes(const char* name) const {
        return std::filesystem::exists(File(name)) ? testsupport::ReadBytes(File(name)) : "";
    }
    bool Exists(const char* name) const { return std::filesystem::exists(File(name)); }
    // The three files' bytes (empty: missing).
    std::vector<std::string> Files() const {
        return {Bytes(Sync::META_URL), Bytes(Sync::DATA_URL), Bytes(Sync::REPORT_URL)};
    }
    std::vector<std::string> Queued() const { return Sync::QueuedReportFiles(dataDir_.Path()); }
    static Sync::ReadBack Read(const std::string& path) {
        const std::string bytes = testsupport::ReadBytes(path);
        return Sync::ReadReportFile(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }
    static Quorvel::Perf::PerfAnalyzerMetaHeader Header(const std::string& meta) {
        return Sync::ReadMetaFile(
            {reinterpret_cast<const std::uint8_t*>(meta.data()), meta.size()});
    }

    std::unique_ptr<testsupport::FaultyFileStore> store_;
};

}  // namespace perftest
