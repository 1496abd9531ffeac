#pragma once
// A Player on the manual clock with fixed device facts, a loopback report
// server set as the launch-report base URL, and helpers that pump frames
// while a real socket answers.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "launcher/AppConfig.h"
#include "launcher/LaunchTraceRecorder.h"
#include "launcher/LaunchTraceRecords.h"
#include "launcher/LaunchTraceStorage.h"
#include "platform/engine/Player.h"
#include "platform/engine/Task.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PlayerFixture.h"

namespace launchtest {

inline constexpr const char* kContentBaseUrl = "https://cdn.quorvel.example";
inline constexpr const char* kContentPath =
    "/Thornlark_App/CHANNEL_OFFICIAL/9/Android/StreamingAssets/yoo";

// A scripted answer with a JSON body, `delayMs` late.
inline testsupport::ScriptedResponse Answer(int status, int delayMs = 0) {
    testsupport::ScriptedResponse response;
    response.status = status;
    response.body = "{}";
    response.delay = std::chrono::milliseconds(delayMs);
    return response;
}

struct TaskEnd {
    bool done = false;
    std::exception_ptr error;
};

inline platform::Task<void> Observed(platform::Task<void> task, TaskEnd* end) {
    try {
        co_await std::move(task);
    } catch (...) {
        end->error = std::current_exception();
    }
    end->done = true;
}

class LaunchTraceFixture : public testsupport::PlayerFixture {
protected:
    platform::PlayerOptions MakeOptions() override {
        platform::PlayerOptions options = PlayerFixture::MakeOptions();
        options.facts.appVersion = "1.2.3";
        options.facts.deviceModel = "Quorvel Test Phone";
        options.facts.operatingSystem = "Android OS 14 / API-34";
        options.facts.engineVersion = "2022.3.9-host";
        options.facts.reachability = platform::InternetReachability::ReachableViaLocalAreaNetwork;
        return options;
    }

    void SetUp() override {
        PlayerFixture::SetUp();
        Quorvel::Launcher::AppConfig::SetContentServerBaseUrl(kContentBaseUrl);
        Quorvel::Launcher::AppConfig::SetLaunchTraceReportBaseUrl(server_.BaseUrl());
    }

    // Runs frames with the clock held still until pred() holds; false when
    // `limit` of real time passed first. For answers from real sockets only.
    bool PumpUntil(const std::function<bool()>& pred,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            P().RunFrame(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Starts the task and pumps frames until it has ended; rethrows its error.
    void RunToEnd(platform::Task<void> task) {
        TaskEnd end;
        platform::Spawn(Observed(std::move(task), &end));
        ASSERT_TRUE(PumpUntil([&end] { return end.done; })) << "task did not end";
        if (end.error) {
            std::rethrow_exception(end.error);
        }
    }

    // Pumps until `count` requests reached the server and the log holds `line`.
    void WaitForReport(std::size_t count, const std::string& line) {
        ASSERT_TRUE(PumpUntil([&] {
            return server_.Requests().size() >= count && Logs().Matching(line).size() >= count;
        })) << "waiting for "
            << count << " x " << line;
    }

    // Restarts the Player and begins a new launch: no unfinished launch is
    // queued and nothing is sent.
    void ExpectNextStartReportsNothing() {
        RestartPlayer();
        Quorvel::Launcher::LaunchTraceRecorder next;
        next.Begin();
        EXPECT_TRUE(Quorvel::Launcher::LaunchTraceStorage::ReadQueue().events.empty());
        P().RunFrames(3, 0);
        EXPECT_TRUE(server_.Requests().empty());
    }

    static Quorvel::Launcher::LaunchTraceEvent MakeEvent(std::string id, std::string env,
                                                         std::string stage = "load_font") {
        Quorvel::Launcher::LaunchTraceEvent event;
        event.event_id = std::move(id);
        event.trace_id = "1767225600000_0123456789ab";
        event.install_id = "anon_00112233445566778899aabbccddeeff";
        event.platform = "android";
        event.env = std::move(env);
        event.channel = "velmarsk";
        event.app_ver = "9";
        event.game_ver = "1.2.3";
        event.type = "stage_failed";
        event.stage = std::move(stage);
        event.code = "E1";
        return event;
    }

    static std::vector<std::string> EventIds(const Quorvel::Launcher::LaunchTraceQueue& queue) {
        std::vector<std::string> ids;
        for (const auto& e : queue.events) {
            ids.push_back(e.event_id);
        }
        return ids;
    }

    testsupport::LoopbackServer server_;
};

}  // namespace launchtest
