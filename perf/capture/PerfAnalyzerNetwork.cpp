/*
 * Collects network traffic and ping reports and turns them into one record per sample plus totals
 * for the report period. OnNetworkIn and OnNetworkOut pass a gate, add to atomic byte counters,
 * intern the message id and push an entry into a bounded ring. OnProcessMessagesLoop drains the
 * ring into one table per direction, and OnUpdate copies the tables and counters into the record
 * at the end of a sample. Pings take a separate path under pingLock. The state lives in one
 * process-wide Shared object, so the gate is opened last in OnInit and closed first in OnClear.
 */
#include "perf/capture/PerfAnalyzerNetwork.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfNumeric.h"
#include "perf/capture/PerfAnalyzerCPU.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerGUI.h"
#include "platform/base/Format.h"
#include "platform/engine/Log.h"

namespace Quorvel::Perf {
namespace {

using Net = PerfAnalyzerNetwork;
// Indices into Shared::tables and into the epoch and slot arrays of InternedId.
constexpr std::size_t kIn = 0, kOut = 1;

// Lets entries through while open; Close waits for those under way.
class EntryGate {
public:
    bool Enter() {
        // The call is counted before the flag is looked at. If the flag were tested first, Close
        // could see a count of zero between the two steps and return while this call goes on.
        if (state.fetch_add(1, std::memory_order_acquire) & kOpen)
            return true;
        // The gate was closed, so the count just taken is given back; Close would otherwise wait
        // forever.
        state.fetch_sub(1, std::memory_order_release);
        return false;
    }
    void Leave() { state.fetch_sub(1, std::memory_order_release); }
    void Open() { state.fetch_or(kOpen, std::memory_order_release); }
    void Close() {
        // With two calls under way the state is kOpen + 2; clearing the flag leaves 2, and the
        // loop ends once both have left. A thread that holds a Pass must not call this, as it
        // would wait for itself.
        state.fetch_and(~kOpen, std::memory_order_acq_rel);
        while ((state.load(std::memory_order_acquire) & ~kOpen) != 0) std::this_thread::yield();
    }
    bool IsOpen() const { return (state.load(std::memory_order_acquire) & kOpen) != 0; }

private:
    // Bit 62 lies far above any real number of calls and below the sign bit, so flag and count
    // share one atomic and change in one step.
    static constexpr std::int64_t kOpen = std::int64_t{1} << 62;
    std::atomic<std::int64_t> state{0};  // kOpen | calls under way; any thread
};

// Ties Leave to the end of the scope, so early returns cannot leave the gate counted. Callers must
// test entered before touching the shared state.
struct Pass {
    explicit Pass(EntryGate& g) : gate(g), entered(g.Enter()) {}
    ~Pass() {
        if (entered)
            gate.Leave();
    }
    EntryGate& gate;
    bool entered;
};

// An id, interned once for the process. Its table slots are guarded by the
// lock of each direction's table.
struct InternedId {
    // Name and hash are set before the entry is published and never change afterwards, so threads
    // can read them without a lock.
    std::string name;
    std::uint32_t hash = 0;
    // These start at 0 while a table's epoch starts at 1, so a new id is not mistaken for one that
    // already has a slot.
    std::array<std::uint32_t, 2> epoch{};  // the table's epoch when slot is valid
    std::array<std::uint16_t, 2> slot{};
};

std::uint32_t Hash(std::string_view text) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : text) {
        // The cast keeps bytes above 127 from being sign-extended, which would flip the upper bits
        // of the hash.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

// Open addressing, insert-only, lock-free reads: at most kMaxInternedIds.
class InternTable {
public:
    InternedId* Find(std::string_view name) {
        const std::uint32_t h = Hash(name);
        for (std::size_t i = 0; i < kSize; ++i) {
            // Probing is linear with wrap-around, and the mask is a valid modulo only while kSize
            // is a power of two.
            auto& cell = cells[(h + i) & (kSize - 1)];
            InternedId* id = cell.load(std::memory_order_acquire);
            // Entries are never removed, so an empty cell proves that the name is not in the table
            // yet. The body runs at most once: the exchange either stores the new entry or loads
            // another thread's non-null one into id.
            while (!id) {
                // At the limit only new names are refused; known ones are met before an empty cell
                // and are still found.
                if (count.load(std::memory_order_relaxed) >= Net::kMaxInternedIds)
                    return nullptr;
                auto fresh = std::make_unique<InternedId>();
                fresh->name.assign(name);
                fresh->hash = h;
                // The release half makes name and hash visible to any thread that loads the
                // pointer with acquire. If another thread wins the cell, fresh is freed on leaving
                // the block.
                if (cell.compare_exchange_strong(id, fresh.get(), std::memory_order_acq_rel)) {
                    count.fetch_add(1, std::memory_order_relaxed);
                    return fresh.release();  // kept for the process
                }
                // Another thread filled the cell: id holds its entry now.
            }
            // The hash is a quick filter and the name decides, since two names can share a hash.
            // This also handles another thread having just interned the same name.
            if (id->hash == h && id->name == name)
                return id;
        }
        return nullptr;
    }

private:
    static constexpr std::size_t kSize = 2 * Net::kMaxInternedIds;
    std::array<std::atomic<InternedId*>, kSize> cells{};
    std::atomic<std::size_t> count{0};
};

// A bounded multi-producer, single-consumer ring (sequence per cell).
class MessageRing {
public:
    struct Entry {
        InternedId* id = nullptr;
        std::int32_t byteCount = 0;
        std::uint8_t direction = 0;
    };
    MessageRing() {
        // A sequence equal to a position means the cell is free for that position, so cell i
        // starts at i.
        for (std::size_t i = 0; i < kSize; ++i) cells[i].sequence.store(i, std::memory_order_relaxed);
    }
    bool TryPush(const Entry& entry) {
        std::size_t pos = enqueue.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells[pos & (kSize - 1)];
            const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
            // With 8 cells, cell 3 starts at 3, becomes 4 when filled and 11 when popped, ready
            // for position 11. If position 11 comes while it still holds 4, the difference is -7
            // and the ring is full. A positive difference means another producer has already taken
            // the position.
            const auto diff = static_cast<std::intptr_t>(seq) - static_cast<std::intptr_t>(pos);
            if (diff == 0) {
                // This claims only the position, so relaxed order is enough; the entry itself is
                // published by the sequence store below. On failure pos is reloaded and the loop
                // tries again.
                if (enqueue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    cell.entry = entry;
                    // This must follow the entry write: TryPop reads the cell as soon as it sees
                    // pos + 1.
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;  // full
            } else {
                pos = enqueue.load(std::memory_order_relaxed);
            }
        }
    }
    // The one consumer (the drain, serialised by the frame pipeline).
    bool TryPop(Entry& out) {
        Cell& cell = cells[dequeue & (kSize - 1)];
        // False also when a producer has claimed this cell but not finished writing it. Entries
        // behind it then wait for the next drain, which keeps them in order.
        if (cell.sequence.load(std::memory_order_acquire) != dequeue + 1)
            return false;
        out = cell.entry;
        // Frees the cell for the position one lap ahead, so the entry has to be copied out first.
        cell.sequence.store(dequeue + kSize, std::memory_order_release);
        ++dequeue;
        return true;
    }

private:
    // Must be a power of two, as positions are mapped to cells with a mask.
    static constexpr std::size_t kSize = Net::kQueueSlots;
    struct Cell {
        std::atomic<std::size_t> sequence{0};
        Entry entry;
    };
    std::array<Cell, kSize> cells;
    // Producers and the consumer write to separate cache lines, so they do not slow each other
    // down.
    alignas(64) std::atomic<std::size_t> enqueue{0};  // producers
    alignas(64) std::size_t dequeue = 0;              // the consumer
};

// One direction's per-id statistics of the running sample.
struct Table {
    struct Slot {
        InternedId* id = nullptr;
        Net::NetworkMessage message;
    };
    std::mutex lock;  // guards the fields below and the ids' slots; drain and main thread
    std::array<Slot, Net::kMaxIds> slots;
    std::size_t size = 0;
    std::uint32_t epoch = 1;

    // The caller holds lock. An id whose epoch matches the table's already has a slot in this
    // sample, so the lookup needs no search.
    void Add(InternedId* id, std::int32_t byteCount, std::size_t direction) {
        Net::NetworkMessage* message = nullptr;
        if (id->epoch[direction] == epoch) {
            message = &slots[id->slot[direction]].message;
        } else {
            if (size >= Net::kMaxIds)
                return;  // a new id beyond 250: dropped until the sample ends
            // A dropped id never gets this epoch, so it is tried again after the next Empty.
            id->epoch[direction] = epoch;
            id->slot[direction] = static_cast<std::uint16_t>(size);
            // The slot may still hold counts of an earlier sample, because Empty does not clear
            // it.
            slots[size] = {id, {}};
            message = &slots[size++].message;
        }
        message->Add(byteCount);
    }
    // The caller holds lock. Raising the epoch invalidates the slot of every id at once: an id
    // marked 7 no longer matches when the table moves to 8, and its next Add takes a new slot.
    void Empty() {
        size = 0;
        ++epoch;
    }
};

struct Shared {
    EntryGate gate;
    std::atomic<Net::ByteCountEnum> checkByteCount{Net::ByteCountEnum::ALL};
    alignas(64) std::atomic<std::int32_t> frameInByte{0};
    std::atomic<std::int32_t> allInByte{0};
    alignas(64) std::atomic<std::int32_t> frameOutByte{0};
    std::atomic<std::int32_t> allOutByte{0};
    // Messages with an id in both directions since the last sample end, including those beyond the
    // limit.
    alignas(64) std::atomic<std::int32_t> messageCount{0};
    InternTable ids;
    MessageRing queue;
    std::array<Table, 2> tables;

    // The latest ping values are atomics because SenNetworkData and ChangeFrameData read them
    // without this lock.
    std::mutex pingLock;  // guards the ping sums and windows; main thread and getters
    std::atomic<std::uint16_t> ping{0};
    std::atomic<std::uint16_t> physicsPing{0};
    std::int64_t countAllPing = 0, countAllPhysicsPing = 0;
    std::int32_t setPingIndex = 0, setPhysicsPingIndex = 0;
    Net::NetworkJank pingJank, physicsPingJank;
    std::atomic<std::int32_t> countPingJank{0}, countPingBigJank{0};
    std::atomic<std::int32_t> countPingPhysicsJank{0}, countPingPhysicsBigJank{0};
};

Shared& S() {
    static Shared* shared = new Shared;  // lives with the process (threads may report at exit)
    return *shared;
}

// Each report goes into two sums: the sample's, which ChangeFrameData takes and zeroes, and the
// period's, which OnReStart zeroes.
void AddBytes(Shared& s, Net::SendType type, std::int32_t byteCount) {
    auto& frame = type == Net::SendType::In ? s.frameInByte : s.frameOutByte;
    auto& all = type == Net::SendType::In ? s.allInByte : s.allOutByte;
    frame.fetch_add(byteCount, std::memory_order_relaxed);
    all.fetch_add(byteCount, std::memory_order_relaxed);
}

void CheckMessage(Shared& s, Net::SendType type, std::string_view sign, std::int32_t byteCount) {
    // A message without an id is neither counted nor listed, though Report may already have added
    // its bytes.
    if (sign.empty())
        return;
    // fetch_add returns the old value, so + 1 is this message's own number: the one that reaches
    // the limit passes and the next is dropped. The counter keeps rising beyond that, so OnUpdate
    // can log the real number.
    if (s.messageCount.fetch_add(1, std::memory_order_relaxed) + 1 > Net::maxCheckMessageCount)
        return;
    InternedId* id = s.ids.Find(sign);
    if (!id)
        return;
    // A full ring (drains stalled) drops the entry; its bytes are counted.
    s.queue.TryPush({id, byteCount, static_cast<std::uint8_t>(type)});
}

void Report(Net::SendType type, std::string_view sign, std::int32_t byteCount) {
    auto& s = S();
    Pass pass(s.gate);
    if (!pass.entered)
        return;
    // With Feature selected, the byte totals leave these reports out, but the per-id statistics
    // below are still kept.
    if (s.checkByteCount.load(std::memory_order_relaxed) != Net::ByteCountEnum::Feature)
        AddBytes(s, type, byteCount);
    CheckMessage(s, type, sign, byteCount);
}

void SetPingOf(bool physics, std::uint16_t value) {
    auto& s = S();
    Pass pass(s.gate);
    if (!pass.entered)
        return;
    bool spike = false, big = false;
    {
        std::lock_guard lock(s.pingLock);
        (physics ? s.physicsPing : s.ping).store(value, std::memory_order_relaxed);
        (physics ? s.countAllPhysicsPing : s.countAllPing) += value;
        ++(physics ? s.setPhysicsPingIndex : s.setPingIndex);
        // A ping of 0 is tested as 3000 and so can count as a spike, while the latest value and
        // the average's sum keep the 0.
        spike = (physics ? s.physicsPingJank : s.pingJank).Push(value == 0 ? 3000 : value, big);
    }
    if (spike)
        (physics ? s.countPingPhysicsJank : s.countPingJank).fetch_add(1, std::memory_order_relaxed);
    // A value over twice the mean and over 200 also meets the lower spike limits, so a big spike
    // raises both counters.
    if (big)
        (physics ? s.countPingPhysicsBigJank : s.countPingBigJank)
            .fetch_add(1, std::memory_order_relaxed);
}

std::int32_t AvgOf(bool physics) {
    auto& s = S();
    if (!s.gate.IsOpen())
        return 0;
    std::lock_guard lock(s.pingLock);
    const std::int32_t n = physics ? s.setPhysicsPingIndex : s.setPingIndex;
    // No ping has arrived in this period, and the division below would fail.
    if (n == 0)
        return 0;
    // Zero pings count in full: 60 and 0 average to 30. The fraction is cut off, so 40, 50 and 61
    // give 50.
    return static_cast<std::int32_t>((physics ? s.countAllPhysicsPing : s.countAllPing) / n);
}

constexpr const char* kSerializeLabel = "NetworkMessageSerialize";
constexpr std::string_view kSendTimer = "[Perfanalyzer]Network:SenNetworkData";
constexpr std::string_view kChangeTimer = "[Perfanalyzer]Network:ChangeFrameData";

}  // namespace

void PerfAnalyzerNetwork::NetworkMessage::Add(std::int32_t byteCount) {
    // Only the count stops at its limit; the total and the maximum go on, so total divided by
    // count is no true mean after that.
    if (count < kMaxCount)
        ++count;
    maxByteCount = std::max(maxByteCount, byteCount);
    totalByteCount += byteCount;
}

// Windows.

bool PerfAnalyzerNetwork::NetworkJank::Push(std::uint16_t v, bool& big) {
    bool spike = false;
    big = false;
    // The first three values only fill the window and can never be spikes.
    if (count < 3) {
        ++count;
    } else {
        const float m =
            (static_cast<float>(list[0]) + static_cast<float>(list[1]) + static_cast<float>(list[2])) /
            3.0f;
        // After 50, 60 and 70 the mean is 60: 95 is above 90 but not above 100, so it is no spike;
        // 130 is a spike but not a big one; 250 is both.
        spike = v > 1.5f * m && v > 100;
        big = v > 2.0f * m && v > 200;
    }
    // Stored after the test, so a value is never compared with itself. Spikes enter the window
    // too: after 60, 70 and 250 the mean is about 127, and 180 is no longer a spike.
    list[static_cast<std::size_t>(writeIndex)] = v;
    writeIndex = (writeIndex + 1) % 3;
    return spike;
}

// Sub-features.

void PerfAnalyzerNetwork::AbsPerfAnalyzerNetworkFeature::Init(PerfAnalyzerNetwork* manager,
                                                              const std::string& keyInfo) {
    // Both fields are set before OnInit so that a sub-feature can use them there.
    parent = manager;
    key = keyInfo;
    OnInit();
}

void PerfAnalyzerNetwork::AbsPerfAnalyzerNetworkFeature::Clear() {
    // Runs while parent and key are still set, so the sub-feature can use them for its own
    // cleanup.
    OnClear();
    parent = nullptr;
    key.clear();
}

void PerfAnalyzerNetwork::AbsPerfAnalyzerNetworkFeature::Update(bool isChangeFrame) {
    // The clock is read and the time logged only while the GUI collects; otherwise the update runs
    // without that cost.
    if (!PerfAnalyzerGUI::IsCollecting()) {
        OnUpdate(isChangeFrame);
        return;
    }
    const double t0 = PerfAnalyzer::RealtimeSinceStartup();
    OnUpdate(isChangeFrame);
    PerfAnalyzerGUI::SetLog(
        key, 1, static_cast<float>((PerfAnalyzer::RealtimeSinceStartup() - t0) * 1000.0));
}

std::string PerfAnalyzerNetwork::SimpleTypeName(const char* mangled) {
    // Keeps what follows the last "::", so "A::B::Name" gives "Name"; a name without a namespace
    // is returned whole.
    std::string name = platform::DemangledName(mangled);
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// The feature.

PerfAnalyzerNetwork::PerfAnalyzerNetwork() {
    // Room for 20 ids per direction up front, so small samples need no reallocation.
    frameRecord.inDataList.reserve(20);
    frameRecord.outDataList.reserve(20);
}

PerfAnalyzerNetwork::~PerfAnalyzerNetwork() = default;

bool PerfAnalyzerNetwork::IsInit() {
    return S().gate.IsOpen();
}

void PerfAnalyzerNetwork::OnInit() {
    auto& s = S();
    for (auto& table : s.tables) {
        std::lock_guard lock(table.lock);
        table.Empty();
    }
    OnReStart();
    InitNetworkFeature();
    // Opened last, so no report can arrive while the tables and sums are being reset or the
    // sub-features set up.
    s.gate.Open();
}

void PerfAnalyzerNetwork::OnClear() {
    auto& s = S();
    s.gate.Close();  // no report is under way from here on
    maxMessageCount = 0;
    ClearNetworkFeature();
    MessageRing::Entry dropped;
    // Entries still queued would otherwise be drained into the tables of the next run.
    while (s.queue.TryPop(dropped)) {
    }
    for (auto& table : s.tables) {
        std::lock_guard lock(table.lock);
        table.Empty();
    }
    std::lock_guard lock(s.pingLock);
    // The windows are cleared as well, so pings of this run cannot serve as the mean for the next.
    s.pingJank = {};
    s.physicsPingJank = {};
}

// A new report period: totals, pings, spikes and tables start over; the
// sample's bytes, its message count and the queue go on.
void PerfAnalyzerNetwork::OnReStart() {
    auto& s = S();
    s.allInByte = 0;
    s.allOutByte = 0;
    {
        std::lock_guard lock(s.pingLock);
        s.countAllPing = s.countAllPhysicsPing = 0;
        s.setPingIndex = s.setPhysicsPingIndex = 0;
        s.ping = 0;
        s.physicsPing = 0;
        // The old values may stay in the window: with count at 0 they are not read until three new
        // ones have replaced them.
        s.pingJank.writeIndex = s.pingJank.count = 0;
        s.physicsPingJank.writeIndex = s.physicsPingJank.count = 0;
    }
    s.countPingJank = s.countPingBigJank = 0;
    s.countPingPhysicsJank = s.countPingPhysicsBigJank = 0;
    for (auto& table : s.tables) {
        std::lock_guard lock(table.lock);
        table.Empty();
    }
}

void PerfAnalyzerNetwork::OnUpdate(bool isChangeFrame) {
    // Sub-features run first, so bytes they add during this update still belong to the sample
    // being closed.
    NetworkFeatureUpdate(isChangeFrame);
    if (!isChangeFrame)
        return;
    // Read once, so a GUI switched on midway cannot log a time measured from 0.
    const bool timed = PerfAnalyzerGUI::IsCollecting();
    const double t0 = timed ? PerfAnalyzer::RealtimeSinceStartup() : 0;
    PerfAnalyzerCPU::OnBeginSample(kSendTimer);
    // Must come before ChangeFrameData, which zeroes the sample bytes sent here.
    SenNetworkData();
    PerfAnalyzerCPU::OnEndSample(kSendTimer);
    PerfAnalyzerCPU::OnBeginSample(kChangeTimer);
    ChangeFrameData();
    PerfAnalyzerCPU::OnEndSample(kChangeTimer);
    const std::int32_t count = S().messageCount.exchange(0, std::memory_order_relaxed);
    // Logs only a count above the limit that is also a new highest: counts of 5, 3 and 9 over the
    // limit log the first and the third.
    if (count > maxCheckMessageCount && count > maxMessageCount) {
        PerfAnalyzerAgent::SetLog(platform::Format("[Perfanalyzer] All Message Count:{0}", count));
        maxMessageCount = count;
    }
    if (timed)
        PerfAnalyzerGUI::SetLog(
            kSerializeLabel, 1,
            static_cast<float>((PerfAnalyzer::RealtimeSinceStartup() - t0) * 1000.0));
}

void PerfAnalyzerNetwork::NetworkFeatureUpdate(bool isChangeFrame) {
    for (auto& feature : networkList) feature->Update(isChangeFrame);
}

void PerfAnalyzerNetwork::ClearNetworkFeature() {
    for (auto& feature : networkList) feature->Clear();
    networkList.clear();
}

void PerfAnalyzerNetwork::SenNetworkData() {
    if (!PerfAnalyzerHost::IsOpenUI)
        return;
    auto& s = S();
    // The counters are only read here, not taken. AvgOf locks pingLock itself, so this must not be
    // called with that lock held.
    Message_DebugConsole::NetworkData::Send(
        s.frameInByte.load(std::memory_order_relaxed), s.frameOutByte.load(std::memory_order_relaxed),
        s.allInByte.load(std::memory_order_relaxed), s.allOutByte.load(std::memory_order_relaxed),
        s.ping.load(std::memory_order_relaxed), s.physicsPing.load(std::memory_order_relaxed),
        AvgOf(false), AvgOf(true));
}

void PerfAnalyzerNetwork::ChangeFrameData() {
    auto& s = S();
    auto& record = frameRecord;
    // Taken and zeroed in one step: bytes reported meanwhile count next.
    record.frameInByte = s.frameInByte.exchange(0, std::memory_order_relaxed);
    record.frameOutByte = s.frameOutByte.exchange(0, std::memory_order_relaxed);
    // The ping is not reset, so a sample without a new report repeats the last value.
    record.ping = s.ping.load(std::memory_order_relaxed);
    record.physicsPing = s.physicsPing.load(std::memory_order_relaxed);
    ChangeNetworkData(SendType::In, record.inDataList);
    ChangeNetworkData(SendType::Out, record.outDataList);
    PerfAnalyzerFrame::SetNetworkFrameData(record);  // hands back emptied lists
}

void PerfAnalyzerNetwork::ChangeNetworkData(SendType type,
                                            std::vector<PerfAnalyzerProtoData::NetworkData>& list) {
    list.clear();
    auto& table = S().tables[type == SendType::In ? kIn : kOut];
    {
        // Copying and emptying share one lock; an entry drained in between would be wiped without
        // being recorded.
        std::lock_guard lock(table.lock);
        for (std::size_t i = 0; i < table.size; ++i) {
            const auto& slot = table.slots[i];
            list.push_back({slot.id->name, slot.message.totalByteCount, slot.message.maxByteCount,
                            slot.message.count});
        }
        table.Empty();
    }
    // Sending works on the copied list after the lock is released, so the drain does not wait for
    // it.
    if (!PerfAnalyzerHost::IsOpenUI)
        return;
    for (const auto& data : list)
        Message_DebugConsole::NetworkProtoData::Send(type == SendType::In, data.name, data.count,
                                                     data.maxByteCount, data.totalByteCount);
}

// Static entries.

void PerfAnalyzerNetwork::OnNetworkIn(std::string_view sign, std::int32_t byteCount) {
    Report(SendType::In, sign, byteCount);
}

void PerfAnalyzerNetwork::OnNetworkOut(std::string_view sign, std::int32_t byteCount) {
    Report(SendType::Out, sign, byteCount);
}

void PerfAnalyzerNetwork::OnSetPing(std::uint16_t ping) {
    SetPingOf(false, ping);
}

void PerfAnalyzerNetwork::OnSetPhysicsPing(std::uint16_t ping) {
    SetPingOf(true, ping);
}

// Moves queued entries into the tables; what is still in the ring when a sample ends is counted in
// the next one. It must not overlap OnClear, which pops the same ring as its single consumer.
void PerfAnalyzerNetwork::OnProcessMessagesLoop() {
    auto& s = S();
    if (!s.gate.IsOpen())
        return;
    MessageRing::Entry entry;
    while (s.queue.TryPop(entry)) {
        // The byte is the SendType that CheckMessage stored; zero selects the In table and
        // anything else the Out table.
        const std::size_t direction = entry.direction == 0 ? kIn : kOut;
        auto& table = s.tables[direction];
        // Locked per entry, so the main thread can get at the table during a long drain.
        std::lock_guard lock(table.lock);
        table.Add(entry.id, entry.byteCount, direction);
    }
}

std::uint16_t PerfAnalyzerNetwork::CountJank(std::int32_t count) {
    const float seconds = PerfAnalyzer::GetReportUseTime();
    if (seconds == 0)
        return 0;  // the analyzer is off
    // Scales the count to 600 seconds of report time and rounds down: 3 spikes in 96 seconds give
    // 18.75, reported as 18.
    return Low16(FloorToInt32(static_cast<double>(static_cast<float>(count) / seconds * 600.0f)));
}

std::uint16_t PerfAnalyzerNetwork::CountPingJank() {
    return CountJank(S().countPingJank.load(std::memory_order_relaxed));
}
std::uint16_t PerfAnalyzerNetwork::CountPingBigJank() {
    return CountJank(S().countPingBigJank.load(std::memory_order_relaxed));
}
std::uint16_t PerfAnalyzerNetwork::CountPingPhysicsJank() {
    return CountJank(S().countPingPhysicsJank.load(std::memory_order_relaxed));
}
std::uint16_t PerfAnalyzerNetwork::CountPingPhysicsBigJank() {
    return CountJank(S().countPingPhysicsBigJank.load(std::memory_order_relaxed));
}
std::int32_t PerfAnalyzerNetwork::AllInByte() {
    return S().allInByte.load(std::memory_order_relaxed);
}
std::int32_t PerfAnalyzerNetwork::AllOutByte() {
    return S().allOutByte.load(std::memory_order_relaxed);
}
std::int32_t PerfAnalyzerNetwork::OnGetAvgPing() {
    return AvgOf(false);
}
std::int32_t PerfAnalyzerNetwork::OnGetAvgPhysicsPing() {
    return AvgOf(true);
}

// The extension point's own operations.

void PerfAnalyzerNetwork::AddInByte(std::int32_t byteCount) {
    // Added whatever SetCheckByteCount has selected, unlike the bytes passed to
    // CheckFeatureMessageData.
    AddBytes(S(), SendType::In, byteCount);
}
void PerfAnalyzerNetwork::AddOutByte(std::int32_t byteCount) {
    AddBytes(S(), SendType::Out, byteCount);
}
void PerfAnalyzerNetwork::CheckFeatureMessageData(SendType sendType, std::string_view sign,
                                                  std::int32_t byteCount, bool isAddAll) {
    auto& s = S();
    // The counterpart of the test in Report: ProjectLogic leaves these bytes out, Feature leaves
    // out those of Report, and ALL takes both. A caller that has already added its bytes with
    // AddInByte or AddOutByte passes isAddAll false to avoid counting them twice.
    if (s.checkByteCount.load(std::memory_order_relaxed) != ByteCountEnum::ProjectLogic && isAddAll)
        AddBytes(s, sendType, byteCount);
    CheckMessage(s, sendType, sign, byteCount);
}
void PerfAnalyzerNetwork::SetCheckByteCount(ByteCountEnum value) {
    S().checkByteCount.store(value, std::memory_order_relaxed);
}

// The factory builds a new object on each call, while totals and interned ids stay in the
// process-wide Shared.
void RegisterNetworkFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerNetwork",
                                  [] { return std::make_shared<PerfAnalyzerNetwork>(); });
}

}  // namespace Quorvel::Perf
