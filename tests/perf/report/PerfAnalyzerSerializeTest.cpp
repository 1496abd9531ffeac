// The serializer: every drained sample is encoded once, handed to the live
// session, the sync files and the report store in this order; nothing
// while off; an encoding error leaves no consumer called, the pooled
// buffer back and the store unlocked; growth is tagged after the lock.
#include "perf/report/PerfAnalyzerSerialize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "perf/PerfAnalyzer.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/ByteBufferPool.h"
#include "perf/report/PerfAnalyzerFrameRecord.h"
#include "perf/report/ReportErrors.h"
#include "tests/perf/capture/CaptureFixture.h"

namespace perftest {
namespace {

using namespace Quorvel::Perf;
using Bytes = std::vector<std::uint8_t>;

// Threading off: the drain runs in the main-thread task.
constexpr const char* kMainThreadReply = R"({"feature":"4","device_level":2,"time":1767225600})";

// What the fake consumers saw, in call order (the draining thread, which
// is the main thread here).
struct Seen {
    std::string consumer;
    Bytes bytes;
};
// The fake consumers are free functions without a fixture pointer, so they share this static list.
// It survives from test to test, which is why SetUp clears it.
std::vector<Seen>& Calls() {
    static std::vector<Seen> calls;
    return calls;
}
// The live consumer gets the raw span and the write index separately, so only the first writeIndex
// bytes belong to the record. They are copied here because the buffer comes from a pool and can be
// reused after the call.
void FakeLive(std::span<const std::uint8_t> raw, std::int32_t writeIndex) {
    Calls().push_back({"live", Bytes(raw.begin(), raw.begin() + writeIndex)});
}
void FakeSync(const ByteBuffer& record) {
    const auto raw = record.RawBuffer();
    Calls().push_back({"sync", Bytes(raw.begin(), raw.begin() + record.WriteIndex())});
}

class PerfAnalyzerSerializeTest : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        Calls().clear();
        // The consumers are global to the serializer. The previous pair is kept and put back in
        // TearDown, so later tests do not write into these fakes.
        previous_ = PerfAnalyzerSerialize::SetRecordConsumers({&FakeLive, &FakeSync});
    }
    void TearDown() override {
        PerfAnalyzerSerialize::SetRecordConsumers(previous_);
        CaptureFixture::TearDown();
    }
    void StartThreadingOff() {
        RegisterStandIns();
        RegisterSerializeFeature();
        RegisterFrameFeature();
        ASSERT_TRUE(StartAnalyzer(kMainThreadReply));
    }
    PerfAnalyzerSerialize::RecordConsumers previous_{};
};

TEST_F(PerfAnalyzerSerializeTest, EachSampleGoesLiveThenSyncThenStoreInOrder) {
    StartThreadingOff();
    RunSamples(3);
    P().RunFrame(101);  // the main-thread drain
    // Three samples times two consumers make six calls. Sample i is found at 2i for live and 2i +
    // 1 for sync, which also checks that a sample finishes both before the next one begins.
    ASSERT_EQ(Calls().size(), 6u);
    Bytes expectedStore;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Calls()[2 * i].consumer, "live");
        EXPECT_EQ(Calls()[2 * i + 1].consumer, "sync");
        EXPECT_EQ(Calls()[2 * i].bytes, Calls()[2 * i + 1].bytes);
        // The store must be the records joined end to end, with no separator or header between
        // them.
        expectedStore.insert(expectedStore.end(), Calls()[2 * i].bytes.begin(),
                             Calls()[2 * i].bytes.end());
    }
    Bytes store = PerfAnalyzerSerialize::CopyFrameBytes();
    EXPECT_EQ(store, expectedStore);
    ByteBuffer reader = ByteBuffer::Wrap(store);
    for (std::uint16_t id = 0; id < 3; ++id)
        EXPECT_EQ(PerfAnalyzerFrameRecord::Read(reader).frameId, id);
    // Nothing may be left after the third record, so a reader can walk the store until it runs out
    // of bytes.
    EXPECT_EQ(reader.ReadableLength(), 0);

    PerfAnalyzer::ALLReStart();  // a new report period starts with no records
    EXPECT_TRUE(PerfAnalyzerSerialize::CopyFrameBytes().empty());
}

