/*
 * Numbers the probes of each connection in both directions and turns gaps in the numbering into
 * lists of lost samples, from which the report calculates rates. Registering a callback lists the
 * connection for requests; each changed frame raises its outgoing number and passes it to the
 * callback, and OnSetOutLossIndex settles everything up to the echoed number. Incoming numbers
 * take a separate path through OnInNetIndex, which needs no registration. All connections share
 * one process-wide state, and while it is off the entry points change nothing.
 */
#include "perf/capture/PerfAnalyzerPacketLossRate.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfNumeric.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {
namespace {

using NetData = PerfAnalyzerPacketLossRate::NetData;
using LossData = PerfAnalyzerProtoData::NetworkLossDataForID;

// The collector's state; process-wide so an entry from another thread finds
// it running or off, never half cleared.
struct State {
    std::mutex mutex;  // guards every field below; any thread
    bool isInit = false;
    std::unordered_map<std::string, NetData> netDatas;
    std::vector<std::string> netDataKeys;       // ids in order of first use
    std::vector<std::string> listenernNetIds;   // ids with a callback, in order
    std::vector<LossData> lossDataList;
    std::atomic<float> outLossRate{0};  // totals of the last list; read whole anywhere
    std::atomic<float> inLossRate{0};
};

State& S() {
    static State state;
    return state;
}

// Under the lock.
NetData& GetNetData(State& s, const std::string& id) {
    auto it = s.netDatas.find(id);
    if (it != s.netDatas.end())
        return it->second;
    // The start frame is fixed once per connection; an outgoing loss is recorded as this frame
    // plus the probe number. The id enters the key list and the map together, which lets the
    // report look up each key with at().
    NetData data;
    data.outStartFrame = PerfAnalyzer::FrameIndex();
    data.outLossIndexs.reserve(20);
    data.inLossIndexs.reserve(20);
    s.netDataKeys.push_back(id);
    return s.netDatas.emplace(id, std::move(data)).first->second;
}

// Under the lock: probes receiveOutIndex < i <= last are lost.
void UpdateOutLossData(NetData& data, std::int32_t last) {
    if (static_cast<std::int32_t>(data.receiveOutIndex) >= last)
        return;
    for (std::int32_t i = data.receiveOutIndex + 1; i <= last; ++i)
        data.outLossIndexs.push_back(static_cast<std::uint16_t>(data.outStartFrame + i));
    data.receiveOutIndex = static_cast<std::uint16_t>(last);
}

bool Listed(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Ten-thousandths, rounded down: 1 lost of 8 gives 0.125 and so 1250. Zero probes give 0 instead
// of a division by zero.
std::int32_t Rate(std::size_t lost, std::uint16_t of) {
    if (of == 0)
        return 0;
    return FloorToInt32(static_cast<float>(lost) / static_cast<float>(of) * 10000.0f);
}

}  // namespace

bool PerfAnalyzerPacketLossRate::IsInit() {
    std::lock_guard lock(S().mutex);
    return S().isInit;
}

void PerfAnalyzerPacketLossRate::OnInit() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.netDatas.reserve(10);
    s.netDataKeys.reserve(10);
    s.listenernNetIds.reserve(10);
    s.lossDataList.reserve(10);
    s.isInit = true;
}

// The flag falls in the same locked step that drops the totals, so later entries find the
// collector off. The block ends before OnReStart because that locks the same non-recursive mutex
// again.
void PerfAnalyzerPacketLossRate::OnClear() {
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        s.isInit = false;
        s.lossDataList.clear();
        s.outLossRate = 0;
        s.inLossRate = 0;
    }
    OnReStart();
}

// Every connection starts over; the game registers its callbacks again.
void PerfAnalyzerPacketLossRate::OnReStart() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.netDatas.clear();
    s.netDataKeys.clear();
    s.listenernNetIds.clear();
}

void PerfAnalyzerPacketLossRate::OnUpdate(bool isChangeFrame) {
    if (isChangeFrame)
        SendCheckLossFrameData();
}

// Numbers are assigned under the lock and the callbacks run after it, since a callback that
// reports back through an entry point would otherwise block on the mutex. The shared pointer keeps
// an action alive even if it is replaced meanwhile.
void PerfAnalyzerPacketLossRate::SendCheckLossFrameData() {
    calls.clear();
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        if (!s.isInit)
            return;
        for (const auto& id : s.listenernNetIds) {
            auto it = s.netDatas.find(id);
            // A listed id without a callback uses up no number, so it gains no losses from probes
            // that were not requested.
            if (it == s.netDatas.end() || !it->second.outAction)
                continue;
            it->second.outIndex = static_cast<std::uint16_t>(it->second.outIndex + 1);
            calls.emplace_back(it->second.outAction, it->second.outIndex);
        }
    }
    for (const auto& [action, index] : calls) {
        try {
            (*action)(index);
        } catch (...) {
            // The game's callback; the next connection is still asked.
            platform::LogCurrentException(platform::Player::Current().Log(),
                                          "[Perfanalyzer] PacketLoss probe callback failed");
        }
    }
    calls.clear();
}

