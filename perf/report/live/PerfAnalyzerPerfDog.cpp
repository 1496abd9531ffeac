/*
 * Runs the live profiling session as a feature on the debug message bus. A start message opens a
 * websocket client whose handlers, on its I/O thread, only push commands, write to the engine log
 * and send status lines; the late update then pops and applies the commands on the main thread.
 * The streaming flag, switched by those commands, decides whether OnSetFrameData forwards sample
 * records from the draining thread. Closed clients are parked until their close event has come,
 * then destroyed on the main thread. State is split by lock: commands, status lines, session id
 * and stream client each have their own.
 */
#include "perf/report/live/PerfAnalyzerPerfDog.h"

#include <deque>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "perf/MessageDebugConsole.h"
#include "perf/MessageManager.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfAnalyzerTimeData.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/capture/PerfAnalyzerLog.h"
#include "perf/report/live/PrefWebSocketClient.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {

namespace {

constexpr const char* kQuitOp = "PerfAnalyzerPerfDog.Quit";
constexpr const char* kStartOp = "PerfAnalyzerPerfDog.StartPerfDog";
constexpr const char* kUpReportOp = "PerfAnalyzerPerfDog.UpReportState";
constexpr const char* kStateOp = "PerfAnalyzerPerfDog.SaveReportState";
constexpr const char* kCheckUidOp = "PerfAnalyzerPerfDog.CheckSaveUID";
constexpr const char* kPlayerIdOp = "PerfAnalyzerPerfDog.SetPlayerId";
constexpr const char* kProtocolVersion = "0.4.5";

// The store releases and the load acquires, so a thread that sees true also sees what the main
// thread wrote before it.
std::atomic<bool> isStartPerfDog{false};  // written on the main thread, read on any

std::mutex perfDogIdLock;  // guards PerfDogIdValue(); any thread
std::string& PerfDogIdValue() {
    static std::string id;  // under perfDogIdLock
    return id;
}

// The client the draining thread streams to: set and cleared on the main
// thread, used on the draining thread, always under streamLock (a client is
// never destroyed while a send runs).
std::mutex streamLock;
std::shared_ptr<PrefWebSocketClient>& StreamClient() {
    static std::shared_ptr<PrefWebSocketClient> client;  // under streamLock
    return client;
}

// Taking streamLock makes the caller wait for a send in progress, so once this returns the
// draining thread no longer uses the previous client.
void SetStreamClient(std::shared_ptr<PrefWebSocketClient> client) {
    std::shared_ptr<PrefWebSocketClient> previous;
    {
        std::lock_guard lock(streamLock);
        previous = std::exchange(StreamClient(), std::move(client));
    }
}  // the previous one is released outside the lock

WebSocketClientSettings& ClientSettings() {
    static WebSocketClientSettings settings;  // main thread
    return settings;
}

// Goes over the bus rather than straight into the list: the SaveReportState listener stores the
// line, so it is kept only between ListenBus and UnlistenBus.
void Status(std::string line) { Message_DebugConsole::SaveReportState::Send(std::move(line)); }

}  // namespace

// What the client's handlers on the I/O thread share with the feature.
struct PerfAnalyzerPerfDog::Shared {
    platform::EngineLog* log = nullptr;  // the Player's, taken on the main thread

    std::mutex messageLock;                // guards messageList; I/O thread and main thread
    std::vector<std::string> messageList;  // a stack: the newest is handled first

    mutable std::mutex saveStateLock;  // guards saveState; any thread that sends "1_10"
    std::deque<std::string> saveState;

    void Push(std::string command) {
        std::lock_guard lock(messageLock);
        messageList.push_back(std::move(command));
    }
    // Holds the lock for one command only, so the I/O thread can push while the main thread
    // applies what was popped.
    bool Pop(std::string& command) {
        std::lock_guard lock(messageLock);
        if (messageList.empty())
            return false;
        command = std::move(messageList.back());
        messageList.pop_back();
        return true;
    }
    // Keeps at most kSaveStateLines lines: with 19 held, the next one makes 20 and the oldest is
    // dropped.
    void AppendState(std::string line) {
        std::lock_guard lock(saveStateLock);
        saveState.push_back(std::move(line));
        while (saveState.size() > kSaveStateLines) saveState.pop_front();
    }
    std::vector<std::string> States() const {
        std::lock_guard lock(saveStateLock);
        return {saveState.begin(), saveState.end()};
    }
    void ClearStates() {
        std::lock_guard lock(saveStateLock);
        saveState.clear();
    }
};

