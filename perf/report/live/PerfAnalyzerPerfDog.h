#pragma once
// The live profiling session: on "1_23" from the debug console it connects
// to the live server (PerfAnalyzerURI::GetPerfDogUrl) and sends its hello;
// the server's commands start the streaming of every encoded sample record
// (one binary message each), ask for the report and close the session.
//
// Threads: the bus handlers, the command loop (late update), start and stop
// on the main thread; the client's events on its I/O thread (they push
// commands and send status lines); OnSetFrameData on the draining thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/report/live/IPrefWebSocketClient.h"

namespace platform {
class EngineLog;
}

namespace Quorvel::Perf {

class PrefWebSocketClient;

class PerfAnalyzerPerfDog : public AbsPerfAnalyzerFeature {
public:
    PerfAnalyzerPerfDog();
    ~PerfAnalyzerPerfDog() override;

    // Sends raw[0 .. writeIndex) as one binary message while the server runs
    // the session (the draining thread, under the serializer's store lock;
    // the client copies the bytes and never waits for the network).
    static void OnSetFrameData(std::span<const std::uint8_t> raw, std::int32_t writeIndex);

    // The server runs the session (samples are streamed only then). Any
    // thread (atomic).
    static bool IsStartPerfDog();
    static void SetIsStartPerfDog(bool value);
    // The session id, "" before the first; written into the meta header.
    // Any thread (one lock).
    static std::string PerfDogId();
    static void SetPerfDogId(std::string id);
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

    // The hello: {"protocol_version":"0.4.5","perf_dog_id":id,"project_sign":id}.
    static std::string GetMetaData(const std::string& perfDogId);

    // The client settings of later sessions (tests shorten the time-outs).
    // Main thread.
    static void SetClientSettings(const WebSocketClientSettings& settings);

    // The status lines kept since the session last started (any thread).
    std::vector<std::string> SaveState() const;
    // Server commands not yet applied (any thread; tests).
    std::size_t PendingCommands() const;
    // The running instance (main thread; tests).
    static PerfAnalyzerPerfDog* Running() { return perfDog; }

    // Most status lines kept.
    static constexpr std::size_t kSaveStateLines = 19;

protected:
    void OnInit() override;
    void OnClear() override;

private:
    struct Shared;
    struct ClientHolder;

    void ListenBus();
    void UnlistenBus();
    void OnStartPerfDog();
    void OnUpReportState(bool isSuccess);
    void GetPerfDogId();
    void OpenWebSocket(const std::string& url);
    void CloseWebSocket();
    // Unsubscribes and closes the current client (replaced by a new one).
    void DropClient();
    void RenderMessageLoop(bool isChangeFrame);
    void ApplyCommand(const std::string& command);
    void PruneClosedClients();

    std::shared_ptr<Shared> shared;  // status lines and commands; also the client's handlers
    std::unique_ptr<ClientHolder> webSocketClient;               // main thread
    std::vector<std::unique_ptr<ClientHolder>> closingClients;  // closed, waiting for OnClose; main thread

    static std::atomic<bool> isInit;          // set and cleared on the main thread
    static PerfAnalyzerPerfDog* perfDog;      // main thread
};

// The live session row's registration (the row's factory).
void RegisterPerfDogFeature();

}  // namespace Quorvel::Perf
