/*
 * Continues the persisted launch trace from game logic through one process-wide recorder. The
 * first operation resumes the stored trace, later ones go straight to the recorder. Stage
 * operations also raise a per-stage counter, which WatchStage compares before and after its wait
 * to tell whether the stage moved on.
 */
#include "launcher/LaunchTraceClient.h"

#include <unordered_map>
#include <utility>

#include "launcher/AppConfig.h"
#include "launcher/LaunchTraceRecorder.h"
#include "platform/engine/Awaitables.h"

namespace Quorvel::Launcher {

namespace {

struct ClientState {
    LaunchTraceRecorder recorder;
    std::unordered_map<std::string, int> stageTokens;  // client operations per stage
    bool resumed = false;
};

ClientState& Client() {
    static ClientState client;
    return client;
}

}  // namespace

LaunchTraceRecorder& LaunchTraceClient::Recorder() {
    return Client().recorder;
}

// The flag is set even when Resume finds no unfinished trace. There is no second try: the recorder
// then stays inactive and ignores the operations.
void LaunchTraceClient::EnsureResume() {
    ClientState& client = Client();
    if (!client.resumed) {
        client.resumed = true;
        client.recorder.Resume();
    }
}

// A stage not seen before is inserted with counter 0.
int& LaunchTraceClient::StageToken(std::string_view stage) {
    return Client().stageTokens[std::string(stage)];
}

LaunchTraceRecorder& LaunchTraceClient::Touch(std::string_view stage) {
    EnsureResume();
    ++StageToken(stage);
    return Recorder();
}

void LaunchTraceClient::StageStart(std::string_view stage) {
    Touch(stage).StageStart(stage);
}

void LaunchTraceClient::StageOk(std::string_view stage) {
    Touch(stage).StageOk(stage);
}

void LaunchTraceClient::StageFail(std::string_view stage, std::string_view errorCode,
                                  std::string_view errorMsg) {
    Touch(stage).StageFail(stage, errorCode, errorMsg);
}

void LaunchTraceClient::StageTimeout(std::string_view stage, std::string_view errorCode,
                                     std::string_view errorMsg) {
    Touch(stage).StageTimeout(stage, errorCode, errorMsg);
}

void LaunchTraceClient::SetUid(std::string_view uid) {
    EnsureResume();
    Recorder().SetUid(uid);
}

void LaunchTraceClient::SetGameVersion(std::string_view gameVersion) {
    EnsureResume();
    Recorder().SetGameVersion(gameVersion);
}

void LaunchTraceClient::Complete() {
    EnsureResume();
    Recorder().Complete();
}

// Not a coroutine itself, so the counter is read during the call and not when the task first runs.
platform::Task<void> LaunchTraceClient::WatchStage(std::string stage) {
    EnsureResume();
    const int token = StageToken(stage);
    return WatchUnchanged(std::move(stage), token);
}

platform::Task<void> LaunchTraceClient::WatchUnchanged(std::string stage, int token) {
    co_await platform::Delay(AppConfig::LaunchTraceStageTimeoutMs);
    // Watching after StageStart notes 1; a StageOk during the wait makes it 2, and nothing is
    // reported.
    if (StageToken(stage) == token) {
        Recorder().StageTimeout(stage, "timeout", "Stage timeout");
    }
}

}  // namespace Quorvel::Launcher
