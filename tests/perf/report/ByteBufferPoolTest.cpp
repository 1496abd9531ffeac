// The pool is process-wide: each case expects a fresh process (CTest runs
// every case in its own).
#include "perf/report/ByteBufferPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Log.h"
#include "tests/support/LogCapture.h"

namespace {

using Quorvel::Perf::ByteBuffer;
using Quorvel::Perf::ByteBufferPool;
using Quorvel::Perf::PooledByteBuffer;

class ByteBufferPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // CheckCount goes up by one for an allocated buffer and down by one for a returned one.
        // Together with the pool size it must start at zero, or the exact counts in the tests mean
        // nothing.
        ASSERT_EQ(ByteBufferPool::CheckCount(), 0);
        ASSERT_EQ(ByteBufferPool::PooledCount(), 0u);
        ByteBufferPool::SetLog(&log_);
    }
    // The pool keeps a plain pointer to log_, which dies with the fixture, so it is taken back
    // here before the members are destroyed.
    void TearDown() override { ByteBufferPool::SetLog(nullptr); }

    // Adds each comparison as 0 or 1. The text must match in full, so the Info line that begins
    // with the same words is not counted.
    std::size_t ErrorLines() const {
        std::size_t n = 0;
        for (const auto& line : logs_.Lines()) {
            n += line.level == platform::LogLevel::Error && line.text == "ByteBufferPool error";
        }
        return n;
    }

    // Must be declared before logs_, which is built from it and is destroyed first.
    platform::EngineLog log_;
    testsupport::LogCapture logs_{log_};
};

TEST_F(ByteBufferPoolTest, APoppedBufferKeepsItsGrownArrayWithIndexesZero) {
    const std::uint8_t* array = nullptr;
    {
        auto buffer = ByteBufferPool::Allocate();
        EXPECT_EQ(buffer->RawBuffer().size(), 512u);
        // 2000 bytes do not fit in 512 and are more than twice that, so the array grows to exactly
        // 2000.
        buffer->Write(std::vector<std::uint8_t>(2000, 1));
        buffer->ReadByte();
        // Taken after the write, because growing replaced the first array. The same address
        // further down proves that the grown array came back from the pool.
        array = buffer->RawBuffer().data();
        EXPECT_EQ(ByteBufferPool::CheckCount(), 1);
    }
    EXPECT_EQ(ByteBufferPool::CheckCount(), 0);
    EXPECT_EQ(ByteBufferPool::PooledCount(), 1u);

    auto again = ByteBufferPool::Allocate();
    EXPECT_EQ(again->RawBuffer().data(), array);
    EXPECT_EQ(again->RawBuffer().size(), 2000u);
    EXPECT_EQ(again->ReadIndex(), 0);
    EXPECT_EQ(again->WriteIndex(), 0);
    EXPECT_EQ(ByteBufferPool::PooledCount(), 0u);
}

TEST_F(ByteBufferPoolTest, DisposingTwiceReturnsTheBufferOnce) {
    auto buffer = ByteBufferPool::Allocate();
    buffer->Write(std::int32_t{5});
    const std::uint8_t* pooledArray = buffer->RawBuffer().data();
    buffer.Dispose();
    buffer.Dispose();
    // This one goes through the handle to the buffer itself, where the two calls before it were on
    // the handle. None of the repeats may lower the count below zero or pool a second buffer.
    buffer->Dispose();
    EXPECT_EQ(ByteBufferPool::CheckCount(), 0);
    EXPECT_EQ(ByteBufferPool::PooledCount(), 1u);

    // The handle let go of the pooled array: using it again touches a new
    // one, never the buffer that another user takes from the pool.
    EXPECT_FALSE(buffer->HasArray());
    buffer->Write(std::int32_t{6});
    // The pool still holds the old array, so a new allocation cannot happen to get the same
    // address.
    EXPECT_NE(buffer->RawBuffer().data(), pooledArray);
    auto other = ByteBufferPool::Allocate();
    EXPECT_EQ(other->RawBuffer().data(), pooledArray);
    other->Write(std::uint8_t{1});
    buffer.Dispose();  // a buffer without the pool's callback: nothing returned
    EXPECT_EQ(other->WriteIndex(), 1);
    EXPECT_EQ(ByteBufferPool::CheckCount(), 1);
    EXPECT_EQ(ByteBufferPool::PooledCount(), 0u);
}

