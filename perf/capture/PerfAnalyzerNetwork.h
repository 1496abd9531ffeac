#pragma once
// The game's network traffic and latency: every message it receives or
// sends (id and size) and every ping and physics ping. Byte totals are
// counted at once on the reporting thread; per-id statistics go through a
// bounded queue that the frame pipeline's logic pass drains into one table
// per direction. At each sample end the sample's figures go to the frame
// record and, with the console view open, to the console ("1_9", "1_15").
// Pings are judged against the mean of the last three for spikes.
//
// Threads: NetworkIn/NetworkOut from any thread: an entry gate (an atomic
// count of calls under way, closed and waited for by Clear), atomic
// counters, interned ids (an id's first report allocates once; at most
// kMaxInternedIds) and a multi-producer ring without node allocation. The
// drain on the logic thread (or the main-thread pass); each direction
// table under its own lock. Pings, the sample end and the restart on the
// main thread; the ping sums under a lock the average reads too; the
// getters from the main and the logic thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"

namespace Quorvel::Perf {

class PerfAnalyzerNetwork : public AbsPerfAnalyzerFeature {
public:
    enum class ByteCountEnum : std::int32_t { ALL = 0, Feature = 1, ProjectLogic = 2 };
    enum class SendType : std::int32_t { In = 0, Out = 1 };
    static constexpr std::int32_t maxCheckMessageCount = 10000;  // queued per sample
    static constexpr std::size_t kMaxIds = 250;                  // per direction table
    static constexpr std::uint16_t kMaxCount = 60000;            // per id
    static constexpr std::size_t kQueueSlots = 16384;            // room for a sample's 10000
    static constexpr std::size_t kMaxInternedIds = 4096;

    // One message of the sample, per id and direction.
    struct NetworkMessage {
        std::uint16_t count = 0;
        std::int32_t maxByteCount = 0;
        std::int32_t totalByteCount = 0;
        // One message: count (up to kMaxCount), largest and total bytes.
        void Add(std::int32_t byteCount);
    };
    // The last three values of a ping kind.
    struct NetworkJank {
        std::array<std::uint16_t, 3> list{};
        std::int32_t writeIndex = 0;
        std::int32_t count = 0;
        // Pushes v; true with `big` set when judged a spike (never while
        // fewer than 3 values were held).
        bool Push(std::uint16_t v, bool& big);
    };

    // Network sub-features (the system defines none).
    class INetwork {
    public:
        virtual ~INetwork() = default;
        virtual void Init(PerfAnalyzerNetwork* manager, const std::string& keyInfo) = 0;
        virtual void Clear() = 0;
        virtual void Update(bool isChangeFrame) = 0;
    };
    class AbsPerfAnalyzerNetworkFeature : public INetwork {
    public:
        void Init(PerfAnalyzerNetwork* manager, const std::string& keyInfo) override;
        void Clear() override;
        // Timed, the milliseconds reported under the key to the monitor.
        void Update(bool isChangeFrame) override;

    protected:
        virtual void OnInit() {}
        virtual void OnClear() {}
        virtual void OnUpdate(bool /*isChangeFrame*/) {}
        PerfAnalyzerNetwork* parent = nullptr;
        std::string key;
    };

    PerfAnalyzerNetwork();
    ~PerfAnalyzerNetwork() override;

    // Static entries (nothing while off).
    static void OnNetworkIn(std::string_view sign, std::int32_t byteCount);
    static void OnNetworkOut(std::string_view sign, std::int32_t byteCount);
    static void OnSetPing(std::uint16_t ping);
    static void OnSetPhysicsPing(std::uint16_t ping);
    // Drains the queue (the frame pipeline's logic pass).
    static void OnProcessMessagesLoop();

    // Report getters (main and logic thread).
    static std::uint16_t CountPingJank();
    static std::uint16_t CountPingBigJank();
    static std::uint16_t CountPingPhysicsJank();
    static std::uint16_t CountPingPhysicsBigJank();
    // Spikes per 10 minutes of the report period; 0 while the analyzer is off.
    static std::uint16_t CountJank(std::int32_t count);
    static std::int32_t AllInByte();
    static std::int32_t AllOutByte();
    static std::int32_t OnGetAvgPing();
    static std::int32_t OnGetAvgPhysicsPing();
    static bool IsInit();

    // Present without a caller, as the extension point has them.
    void AddInByte(std::int32_t byteCount);
    void AddOutByte(std::int32_t byteCount);
    void CheckFeatureMessageData(SendType sendType, std::string_view sign, std::int32_t byteCount,
                                 bool isAddAll);
    void SetCheckByteCount(ByteCountEnum value);
    template <class T>
    void AddFeature() {
        auto feature = std::make_unique<T>();
        feature->Init(this, SimpleTypeName(typeid(T).name()));
        networkList.push_back(std::move(feature));
    }

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    void OnUpdate(bool isChangeFrame) override;

private:
    static std::string SimpleTypeName(const char* mangled);
    void InitNetworkFeature() {}  // where sub-features would be added
    void NetworkFeatureUpdate(bool isChangeFrame);
    void ClearNetworkFeature();
    void SenNetworkData();
    void ChangeFrameData();
    void ChangeNetworkData(SendType type, std::vector<PerfAnalyzerProtoData::NetworkData>& list);

    std::vector<std::unique_ptr<INetwork>> networkList;
    PerfAnalyzerProtoData::NetworkFrameData frameRecord;  // main thread; its lists circulate
    std::int32_t maxMessageCount = 0;                     // main thread
};

// The network row's registration (the row's factory).
void RegisterNetworkFeature();

}  // namespace Quorvel::Perf
