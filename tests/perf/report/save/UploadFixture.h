/*
 * Connects a report queue and an uploader to a player whose clock moves when a test runs a frame.
 * A saved report goes into the queue's memory and onto disk, UploadEvent takes the first entry and
 * starts a request, and a later UploadEvent consumes the answer and sends an outcome message.
 * Answers come from a real server or, after Script, from the test through jobs_. MakeQueue can be
 * called again in the middle of a test to act as a restart.
 */
#pragma once
// The report queue and the upload state machine on a Player with the manual
// clock: a failing-disk file store, a recording of "1_10" and "1_25", and a
// scripted transport whose requests the test answers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "perf/MessageDebugConsole.h"
#include "perf/MessageManager.h"
#include "perf/PerfAnalyzerToken.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/report/ReportQueue.h"
#include "perf/report/ReportUpload.h"
#include "tests/support/FaultyFileStore.h"
#include "tests/support/PlayerFixture.h"

namespace perftest {

using Quorvel::Perf::Message_DebugConsole;
using Quorvel::Perf::ReportQueue;
using Quorvel::Perf::ReportUploader;
using Quorvel::Perf::UploadJob;
using Quorvel::Perf::UploadState;

// "1_10" status lines and "1_25" outcomes as sent (any thread).
class BusRecord {
public:
    // Messages may arrive on the upload's worker thread, so handlers and readers share one mutex
    // and the readers return copies.
    BusRecord() {
        using namespace Quorvel::Perf;
        MessageManager::AddListener(
            Message_DebugConsole::SaveReportState::ID,
            MakeHandler<Message_DebugConsole::SaveReportState>(this, "status", [this](const auto& m) {
                std::lock_guard lock(mutex_);
                status_.push_back(m.state);
            }));
        MessageManager::AddListener(
            Message_DebugConsole::UpReportState::ID,
            MakeHandler<Message_DebugConsole::UpReportState>(this, "outcome", [this](const auto& m) {
                std::lock_guard lock(mutex_);
                outcomes_.push_back(m.isSuccess);
            }));
    }
    // Disposes of the manager instead of removing the two handlers, so one recorder is meant to
    // live at a time.
    ~BusRecord() { Quorvel::Perf::MessageManager::Dispose(); }
    std::vector<std::string> Status() const {
        std::lock_guard lock(mutex_);
        return status_;
    }
    std::vector<bool> Outcomes() const {
        std::lock_guard lock(mutex_);
        return outcomes_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        status_.clear();
        outcomes_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> status_;
    std::vector<bool> outcomes_;
};

class UploadFixture : public testsupport::PlayerFixture {
protected:
    static constexpr const char* kToken = "upload-token-SECRET-42";

    // The player comes first because the queue needs its log. The recorder is made before the
    // uploader, so it hears the first tick.
    void SetUp() override {
        PlayerFixture::SetUp();
        Quorvel::Perf::PerfAnalyzerToken::InitToken(kToken,
                                                    Quorvel::Perf::PerfAnalyzerToken::UploadTypeEnum::Dev);
        Quorvel::Perf::PerfAnalyzerURI::SetReportBaseUrl(BaseUrl() + "/");
        bus_ = std::make_unique<BusRecord>();
        MakeQueue();
    }

    // The uploader refers to the queue and goes first. Transport and time-out are static and are
    // put back for the next test.
    void TearDown() override {
        uploader_.reset();
        queue_.reset();
        bus_.reset();
        ReportUploader::SetTransportForTest({});
        ReportUploader::SetRequestTimeout(std::chrono::milliseconds(30000));
        PlayerFixture::TearDown();
    }

    virtual std::string BaseUrl() const { return "http://127.0.0.1:9"; }

    // The old uploader goes first because it refers to the old queue. Files on disk stay, but the
    // new queue has nothing cached and reads the saved list through GetReportList. files_ is kept,
    // with its planned faults and read counts.
    void MakeQueue() {
        uploader_.reset();
        queue_ = std::make_unique<ReportQueue>(Folder(), files_, P().Log());
        uploader_ = std::make_unique<ReportUploader>(*queue_, P().Log());
    }

    std::filesystem::path Folder() const { return dataDir_.Path(); }
    std::string PathOf(const std::string& name) const { return queue_->GetLocalUrl(name); }

    // A report saved as the report writer does: cached, written, queued.
    std::string Save(const std::string& name, const std::string& bytes) {
        const std::string path = PathOf(name);
        queue_->SaveReportForMemory(path, std::make_shared<const std::string>(bytes));
        queue_->SaveReportForLocal(path, bytes);
        return path;
    }

    // Scripted transport: the requests started, answered by the test.
    void Script() {
        ReportUploader::SetTransportForTest([this](UploadJob job) { jobs_.push_back(std::move(job)); });
    }
    static platform::HttpResponse Status(long code, std::string body = "") {
        platform::HttpResponse r;
        r.statusCode = code;
        r.body = std::move(body);
        return r;
    }
    static platform::HttpResponse Failure(platform::HttpError error, std::string message) {
        platform::HttpResponse r;
        r.error = error;
        r.errorMessage = std::move(message);
        return r;
    }

    // Advances the clock by `seconds` in one frame, then ticks once.
    void TickAfter(double seconds) {
        // Fractions of a millisecond are cut off.
        P().RunFrame(static_cast<std::int64_t>(seconds * 1000));
        uploader_->UploadEvent();
    }
    float Now() { return static_cast<float>(P().Clock().RealtimeNs() / 1e9); }

    // Frames until `done` or 10 s of real time (real network, real worker).
    template <class F>
    bool RunUntil(F done) {
        // The deadline is in real time, while each round moves the player's clock by 16 ms. The
        // condition is asked once more at the end, so one met in the last round counts.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            P().RunFrame(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // Declared before queue_, which is given it, so the store is destroyed after the queue.
    testsupport::FaultyFileStore files_;
    std::unique_ptr<BusRecord> bus_;
    std::unique_ptr<ReportQueue> queue_;
    std::unique_ptr<ReportUploader> uploader_;
    std::vector<UploadJob> jobs_;
};

}  // namespace perftest
