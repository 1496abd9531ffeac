/*
 * Checks the store that gathers finished records back to back in one zero-filled array. Records go
 * in through CopyRawBuffer, which moves the write position, counts the record and, when room runs
 * out, lengthens the array by whole steps of 2,048,576 bytes. Each growth leaves a text that waits
 * in the store until TakePendingTags hands it over. Dispose readies the same array for another
 * round, while Clear gives it up.
 */
#include "perf/report/SerializeByteList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "perf/report/ByteBuffer.h"

namespace {

using Quorvel::Perf::ByteBuffer;
using Quorvel::Perf::SerializeByteList;
using Bytes = std::vector<std::uint8_t>;

// The array has its full length before any record arrives, so its size tells the room and
// WiteIndex the data. The base is not 2 MiB, which would be 2,097,152.
TEST(SerializeByteList, StartsAtItsBaseLength) {
    SerializeByteList store;
    EXPECT_EQ(SerializeByteList::BaseBufferLength, 2'048'576);
    EXPECT_EQ(store.Buffer().size(), 2'048'576u);
    EXPECT_EQ(store.MaxBufferLen(), 2'048'576);
    EXPECT_EQ(store.SamplerLen(), 0);
    EXPECT_EQ(store.WiteIndex(), 0);
}

TEST(SerializeByteList, CopiesARecordFromItsArraysStartWhateverItsReadPosition) {
    SerializeByteList store;
    ByteBuffer record = ByteBuffer::Allocate(16);
    record.Write(Bytes{1, 2, 3, 4, 5});
    std::uint8_t read[3];
    // Moves the read position to 3. A copy that started there would store only 4 and 5.
    record.Read(read);
    store.CopyRawBuffer(record);

    ByteBuffer second = ByteBuffer::Allocate(4);
    // Stored low byte first, so it adds 6 and then 7.
    second.Write(std::uint16_t{0x0706});
    store.CopyRawBuffer(second);

    EXPECT_EQ(store.WiteIndex(), 7);
    EXPECT_EQ(store.SamplerLen(), 2);
    // Looks one byte past the 7 written, to show that the buffer's unused room was not copied
    // along.
    EXPECT_EQ(Bytes(store.Buffer().begin(), store.Buffer().begin() + 8),
              (Bytes{1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(record.ReadIndex(), 3);  // the record is left as it was
    EXPECT_TRUE(store.TakePendingTags().empty());
}

TEST(SerializeByteList, GrowsByWholeStepsOnlyWhenARecordDoesNotFit) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> records;  // sizes, appended in order
        std::int32_t expectedLength;
        std::vector<std::string> expectedTags;
    };
    // Growth depends on written length plus record size. In the two-growth case 2,048,577 bytes
    // need a second step, and adding 2,048,576 makes 4,097,153, one byte over, so a third follows.
    // The 5,000,000-byte record takes two steps at once but leaves one text.
    const Case cases[] = {
        {"an exact fit does not grow", {1'000'000, 1'048'576}, 2'048'576, {}},
        {"one byte over grows one step", {2'048'576, 1}, 4'097'152,
         {"Buffer不足 2048576=>4097152"}},
        {"the written length before the record is named", {1, 2'048'576}, 4'097'152,
         {"Buffer不足 1=>4097152"}},
        {"a big record grows in one call", {5'000'000}, 6'145'728, {"Buffer不足 0=>6145728"}},
        {"each growth its own text", {2'048'577, 2'048'576}, 6'145'728,
         {"Buffer不足 0=>4097152", "Buffer不足 2048577=>6145728"}},
        {"an empty record", {0}, 2'048'576, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerializeByteList store;
        std::vector<Bytes> records;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            // Records are filled with 1, 2 and so on, never 0, so lost or swapped bytes differ
            // from both the neighbour and the empty tail.
            records.emplace_back(static_cast<std::size_t>(c.records[i]),
                                 static_cast<std::uint8_t>(i + 1));
            ByteBuffer record = ByteBuffer::Wrap(records.back());
            store.CopyRawBuffer(record);
        }
        EXPECT_EQ(store.MaxBufferLen(), c.expectedLength);
        EXPECT_EQ(static_cast<std::int32_t>(store.Buffer().size()), c.expectedLength);
        EXPECT_EQ(store.SamplerLen(), static_cast<std::int32_t>(c.records.size()));
        EXPECT_EQ(store.TakePendingTags(), c.expectedTags);
        EXPECT_TRUE(store.TakePendingTags().empty());

        // Every record's bytes, back to back, survived the growth.
        std::size_t at = 0;
        for (const Bytes& record : records) {
            EXPECT_TRUE(std::equal(record.begin(), record.end(), store.Buffer().begin() + at));
            at += record.size();
        }
        EXPECT_EQ(store.WiteIndex(), static_cast<std::int32_t>(at));
        EXPECT_TRUE(std::all_of(store.Buffer().begin() + at, store.Buffer().end(),
                                [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(SerializeByteList, DisposeZeroFillsAndKeepsTheLengthClearDropsTheArray) {
    SerializeByteList store;
    Bytes big(3'000'000, 0x77);
    ByteBuffer record = ByteBuffer::Wrap(big);
    store.CopyRawBuffer(record);
    // Takes away the text of the first growth, so the later checks see only new ones.
    store.TakePendingTags();
    store.Dispose();
    EXPECT_EQ(store.Buffer().size(), 4'097'152u);
    EXPECT_EQ(store.MaxBufferLen(), 4'097'152);
    EXPECT_EQ(store.SamplerLen(), 0);
    EXPECT_EQ(store.WiteIndex(), 0);
    EXPECT_TRUE(std::all_of(store.Buffer().begin(), store.Buffer().end(),
                            [](std::uint8_t b) { return b == 0; }));

    // The next period fills the grown array without growing again.
    store.CopyRawBuffer(record);
    // Writing restarts at 0, so 3,000,000 bytes fit into 4,097,152.
    EXPECT_TRUE(store.TakePendingTags().empty());

    store.Clear();
    EXPECT_TRUE(store.Buffer().empty());
    EXPECT_EQ(store.WiteIndex(), 0);
    store.CopyRawBuffer(record);  // after Clear a record makes a new array
    // Starting from no array, one step is too short for 3,000,000 bytes, so two are taken and the
    // text names 0 written bytes.
    EXPECT_EQ(store.MaxBufferLen(), 4'097'152);
    EXPECT_EQ(store.TakePendingTags(), (std::vector<std::string>{"Buffer不足 0=>4097152"}));
}

}  // namespace
