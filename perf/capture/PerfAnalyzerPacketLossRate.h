#pragma once
// Packet loss per connection of the game, by numbered probes: once per
// sample the analyzer asks the game (a registered callback per connection
// id) to send outgoing probe n; the game reports each echoed number, and a
// probe never echoed before a later one is lost. The game also reports the
// number of every incoming probe; gaps are lost. At report time the counts
// become rates in 1/10000 per connection and overall.
//
// Threads: the entry points from any thread (the game's network threads),
// the probe requests on the main thread, the report getters on the main
// thread and the logic thread. All state, the on-flag included, is under
// one lock; the game's callbacks are called after it is released.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"

namespace Quorvel::Perf {

class PerfAnalyzerPacketLossRate : public AbsPerfAnalyzerFeature {
public:
    using OutAction = std::function<void(std::uint16_t)>;

    struct NetData {
        std::shared_ptr<const OutAction> outAction;  // may be absent
        std::uint16_t outIndex = 0;         // last outgoing probe requested
        std::uint16_t receiveOutIndex = 0;  // highest outgoing probe settled
        std::uint16_t outStartFrame = 0;    // sample index when made
        std::vector<std::uint16_t> outLossIndexs;
        std::uint16_t inIndex = 0;       // incoming probes expected so far
        std::uint16_t minInIndex = 0;    // distance of the last incoming number from the base
        std::uint16_t startInIndex = 0;  // base: first number received minus 1
        std::vector<std::uint16_t> inLossIndexs;
    };

    static void OnAddListenerOutLossData(const std::string& id, OutAction outAction);
    static void OnRemoveListenerOutLossData(const std::string& id);
    static void OnSetOutLossIndex(const std::string& id, std::uint16_t lossIndex);
    static void OnInNetIndex(const std::string& netId, std::uint16_t inIndex);
    // Rebuilds the per-connection list (empty while off); the totals below
    // are those of the last call (0 while off).
    static std::vector<PerfAnalyzerProtoData::NetworkLossDataForID> OnGetNetworkLossList();
    static float OnGetOutLossRate();
    static float OnGetInLossRate();
    static bool IsInit();

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    void OnUpdate(bool isChangeFrame) override;

private:
    void SendCheckLossFrameData();
    // Main thread: the probe requests of one sample end, called outside the lock.
    std::vector<std::pair<std::shared_ptr<const OutAction>, std::uint16_t>> calls;
};

// The packet-loss row's registration (the row's factory).
void RegisterPacketLossRateFeature();

}  // namespace Quorvel::Perf