// One client with the session's handlers on it. The closed flag is set by
// a handler of its own, which stays when the session's are removed.
struct PerfAnalyzerPerfDog::ClientHolder {
    std::shared_ptr<PrefWebSocketClient> client;
    // Shared with the handler that sets it, which therefore needs no pointer to this holder.
    std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
    platform::Subscription closedFlag;
    // The session's handlers; last, so they go before the client.
    platform::Subscription open;
    platform::Subscription message;
    platform::Subscription close;
    platform::Subscription error;

    // Leaves closedFlag in place; without it PruneClosedClients would never see a dropped client
    // as closed and would keep it until OnClear.
    void Unsubscribe() {
        open.Reset();
        message.Reset();
        close.Reset();
        error.Reset();
    }
};

std::atomic<bool> PerfAnalyzerPerfDog::isInit{false};
PerfAnalyzerPerfDog* PerfAnalyzerPerfDog::perfDog = nullptr;

// The shared part exists from construction, so SaveState and PendingCommands work before OnInit
// has run.
PerfAnalyzerPerfDog::PerfAnalyzerPerfDog() : shared(std::make_shared<Shared>()) {
    shared->messageList.reserve(10);
}

// Defined here because destroying the unique_ptr members needs the complete ClientHolder, which
// the header only declares.
PerfAnalyzerPerfDog::~PerfAnalyzerPerfDog() = default;

// Statics.

void PerfAnalyzerPerfDog::OnSetFrameData(std::span<const std::uint8_t> raw, std::int32_t writeIndex) {
    // Checked before the lock is taken, so a record outside a session costs two atomic loads.
    if (!IsInit() || !IsStartPerfDog())
        return;
    // The index is a count of valid bytes: 0 has nothing to send, raw.size() is still allowed, and
    // one more would read past the span.
    if (writeIndex <= 0 || static_cast<std::size_t>(writeIndex) > raw.size())
        return;
    std::lock_guard lock(streamLock);
    if (auto& client = StreamClient())
        client->Send(raw.data(), writeIndex);  // copied before it returns
}

bool PerfAnalyzerPerfDog::IsStartPerfDog() { return isStartPerfDog.load(std::memory_order_acquire); }

void PerfAnalyzerPerfDog::SetIsStartPerfDog(bool value) { isStartPerfDog.store(value, std::memory_order_release); }

std::string PerfAnalyzerPerfDog::PerfDogId() {
    std::lock_guard lock(perfDogIdLock);
    return PerfDogIdValue();
}

void PerfAnalyzerPerfDog::SetPerfDogId(std::string id) {
    std::lock_guard lock(perfDogIdLock);
    PerfDogIdValue() = std::move(id);
}