void PerfAnalyzerPacketLossRate::OnAddListenerOutLossData(const std::string& id,
                                                          OutAction outAction) {
    if (id.empty())
        return;
    auto action = outAction ? std::make_shared<const OutAction>(std::move(outAction)) : nullptr;
    bool added = false;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        if (!s.isInit)
            return;
        // A second registration only swaps the callback: the counters go on and the id is not
        // listed twice.
        GetNetData(s, id).outAction = std::move(action);
        if (!Listed(s.listenernNetIds, id)) {
            s.listenernNetIds.push_back(id);
            added = true;
        }
    }
    if (added)
        PerfAnalyzerAgent::SetLog("注册丢包监控 ID：" + id);
}

void PerfAnalyzerPacketLossRate::OnRemoveListenerOutLossData(const std::string& id) {
    if (id.empty())
        return;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        if (!s.isInit || !Listed(s.listenernNetIds, id))
            return;
        // The two newest probes stay unsettled: with 10 requested and 6 settled, 7 and 8 become
        // lost while 9 and 10 do not. The connection's data stays for the report.
        if (auto it = s.netDatas.find(id); it != s.netDatas.end())
            UpdateOutLossData(it->second, static_cast<std::int32_t>(it->second.outIndex) - 2);
        s.listenernNetIds.erase(std::find(s.listenernNetIds.begin(), s.listenernNetIds.end(), id));
    }
    PerfAnalyzerAgent::SetLog("删除丢包监控 ID：" + id);
}

void PerfAnalyzerPacketLossRate::OnSetOutLossIndex(const std::string& id, std::uint16_t e) {
    if (id.empty())
        return;
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.isInit)
        return;
    auto it = s.netDatas.find(id);
    if (it == s.netDatas.end())
        return;
    NetData& data = it->second;
    // An echo above the last requested number is ignored, and so is a late one, whose probe is
    // already settled as lost or received.
    if (e > data.outIndex || e <= data.receiveOutIndex)
        return;
    // With 3 settled and 6 echoed, probes 4 and 5 are lost and 6 becomes the new mark.
    for (std::int32_t i = data.receiveOutIndex + 1; i < e; ++i)
        data.outLossIndexs.push_back(static_cast<std::uint16_t>(data.outStartFrame + i));
    data.receiveOutIndex = e;
}

void PerfAnalyzerPacketLossRate::OnInNetIndex(const std::string& netId, std::uint16_t r) {
    if (netId.empty())
        return;
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.isInit)
        return;
    NetData& data = GetNetData(s, netId);
    // The first number sets the base one below itself, so its distance is 1 and the numbers before
    // it are not counted as lost.
    if (data.minInIndex == 0 || r < data.startInIndex)
        data.startInIndex = static_cast<std::uint16_t>(r - 1);
    const auto d = static_cast<std::uint16_t>(r - data.startInIndex);
    const std::uint16_t m = data.minInIndex;
    // First 100, then 104: the distances are 1 and 5, so 4 more probes are expected and 3 are
    // lost. These are dated to the samples just before the current one: now-3, now-2 and now-1.
    if (d > m) {
        data.inIndex = static_cast<std::uint16_t>(data.inIndex + (d - m));
        const std::uint16_t now = PerfAnalyzer::FrameIndex();
        for (std::int32_t k = 1; k <= d - m - 1; ++k)
            data.inLossIndexs.push_back(static_cast<std::uint16_t>(now - (d - m - k)));
    } else {
        data.inIndex = static_cast<std::uint16_t>(data.inIndex + 1);
    }
    data.minInIndex = d;
}

std::vector<LossData> PerfAnalyzerPacketLossRate::OnGetNetworkLossList() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.isInit)
        return {};
    s.lossDataList.clear();
    std::int64_t lostOut = 0, requested = 0, lostIn = 0, expected = 0;
    for (const auto& id : s.netDataKeys) {
        const NetData& data = s.netDatas.at(id);
        s.lossDataList.push_back({id, Rate(data.outLossIndexs.size(), data.outIndex),
                                  data.outLossIndexs, Rate(data.inLossIndexs.size(), data.inIndex),
                                  data.inLossIndexs});
        lostOut += static_cast<std::int64_t>(data.outLossIndexs.size());
        requested += data.outIndex;
        lostIn += static_cast<std::int64_t>(data.inLossIndexs.size());
        expected += data.inIndex;
    }
    // The totals weight each connection by its probes: 1 lost of 10 and 0 of 90 make 0.01, not
    // 0.05. They are plain fractions, unlike the ten-thousandths in the list.
    s.outLossRate = requested == 0 ? 0.0f : static_cast<float>(lostOut) / static_cast<float>(requested);
    s.inLossRate = expected == 0 ? 0.0f : static_cast<float>(lostIn) / static_cast<float>(expected);
    return s.lossDataList;
}

// IsInit releases the mutex before the value is read, so the atomic is what keeps that read whole.
float PerfAnalyzerPacketLossRate::OnGetOutLossRate() {
    return IsInit() ? S().outLossRate.load() : 0.0f;
}

float PerfAnalyzerPacketLossRate::OnGetInLossRate() {
    return IsInit() ? S().inLossRate.load() : 0.0f;
}

void RegisterPacketLossRateFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerPacketLossRate",
                                  [] { return std::make_shared<PerfAnalyzerPacketLossRate>(); });
}

}  // namespace Quorvel::Perf