TEST_F(ByteBufferPoolTest, MovingAHandleReturnsTheBufferOnce) {
    auto first = ByteBufferPool::Allocate();
    PooledByteBuffer second = std::move(first);
    // Uses the moved-from handle on purpose: it no longer holds the buffer, so the count must stay
    // at 1.
    first.Dispose();
    EXPECT_EQ(ByteBufferPool::CheckCount(), 1);
    PooledByteBuffer third = ByteBufferPool::Allocate();
    // Two buffers are out before this line. The assignment returns the one third held, which gives
    // count 1 and one pooled buffer, and third now owns the buffer that began in first.
    third = std::move(second);  // the buffer third held goes back first
    EXPECT_EQ(ByteBufferPool::CheckCount(), 1);
    EXPECT_EQ(ByteBufferPool::PooledCount(), 1u);
    third.Dispose();
    EXPECT_EQ(ByteBufferPool::CheckCount(), 0);
    EXPECT_EQ(ByteBufferPool::PooledCount(), 2u);
}

TEST_F(ByteBufferPoolTest, ImbalanceLogsEmptiesThePoolAndRestartsTheCount) {
    {
        auto a = ByteBufferPool::Allocate();
        auto b = ByteBufferPool::Allocate();
    }
    ASSERT_EQ(ByteBufferPool::PooledCount(), 2u);

    std::vector<PooledByteBuffer> held;
    for (int i = 0; i < 100; ++i) {
        held.push_back(ByteBufferPool::Allocate());
    }
    // A count of exactly 100 is still accepted; the check fires above it.
    EXPECT_EQ(ByteBufferPool::CheckCount(), 100);
    EXPECT_TRUE(logs_.Lines().empty());

    held.push_back(ByteBufferPool::Allocate());  // the 101st
    const auto lines = logs_.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, platform::LogLevel::Error);
    EXPECT_EQ(lines[0].text, "ByteBufferPool error");
    EXPECT_EQ(lines[1].level, platform::LogLevel::Info);
    const std::string prefix = "ByteBufferPool error: ";
    // With start position 0, rfind can match only at the beginning, so this is a starts-with test.
    // In the symbol searched for next, the 8 is the length of "Allocate", as Itanium name mangling
    // writes it.
    ASSERT_EQ(lines[1].text.rfind(prefix, 0), 0u);
    // The call stack names the pool's Allocate (its mangled symbol).
    EXPECT_NE(lines[1].text.find("ByteBufferPool8Allocate", prefix.size()), std::string::npos)
        << lines[1].text;
    // The count restarts at zero although 101 handles are still held, so every return from here on
    // pushes it below zero.
    EXPECT_EQ(ByteBufferPool::CheckCount(), 0);
    EXPECT_EQ(ByteBufferPool::PooledCount(), 0u);

    // Buffers returned while the count is negative are dropped; below -10
    // the check fires again and the count restarts, so the buffer that made
    // it fire is pooled.
    held.pop_back();
    EXPECT_EQ(ByteBufferPool::CheckCount(), -1);
    EXPECT_EQ(ByteBufferPool::PooledCount(), 0u);
    // Nine more returns take the count from -1 to -10, the last value that is accepted.
    for (int i = 0; i < 9; ++i) {
        held.pop_back();
    }
    EXPECT_EQ(ByteBufferPool::CheckCount(), -10);
    EXPECT_EQ(ByteBufferPool::PooledCount(), 0u);
    EXPECT_EQ(ErrorLines(), 1u);
    // The eleventh return would make -11, so the check fires for the second time.
    held.pop_back();
    EXPECT_EQ(ErrorLines(), 2u);
    EXPECT_EQ(ByteBufferPool::CheckCount(), 0);
    EXPECT_EQ(ByteBufferPool::PooledCount(), 1u);
    // The twelfth return starts a new negative run and is dropped again. The 89 handles left in
    // held go back when the test body ends, before TearDown removes the log.
    held.pop_back();
    EXPECT_EQ(ByteBufferPool::CheckCount(), -1);
    EXPECT_EQ(ByteBufferPool::PooledCount(), 1u);
}

