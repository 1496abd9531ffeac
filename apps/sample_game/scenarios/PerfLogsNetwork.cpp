// Scenario "perf-logs-network": the game starts the analyzer with the
// debug console's view open, logs lines, warnings and errors on the main
// thread and a worker, throws once in a component, reports traffic from two
// worker threads and pings, and answers packet-loss probes itself with a
// rule that loses every tenth. The scenario stands in for the console: it
// prints the "1_9", "1_15" and "1_14" messages it gets. At the end the log
// counts, byte totals, ping figures and loss rates of the report period.
#include <stdexcept>
#include <string>
#include <thread>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "perf/capture/PerfAnalyzerLog.h"
#include "perf/capture/PerfAnalyzerNetwork.h"
#include "perf/capture/PerfAnalyzerPacketLossRate.h"
#include "platform/base/Format.h"
#include "platform/engine/Player.h"

namespace sample {
namespace {

using namespace Quorvel::Perf;
using Console = Message_DebugConsole;

// Feeds the analyzer known amounts of log lines, traffic, pings and probe answers, then compares
// its figures with those amounts. ConsoleTap listens on the message bus from just after the start
// until the scenario ends, counting and printing what arrives, while the coroutine goes through
// its steps. Worker threads are joined before the next step, so the totals are read only when
// their reports are in. The figures are read before the analyzer is disposed.
constexpr const char* kDemoToken = "demo-upload-token";
constexpr const char* kConnection = "battle";
// A run of 21 consecutive numbers holds two or three multiples of ten, so the loss comes to 952 to
// 1428 in 10000 and fits the 500 to 1500 checked at the end.
constexpr int kProbes = 21;

// Throws from its first Update only.
class ThrowOnce : public platform::Component {
public:
    void Update() override {
        if (thrown_)
            return;
        // Set before the throw, since nothing after it runs; otherwise the next Update would throw
        // again and add another error.
        thrown_ = true;
        throw std::logic_error("[game] bad state in Update");
    }

private:
    bool thrown_ = false;
};

// The console's side: prints what the analyzer sends it (main thread).
class ConsoleTap {
public:
    explicit ConsoleTap(ScenarioRun& run) : run_(run) {
        MessageManager::AddListener(
            Console::NetworkData::ID,
            MakeHandler<Console::NetworkData>(this, "tap.1_9", [this](const auto& m) {
                // Each message counts, but only the first and those with bytes are printed:
                // figures is 1 for the first, so a second one without traffic is counted and then
                // left out of the output.
                ++figures;
                if (m.inByte == 0 && m.outByte == 0 && figures > 1)
                    return;
                run_.Note(platform::Format(
                    "console 1_9: in {0} out {1} all in {2} all out {3} ping {4} avg {5}", m.inByte,
                    m.outByte, m.allInByte, m.allOutByte, m.ping, m.avgPing));
            }));
        MessageManager::AddListener(
            Console::NetworkProtoData::ID,
            MakeHandler<Console::NetworkProtoData>(this, "tap.1_15", [this](const auto& m) {
                // Counts messages, not different ids: two messages for one id and direction add
                // two.
                ++ids;
                run_.Note(platform::Format("console 1_15: {0} \"{1}\" count {2} max {3} total {4}",
                                           m.isIn ? "in" : "out", m.sign, m.count, m.maxByteCount,
                                           m.totalByteCount));
            }));
        MessageManager::AddListener(
            Console::DebugErrorLog::ID,
            MakeHandler<Console::DebugErrorLog>(this, "tap.1_14", [this](const auto& m) {
                ++errors;
                run_.Note(platform::Format("console 1_14: errors {0}", m.value));
            }));
    }
    // Owner and names match those given in the constructor. The handlers hold the this pointer, so
    // they must be gone before the object is; as a local of the coroutine it is cleaned up when
    // the scenario ends, after Dispose.
    ~ConsoleTap() {
        MessageManager::RemoveListener(Console::NetworkData::ID, {this, "tap.1_9", {}});
        MessageManager::RemoveListener(Console::NetworkProtoData::ID, {this, "tap.1_15", {}});
        MessageManager::RemoveListener(Console::DebugErrorLog::ID, {this, "tap.1_14", {}});
    }
    int figures = 0;
    int ids = 0;
    int errors = 0;

private:
    ScenarioRun& run_;
};

// The type must match exactly, the text only in part, so whatever else the saved message holds
// around it doesn't matter. An empty part would match every message of that type.
bool HasEvent(const std::string& type, const std::string& part) {
    for (const auto& e : PerfAnalyzerKeyEventMessage::FrameMessages())
        if (e.messageType == type && e.messageInfo.find(part) != std::string::npos)
            return true;
    return false;
}

}  // namespace

platform::Task<void> PerfLogsNetworkScenario(ScenarioRun& run) {
    run.Step("the game starts the analyzer with the console view open");
    PerfAnalyzerURI::SetReportBaseUrl(run.BackendUrl() + "/");
    PerfAnalyzerAgent::Init(kDemoToken, 1, "Main", true);
    if (!co_await run.WaitFor([] { return PerfAnalyzer::IsInit() || !PerfAnalyzerAgent::IsInit(); },
                              10000, "the switch reply arrived"))
        co_return;
    if (!run.Check(PerfAnalyzer::IsInit() && PerfAnalyzerHost::IsOpenUI, "the analyzer runs, the view is open"))
        co_return;
    // Made before the first line is logged, so the messages the errors lead to find a listener.
    ConsoleTap console(run);
    auto& log = platform::Player::Current().Log();

    run.Step("lines, warnings and errors on the main thread and a worker; one exception");
    log.Log("[game] loading level 1");
    log.Warning("[game] texture missing: hero.png");
    log.Error("[game] save failed: disk full");
    std::thread worker([&log] {
        log.Log("[game] worker started");
        log.Warning("[game] worker is slow");
        log.Error("[game] worker lost its connection");
    });
    worker.join();
    platform::Player::Current().CreateObject("[game] thrower")->AddComponent<ThrowOnce>();
    // One error from the main thread, one from the worker and one exception make three. The
    // exception comes from an engine update, hence the wait.
    co_await run.WaitFor([] { return PerfAnalyzerLog::ErrorCount() >= 3; }, 5000,
                         "the errors and the exception were handled");

    run.Step("traffic from two worker threads, pings");
    std::thread moves([] {
        for (int i = 0; i < 200; ++i) {
            PerfAnalyzerAgent::NetworkIn("move", 32);
            PerfAnalyzerAgent::NetworkOut("move", 16);
        }
    });
    std::thread chat([] {
        for (int i = 0; i < 100; ++i) {
            PerfAnalyzerAgent::NetworkIn("chat", 120);
            PerfAnalyzerAgent::NetworkOut("chat", 60);
        }
    });
    moves.join();
    chat.join();
    // In: 6400 + 12000 = 18400 bytes; out: 3200 + 6000 = 9200. The totals must equal these
    // exactly, so an update lost between the two threads would show.
    const int inBytes = 200 * 32 + 100 * 120, outBytes = 200 * 16 + 100 * 60;
    // Five pings from 40 to 45 and one of 160: the sum 372 over 6 gives an average of exactly 62,
    // and the 160 is there to count as a spike.
    for (std::uint16_t ping : {40, 42, 41, 45, 160, 44}) PerfAnalyzerAgent::SetPing(ping);
    run.Note(platform::Format("reported: in {0} bytes, out {1} bytes; pings 40 42 41 45 160 44",
                              inBytes, outBytes));

    run.Step("packet-loss probes answered by the game, every tenth lost");
    PerfAnalyzerAgent::AddListenerOutLossData(kConnection, [](std::uint16_t n) {
        // Leaving out the answer is what makes a probe lost: 10 and 20 are let go by, 9 and 11 are
        // confirmed.
        if (n % 10 != 0)
            PerfAnalyzerAgent::SetOutLossIndex(kConnection, n);
    });
    // Numbers 10, 20 and so on up to 100 are left out, 10 of 101. The run goes on to 101 because a
    // gap at 100 can only be noticed when a later number arrives.
    for (std::uint16_t n = 1; n <= 101; ++n)
        if (n % 10 != 0)
            PerfAnalyzerAgent::SetInNetIndex(kConnection, n);
    const auto start = PerfAnalyzer::FrameIndex();
    co_await run.WaitFor([start] { return PerfAnalyzer::FrameIndex() >= start + kProbes; }, 30000,
                         platform::Format("{0} probes asked for", kProbes));

    run.Step("the figures of the report period");
    run.Note(platform::Format("log: errors {0}, warnings {1}, lines {2}", PerfAnalyzerLog::ErrorCount(),
                              PerfAnalyzerLog::WarningCount(), PerfAnalyzerLog::LogCount()));
    run.Note(platform::Format("bytes: in {0}, out {1}", PerfAnalyzerNetwork::AllInByte(),
                              PerfAnalyzerNetwork::AllOutByte()));
    run.Note(platform::Format("ping: average {0}, spikes per 10 min {1}, big {2}",
                              PerfAnalyzerNetwork::OnGetAvgPing(), PerfAnalyzerNetwork::CountPingJank(),
                              PerfAnalyzerNetwork::CountPingBigJank()));
    // Stays at -1 when the connection isn't in the list; that lies outside the range checked
    // below, so a missing entry fails the check.
    std::int32_t outRate = -1, inRate = -1;
    for (const auto& loss : PerfAnalyzerPacketLossRate::OnGetNetworkLossList()) {
        run.Note(platform::Format("loss \"{0}\": out {1}/10000 ({2} lost), in {3}/10000 ({4} missing)",
                                  loss.id, loss.outLossRate, loss.outLossIndex.size(), loss.inLossRate,
                                  loss.inLossIndex.size()));
        if (loss.id == kConnection) {
            outRate = loss.outLossRate;
            inRate = loss.inLossRate;
        }
    }
    run.Note(platform::Format("loss totals: out {0}, in {1}", PerfAnalyzerPacketLossRate::OnGetOutLossRate(),
                              PerfAnalyzerPacketLossRate::OnGetInLossRate()));
    run.Check(PerfAnalyzerLog::ErrorCount() >= 3 && HasEvent("Error", "[game] save failed: disk full") &&
                  HasEvent("Error", "[game] worker lost its connection") &&
                  HasEvent("Error", "[game] bad state in Update"),
              "the errors and the exception were counted and saved");
    run.Check(HasEvent("Warring", "[game] worker is slow") && HasEvent("Log", "[game] loading level 1"),
              "warnings and lines of both threads were saved");
    run.Check(PerfAnalyzerNetwork::AllInByte() == inBytes && PerfAnalyzerNetwork::AllOutByte() == outBytes,
              "the byte totals equal what the game reported");
    run.Check(PerfAnalyzerNetwork::OnGetAvgPing() == (40 + 42 + 41 + 45 + 160 + 44) / 6 &&
                  PerfAnalyzerNetwork::CountPingJank() > 0,
              "the ping average and its spike");
    // Rates are in ten-thousandths, so the bounds are 5 % and 15 %; the inbound 10 of 101 comes to
    // about 990.
    run.Check(outRate >= 500 && outRate <= 1500 && inRate >= 500 && inRate <= 1500,
              "about one probe in ten was lost");
    // The errors counter holds the number of 1_14 messages, not the value they carry, so three
    // separate messages are needed.
    run.Check(console.figures > 0 && console.ids > 0 && console.errors >= 3,
              "the console got the 1_9, 1_15 and 1_14 messages");

    run.Step("the game disposes the analyzer");
    PerfAnalyzerAgent::Dispose();
    run.Check(!PerfAnalyzer::IsInit(), "the analyzer is off");
}

}  // namespace sample