// Keys come out in insertion order on one line. Bytes in the id that are not valid UTF-8 become
// the replacement character, where the default handler would throw.
std::string PerfAnalyzerPerfDog::GetMetaData(const std::string& perfDogId) {
    nlohmann::ordered_json hello;
    hello["protocol_version"] = kProtocolVersion;
    hello["perf_dog_id"] = perfDogId;
    hello["project_sign"] = perfDogId;
    return hello.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void PerfAnalyzerPerfDog::SetClientSettings(const WebSocketClientSettings& settings) { ClientSettings() = settings; }

std::vector<std::string> PerfAnalyzerPerfDog::SaveState() const { return shared->States(); }

std::size_t PerfAnalyzerPerfDog::PendingCommands() const {
    std::lock_guard lock(shared->messageLock);
    return shared->messageList.size();
}

// Lifecycle.

void PerfAnalyzerPerfDog::OnInit() {
    // The log is set before ListenBus, since a start message may open a client and its handlers
    // use this pointer without a null check.
    shared->log = &platform::Player::Current().Log();
    perfDog = this;
    isInit.store(true, std::memory_order_release);
    PerfAnalyzerHost::OnApplicationQuitCallBack().Add(this, kQuitOp, [this] { CloseWebSocket(); });
    GetPerfDogId();
    AddLateUpdate([this](bool isChangeFrame) { RenderMessageLoop(isChangeFrame); });
    ListenBus();
}

void PerfAnalyzerPerfDog::OnClear() {
    // Cleared first, so the draining thread stops entering OnSetFrameData's send path while the
    // rest is taken down.
    isInit.store(false, std::memory_order_release);
    // Another instance may have been initialised since; its pointer is left alone.
    if (perfDog == this)
        perfDog = nullptr;
    shared->ClearStates();
    UnlistenBus();
    PerfAnalyzerHost::OnApplicationQuitCallBack().Remove(this, kQuitOp);
    // Moves a current client into closingClients, so the loop below covers it together with those
    // closed earlier.
    CloseWebSocket();
    // Each waits for its close handshake at most the close time-out.
    for (auto& holder : closingClients) holder->Unsubscribe();
    closingClients.clear();
    // Emptied last: the clients' handlers are gone by now, so none of them can push another
    // command.
    std::lock_guard lock(shared->messageLock);
    shared->messageList.clear();
}

// The bus.

void PerfAnalyzerPerfDog::ListenBus() {
    using M = Message_DebugConsole;
    MessageManager::AddListener(M::StartPerfDog::ID, MakeHandler<M::StartPerfDog>(this, kStartOp, [this](const auto&) {
                                    OnStartPerfDog();
                                }));
    MessageManager::AddListener(M::UpReportState::ID,
                                MakeHandler<M::UpReportState>(this, kUpReportOp, [this](const auto& m) {
                                    OnUpReportState(m.isSuccess);
                                }));
    // Any thread (the upload worker's lines too): only the shared list.
    MessageManager::AddListener(M::SaveReportState::ID,
                                MakeHandler<M::SaveReportState>(this, kStateOp, [s = shared](const auto& m) {
                                    s->AppendState(m.state);
                                }));
    MessageManager::AddListener(M::CheckSaveUID::ID,
                                MakeHandler<M::CheckSaveUID>(this, kCheckUidOp, [this](const auto&) {
                                    GetPerfDogId();
                                }));
    MessageManager::AddListener(M::SetPlayerId::ID, MakeHandler<M::SetPlayerId>(this, kPlayerIdOp, [this](const auto&) {
                                    GetPerfDogId();
                                }));
}

// Passes the same owner and operation names as ListenBus with empty handlers, so a listener added
// there needs its counterpart here.
void PerfAnalyzerPerfDog::UnlistenBus() {
    using M = Message_DebugConsole;
    MessageManager::RemoveListener(M::StartPerfDog::ID, {this, kStartOp, {}});
    MessageManager::RemoveListener(M::UpReportState::ID, {this, kUpReportOp, {}});
    MessageManager::RemoveListener(M::SaveReportState::ID, {this, kStateOp, {}});
    MessageManager::RemoveListener(M::CheckSaveUID::ID, {this, kCheckUidOp, {}});
    MessageManager::RemoveListener(M::SetPlayerId::ID, {this, kPlayerIdOp, {}});
}

void PerfAnalyzerPerfDog::OnStartPerfDog() {
    if (IsStartPerfDog())
        return;
    // Cleared before GetPerfDogId, which sends the list out: the receivers get an empty one at the
    // start of a session.
    shared->ClearStates();
    // The flag is off here, so this makes a fresh id, which OpenWebSocket then reads for the
    // hello.
    GetPerfDogId();
    OpenWebSocket(PerfAnalyzerURI::GetPerfDogUrl());
}

// Answers the server once the report upload has ended. The connection has to outlive the
// "up_report" command for this, which is why that command stops the streaming but does not close.
void PerfAnalyzerPerfDog::OnUpReportState(bool isSuccess) {
    if (webSocketClient)
        webSocketClient->client->Send(isSuccess ? "up_report_success" : "up_report_fail");
}

// Sends out the kept status lines on each call, but renews the id only while the server does not
// run the session: the id already sent in the hello must not change under it. The id is the player
// id, an underscore and the millisecond value.
void PerfAnalyzerPerfDog::GetPerfDogId() {
    Message_DebugConsole::SaveReportStateList::Send(shared->States());
    if (!IsStartPerfDog())
        SetPerfDogId(PerfAnalyzer::PlayerId() + "_" + std::to_string(PerfAnalyzerTimeData::GetMillisecond()));
}

// The connection.

void PerfAnalyzerPerfDog::OpenWebSocket(const std::string& url) {
    // Read once, so the status line and the hello carry the same id.
    const std::string id = PerfDogId();
    Status("WS 启动~ PerfDogId:" + id + " URL:" + url);
    // A client still there (Connecting or Reporting) is closed first; its
    // events change nothing from now on.
    DropClient();
    // The analyzer's own log lines are on (read here, on the main thread).
    const bool logOpen = PerfAnalyzerLog::IsInit() && PerfAnalyzer::IsDevelopment();
    auto holder = std::make_unique<ClientHolder>();
    holder->client = std::make_shared<PrefWebSocketClient>(ClientSettings(), shared->log);
    auto& client = *holder->client;
    // Added apart from the session's close handler, so it still fires for a client that DropClient
    // has unsubscribed.
    holder->closedFlag = client.OnClose().Add([closed = holder->closed] { closed->store(true); });
    const auto s = shared;
    // The handlers run on the client's I/O thread.
    holder->open = client.OnOpen().Add([s, logOpen] {
        if (logOpen)
            s->log->Log(std::string("[") + PerfAnalyzerLog::LogTag + "]ws open:");
    });
    holder->message = client.OnMessage().Add([s](WebSocketSender, std::string text) { s->Push(std::move(text)); });
    holder->close = client.OnClose().Add([] { Status("WS 关闭成功"); });
    // The session's client belongs to the main thread, so a failure is not handled here: it queues
    // the same "close" command the server can send, and the next late update closes.
    holder->error = client.OnError().Add([s](WebSocketSender, platform::WebSocketError error) {
        Status(error.message);
        s->log->Error(error.message);
        s->Push("close");
    });
    // Frames do not flow yet although the client is now reachable: OnSetFrameData also needs the
    // flag that "connect_success" sets.
    SetStreamClient(holder->client);
    webSocketClient = std::move(holder);
    // Connects last, with every handler added, so no event of the connection is missed. The
    // reference stays valid after the move, which passes on the holder's pointer and leaves the
    // client where it is.
    client.Connect(url, GetMetaData(id));
}

// May be called repeatedly: without a current client it only switches the flag off. The handlers
// stay on, so the end of the close is still reported as a status line.
void PerfAnalyzerPerfDog::CloseWebSocket() {
    SetIsStartPerfDog(false);
    if (!webSocketClient)
        return;
    SetStreamClient(nullptr);
    webSocketClient->client->Close();
    closingClients.push_back(std::move(webSocketClient));  // until its close has finished
}

void PerfAnalyzerPerfDog::DropClient() {
    if (!webSocketClient)
        return;
    // Handlers go before Close, so the old client's close or a late error cannot report into the
    // new session or queue a "close" that would end it.
    webSocketClient->Unsubscribe();
    SetStreamClient(nullptr);
    webSocketClient->client->Close();
    closingClients.push_back(std::move(webSocketClient));
}

void PerfAnalyzerPerfDog::PruneClosedClients() {
    // The flag is set on the I/O thread by the close event; destroying the holder is left to this
    // main-thread pass.
    std::erase_if(closingClients, [](const auto& holder) { return holder->closed->load(); });
}

// The command loop (late update, main thread).

void PerfAnalyzerPerfDog::RenderMessageLoop(bool /*isChangeFrame*/) {
    std::string command;
    // Runs until the list is empty, including commands pushed meanwhile. A command that throws is
    // logged and the loop goes on with the next.
    while (shared->Pop(command)) {
        try {
            ApplyCommand(command);
        } catch (const std::exception& e) {
            shared->log->Error(std::string("[Error] PerfMsg:") + e.what());
        } catch (...) {
            shared->log->Error("[Error] PerfMsg:unknown error");
        }
    }
    PruneClosedClients();
}

// Text that matches none of the three commands is ignored without a status line.
void PerfAnalyzerPerfDog::ApplyCommand(const std::string& command) {
    using M = Message_DebugConsole;
    if (command == "connect_success") {
        // From here the draining thread streams each record; ClearReport is sent after it.
        SetIsStartPerfDog(true);
        Status("Message:connect_success");
        M::ClearReport::Send();
        M::ClosePerfanalyzerUI::Send();
    } else if (command == "up_report") {
        // Streaming stops before the report is asked for. From now on GetPerfDogId may renew the
        // id again.
        SetIsStartPerfDog(false);
        Status("Message:up_report");
        M::SaveReport::Send();
        M::OpenPerfanalyzerUI::Send();
    } else if (command == "close") {
        Status("Message:close");
        M::OpenPerfanalyzerUI::Send();
        CloseWebSocket();
    }
}

void RegisterPerfDogFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerPerfDog", [] { return std::make_shared<PerfAnalyzerPerfDog>(); });
}

}  // namespace Quorvel::Perf