TEST_F(ByteBufferPoolTest, WrappedBuffersNeverEnterThePool) {
    { auto spare = ByteBufferPool::Allocate(); }
    ASSERT_EQ(ByteBufferPool::PooledCount(), 1u);

    std::vector<std::uint8_t> data = {1, 2, 3};
    {
        auto view = ByteBufferPool::Wrap(data);  // re-points the pooled buffer
        EXPECT_EQ(ByteBufferPool::PooledCount(), 0u);
        EXPECT_TRUE(view->IsWrap());
        EXPECT_EQ(view->RawBuffer().data(), data.data());
        // Wrapping puts the write index at the end of the data, so all three bytes can be read
        // without any write.
        EXPECT_EQ(view->ReadableLength(), 3);
        EXPECT_EQ(view->ReadByte(), 1);
        EXPECT_EQ(ByteBufferPool::CheckCount(), 1);
    }
    {
        auto fresh = ByteBufferPool::Wrap(data);  // empty pool: a new view
        // Four bytes after the three wrapped ones need 7, so the write moves to a new array and
        // data stays as it was. Owning an array by now does not let the buffer into the pool.
        fresh->Write(std::int32_t{9});            // grows into an array of its own
    }
    EXPECT_EQ(ByteBufferPool::CheckCount(), 0);
    EXPECT_EQ(ByteBufferPool::PooledCount(), 0u);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(ByteBufferPoolTest, DisposeEmptiesThePool) {
    {
        auto a = ByteBufferPool::Allocate();
        auto b = ByteBufferPool::Allocate();
    }
    ASSERT_EQ(ByteBufferPool::PooledCount(), 2u);
    ByteBufferPool::Dispose();
    EXPECT_EQ(ByteBufferPool::PooledCount(), 0u);
    EXPECT_EQ(ByteBufferPool::CheckCount(), 0);
}

// Runs without the fixture, so it sets the log itself and must take it back before the local log
// is destroyed.
TEST(ByteBufferPoolThreads, TwoThreadsAllocatingAndDisposingEndBalanced) {
    platform::EngineLog log;
    testsupport::LogCapture logs(log);
    ByteBufferPool::SetLog(&log);
    auto work = [](std::uint8_t tag) {
        for (int i = 0; i < 100000; ++i) {
            auto buffer = ByteBufferPool::Allocate();
            buffer->Write(tag);
            buffer->Write(std::int32_t{i});
            // Reads in the order of the writes. If both threads held the same buffer, the tag or
            // the number of the other one could show up here.
            if (buffer->ReadByte() != tag || buffer->ReadInt() != i) {
                ADD_FAILURE() << "a buffer shared between threads";
                return;
            }
        }
    };
    std::thread first(work, std::uint8_t{1});
    std::thread second(work, std::uint8_t{2});
    first.join();
    second.join();
    ByteBufferPool::SetLog(nullptr);
    EXPECT_EQ(ByteBufferPool::CheckCount(), 0);
    // At most two buffers are out at a time, so no more than two ever exist. One is enough if the
    // threads happen not to overlap.
    EXPECT_GE(ByteBufferPool::PooledCount(), 1u);
    EXPECT_LE(ByteBufferPool::PooledCount(), 2u);
    EXPECT_TRUE(logs.Lines().empty());
}

}  // namespace