TEST_F(PerfAnalyzerSerializeTest, NothingWhileNotRunning) {
    PerfAnalyzerProtoData::FrameData frame;
    // The fakes are installed although the analyzer was never started, so a record passed on by
    // mistake would be seen.
    PerfAnalyzerSerialize::FrameDataSerialize(frame);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(PerfAnalyzerSerialize::CopyFrameBytes().empty());
}

TEST_F(PerfAnalyzerSerializeTest, EncodingErrorReachesTheCallerWithBufferBackAndLockFree) {
    StartThreadingOff();
    PerfAnalyzerProtoData::FrameData good;
    PerfAnalyzerSerialize::FrameDataSerialize(good);
    const Bytes before = PerfAnalyzerSerialize::CopyFrameBytes();
    // A record without custom data takes 104 bytes; the 208 at the end is two of them, which shows
    // that the failed record left nothing in between.
    ASSERT_EQ(before.size(), 104u);
    Calls().clear();
    const auto outstanding = ByteBufferPool::CheckCount();

    PerfAnalyzerProtoData::FrameData bad;
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte, so the name
    // cannot be encoded.
    bad.customFrameData = {{"\xC3\x28", 1}};
    EXPECT_THROW(PerfAnalyzerSerialize::FrameDataSerialize(bad), EncodingError);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(ByteBufferPool::CheckCount(), outstanding);
    EXPECT_EQ(PerfAnalyzerSerialize::CopyFrameBytes(), before);  // takes the lock again

    PerfAnalyzerSerialize::FrameDataSerialize(good);  // the next record still goes through
    EXPECT_EQ(PerfAnalyzerSerialize::CopyFrameBytes().size(), 208u);
}

// The direct call above throws to its caller. In the drain the same error costs only the bad
// sample, and ids 1 and 2 still reach the store.
TEST_F(PerfAnalyzerSerializeTest, DrainLeavesOutARecordThatCannotBeEncodedAndGoesOn) {
    StartThreadingOff();
    PerfAnalyzerFrame::SetCustomFrameData({{"\xC3\x28", 1}});  // into sample 0 only
    RunSamples(3);
    P().RunFrame(101);
    std::vector<std::uint16_t> observed;
    Bytes store = PerfAnalyzerSerialize::CopyFrameBytes();
    ByteBuffer reader = ByteBuffer::Wrap(store);
    while (reader.ReadableLength() > 0)
        observed.push_back(PerfAnalyzerFrameRecord::Read(reader).frameId);
    EXPECT_EQ(observed, (std::vector<std::uint16_t>{1, 2}));
}

TEST_F(PerfAnalyzerSerializeTest, StoreGrowthIsTaggedAfterTheRecord) {
    StartThreadingOff();
    PerfAnalyzerProtoData::FrameData big;
    // The names alone make 255 * 1024 = 261,120 bytes a record. Seven records hold 1,827,840 bytes
    // of names, and the eighth takes them to 2,088,960, past the 2,048,576 the loop waits for. The
    // limit of 20 stops the loop if the store stays small.
    for (int i = 0; i < 255; ++i) big.customFrameData.push_back({std::string(1024, 'x'), 1});
    int records = 0;
    while (PerfAnalyzerSerialize::CopyFrameBytes().size() <= 2'048'576u) {
        PerfAnalyzerSerialize::FrameDataSerialize(big);
        ++records;
        ASSERT_LT(records, 20);
    }
    std::vector<std::string> tags;
    for (const auto& tag : Events("Tag"))
        if (tag.find("Buffer") != std::string::npos)
            tags.push_back(tag);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].rfind("Buffer不足 ", 0), 0u) << tags[0];
    // The new capacity is twice the old one: 2 * 2,048,576 = 4,097,152.
    EXPECT_NE(tags[0].find("=>4097152"), std::string::npos) << tags[0];
}

}  // namespace
}  // namespace perftest
