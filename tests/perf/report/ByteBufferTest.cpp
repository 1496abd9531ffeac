/*
 * Checks the byte format and the index rules of ByteBuffer, a growing buffer with separate read
 * and write indexes. Values are written at the write index in little-endian order and read back
 * from the read index, and texts carry a two-byte count in front. Tables of cases drive the
 * encoding, error and growth tests, with small lambdas making the calls. The remaining tests
 * follow the array itself: when it is replaced, when it is still the caller's, and what Reset and
 * Dispose leave behind.
 */
#include "perf/report/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Quorvel::Perf::ByteBuffer;
using Quorvel::Perf::DecodingError;
using Quorvel::Perf::EncodingError;
using Quorvel::Perf::EndOfStreamError;
using Quorvel::Perf::IndexOutOfRangeError;
using platform::ui::Quaternion;
using platform::ui::Vector2;
using platform::ui::Vector3;
using platform::ui::Vector4;
using Bytes = std::vector<std::uint8_t>;

// Copies from the start of the array up to the write index, including bytes already read.
// RawBuffer alone would also show the unused capacity behind it.
Bytes Written(const ByteBuffer& buffer) {
    const auto raw = buffer.RawBuffer();
    return {raw.begin(), raw.begin() + buffer.WriteIndex()};
}

// Puts a text behind its count bytes, to build the expected form of long strings.
Bytes Concat(Bytes head, const std::string& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// 342 characters of three UTF-8 bytes each: 1026 bytes.
std::string ThreeByteText(int characters) {
    // The size is three times the character count, so 341 gives 1023 bytes and 342 gives 1026, the
    // nearest sizes on either side of the 1024-byte limit.
    std::string text;
    for (int i = 0; i < characters; ++i) {
        text += "\xE4\xB8\xAD";  // U+4E2D
    }
    return text;
}

// One value in both directions: write fills an empty buffer, expected is its exact content, and
// readBack must consume all of it.
struct GoldenCase {
    const char* name;
    std::function<void(ByteBuffer&)> write;
    Bytes expected;
    std::function<void(ByteBuffer&)> readBack;  // EXPECTs the value read
};

TEST(ByteBufferEncoding, GoldenBytesAndReadBack) {
    // The long texts are declared before the table because its lambdas capture them by reference.
    const std::string text1024(1024, 'q');
    const std::string text1026 = ThreeByteText(342);
    const std::string text1023 = ThreeByteText(341);  // 1023 bytes: written whole
    // Counts are in bytes, low byte first: 1024 is 0x0400 and gives 00 04, 1023 is 0x03FF and
    // gives FF 03. A text over the limit is not cut but written as an empty one, with count zero.
    // Negative integers are two's complement: -123456789 is 0xF8A432EB and gives EB 32 A4 F8.
    const GoldenCase cases[] = {
        {"string abc", [](ByteBuffer& b) { b.Write("abc"); }, {0x03, 0x00, 0x61, 0x62, 0x63},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadString(), "abc"); }},
        {"empty string", [](ByteBuffer& b) { b.Write(std::string_view()); }, {0x00, 0x00},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadString(), ""); }},
        {"missing string", [](ByteBuffer& b) { b.Write(static_cast<const char*>(nullptr)); },
         {0x00, 0x00}, [](ByteBuffer& b) { EXPECT_EQ(b.ReadString(), ""); }},
        {"1024-byte string", [&](ByteBuffer& b) { b.Write(text1024); },
         Concat({0x00, 0x04}, text1024),
         [&](ByteBuffer& b) { EXPECT_EQ(b.ReadString(), text1024); }},
        {"1023 bytes of three-byte characters", [&](ByteBuffer& b) { b.Write(text1023); },
         Concat({0xFF, 0x03}, text1023),
         [&](ByteBuffer& b) { EXPECT_EQ(b.ReadString(), text1023); }},
        {"1026-byte string is dropped", [&](ByteBuffer& b) { b.Write(text1026); }, {0x00, 0x00},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadString(), ""); }},
        {"byte", [](ByteBuffer& b) { b.Write(std::uint8_t{0xAB}); }, {0xAB},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadByte(), 0xAB); }},
        {"true", [](ByteBuffer& b) { b.Write(true); }, {0x01},
         [](ByteBuffer& b) { EXPECT_TRUE(b.ReadBoolean()); }},
        {"false", [](ByteBuffer& b) { b.Write(false); }, {0x00},
         [](ByteBuffer& b) { EXPECT_FALSE(b.ReadBoolean()); }},
        {"i16 -2", [](ByteBuffer& b) { b.Write(std::int16_t{-2}); }, {0xFE, 0xFF},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadShort(), -2); }},
        {"u16 65535", [](ByteBuffer& b) { b.Write(std::uint16_t{65535}); }, {0xFF, 0xFF},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadUShort(), 65535); }},
        {"same two bytes read signed", [](ByteBuffer& b) { b.Write(std::uint16_t{65535}); },
         {0xFF, 0xFF}, [](ByteBuffer& b) { EXPECT_EQ(b.ReadShort(), -1); }},
        {"i32 1", [](ByteBuffer& b) { b.Write(std::int32_t{1}); }, {0x01, 0x00, 0x00, 0x00},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadInt(), 1); }},
        {"i32 -123456789", [](ByteBuffer& b) { b.Write(std::int32_t{-123456789}); },
         {0xEB, 0x32, 0xA4, 0xF8}, [](ByteBuffer& b) { EXPECT_EQ(b.ReadInt(), -123456789); }},
        {"u32", [](ByteBuffer& b) { b.Write(std::uint32_t{0xF1020304}); },
         {0x04, 0x03, 0x02, 0xF1}, [](ByteBuffer& b) { EXPECT_EQ(b.ReadUInt(), 0xF1020304u); }},
        {"i64 -1", [](ByteBuffer& b) { b.Write(std::int64_t{-1}); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadLong(), -1); }},
        {"u64", [](ByteBuffer& b) { b.Write(std::uint64_t{0x8000000000000102}); },
         {0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadULong(), 0x8000000000000102u); }},
        {"f32 1.0", [](ByteBuffer& b) { b.Write(1.0f); }, {0x00, 0x00, 0x80, 0x3F},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadFloat(), 1.0f); }},
        {"f32 -2.5", [](ByteBuffer& b) { b.Write(-2.5f); }, {0x00, 0x00, 0x20, 0xC0},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadFloat(), -2.5f); }},
        {"f64 1.0", [](ByteBuffer& b) { b.Write(1.0); },
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadDouble(), 1.0); }},
        {"f64 -0.1", [](ByteBuffer& b) { b.Write(-0.1); },
         {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0xBF},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadDouble(), -0.1); }},
        {"2-vector", [](ByteBuffer& b) { b.Write(Vector2{1.0f, -2.0f}); },
         {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadVector2(), (Vector2{1.0f, -2.0f})); }},
        {"3-vector", [](ByteBuffer& b) { b.Write(Vector3{1.0f, -2.0f, 0.5f}); },
         {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadVector3(), (Vector3{1.0f, -2.0f, 0.5f})); }},
        {"4-vector", [](ByteBuffer& b) { b.Write(Vector4{0.5f, 1.0f, -2.0f, 2.0f}); },
         {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00,
          0x00, 0x40},
         [](ByteBuffer& b) { EXPECT_EQ(b.ReadVector4(), (Vector4{0.5f, 1.0f, -2.0f, 2.0f})); }},
        {"quaternion x y z w", [](ByteBuffer& b) { b.Write(Quaternion{0.5f, 1.0f, -2.0f, 2.0f}); },
         {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00,
          0x00, 0x40},
         [](ByteBuffer& b) {
             // The extra parentheses are needed because the preprocessor would split the braced
             // list at its commas into several macro arguments.
             EXPECT_EQ(b.ReadQuaternion(), (Quaternion{0.5f, 1.0f, -2.0f, 2.0f}));
         }},
        {"byte range as it is",
         [](ByteBuffer& b) {
             // The range is gone when this lambda returns, and readBack runs later, so the buffer
             // must have copied the bytes. The subspan leaves out the 9 and the 5 at the ends.
             const Bytes range = {9, 8, 7, 6, 5};
             b.Write(std::span<const std::uint8_t>(range).subspan(1, 3));
         },
         {8, 7, 6},
         [](ByteBuffer& b) {
             std::uint8_t out[3] = {};
             EXPECT_EQ(b.Read(out), 3);
             EXPECT_EQ(Bytes(out, out + 3), (Bytes{8, 7, 6}));
         }},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Eight bytes hold the plain numbers without growing, while the 3-vector with 12 bytes and
        // the long strings have to grow on the way.
        ByteBuffer buffer = ByteBuffer::Allocate(8);
        c.write(buffer);
        EXPECT_EQ(Written(buffer), c.expected);
        c.readBack(buffer);
        // Nothing may be left over: a reader that took fewer bytes than the writer produced would
        // pass its own check but fail here.
        EXPECT_EQ(buffer.ReadableLength(), 0);
    }
}

// Wraps raw bytes because Write(bool) produces only 0 and 1, and the reader must also take 2 and
// 255 as true.
TEST(ByteBufferEncoding, AnyNonZeroByteReadsTrue) {
    Bytes data = {0x00, 0x01, 0x02, 0xFF};
    ByteBuffer buffer = ByteBuffer::Wrap(data);
    EXPECT_FALSE(buffer.ReadBoolean());
    EXPECT_TRUE(buffer.ReadBoolean());
    EXPECT_TRUE(buffer.ReadBoolean());
    EXPECT_TRUE(buffer.ReadBoolean());
}

// Casting a pointer gives null for another type instead of throwing. The first match wins, so a
// type derived from another one in this list has to be tested before its base. "other" is not
// expected by any case and so fails the comparison.
std::string ErrorKind(const std::exception& e) {
    if (dynamic_cast<const EndOfStreamError*>(&e)) {
        return "end of stream";
    }
    if (dynamic_cast<const IndexOutOfRangeError*>(&e)) {
        return "index out of range";
    }
    if (dynamic_cast<const DecodingError*>(&e)) {
        return "decoding";
    }
    if (dynamic_cast<const EncodingError*>(&e)) {
        return "encoding";
    }
    return "other";
}

struct ReadErrorCase {
    const char* name;
    Bytes data;
    std::function<void(ByteBuffer&)> read;
    std::string kind;
    std::string message;  // empty: not checked
    // Zero where the length check fails before anything is taken. Two where the string count was
    // already consumed and the error concerns the text behind it.
    std::int32_t readIndexAfter;
};

TEST(ByteBufferReading, ErrorsNameTheirCountsAndConsumeOnlyWhatTheySay) {
    // The string limit is checked before the readable length: 01 04 is 1025 with no byte behind
    // it, yet the error is "too long" and not "end of stream". In the UTF-8 cases, C3 must be
    // followed by a continuation byte, which 28 is not, and ED A0 80 would encode the surrogate
    // U+D800.
    const ReadErrorCase cases[] = {
        {"i32 with 3 readable bytes", {1, 2, 3}, [](ByteBuffer& b) { b.ReadInt(); },
         "end of stream", "raw buffer out of range current readable length=3,ready length=4", 0},
        {"i64 with 7", {1, 2, 3, 4, 5, 6, 7}, [](ByteBuffer& b) { b.ReadDouble(); },
         "end of stream", "raw buffer out of range current readable length=7,ready length=8", 0},
        {"3-vector with 11: nothing of it consumed", Bytes(11, 0),
         [](ByteBuffer& b) { b.ReadVector3(); }, "end of stream",
         "raw buffer out of range current readable length=11,ready length=12", 0},
        {"byte from nothing", {}, [](ByteBuffer& b) { b.ReadByte(); }, "end of stream",
         "raw buffer out of range current readable length=0,ready length=1", 0},
        {"string count FF FF", {0xFF, 0xFF, 0x61}, [](ByteBuffer& b) { b.ReadString(); },
         "index out of range", "ByteBuffer.ReadString() too long: 65535. Limit: 1024", 2},
        {"string count 1025", {0x01, 0x04}, [](ByteBuffer& b) { b.ReadString(); },
         "index out of range", "ByteBuffer.ReadString() too long: 1025. Limit: 1024", 2},
        {"string count beyond the readable bytes", {0x05, 0x00, 0x61, 0x62},
         [](ByteBuffer& b) { b.ReadString(); }, "end of stream",
         "raw buffer out of range current readable length=2,ready length=5", 2},
        {"string count cut in half", {0x05}, [](ByteBuffer& b) { b.ReadString(); },
         "end of stream", "raw buffer out of range current readable length=1,ready length=2", 0},
        {"string bytes not UTF-8", {0x02, 0x00, 0xC3, 0x28}, [](ByteBuffer& b) { b.ReadString(); },
         "decoding", "", 2},
        {"string bytes an encoded surrogate", {0x03, 0x00, 0xED, 0xA0, 0x80},
         [](ByteBuffer& b) { b.ReadString(); }, "decoding", "", 2},
    };
    for (const ReadErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Wrap needs an array it may write to, and the table is const. The copy is declared before
        // the buffer so that it outlives the view.
        Bytes data = c.data;
        ByteBuffer buffer = ByteBuffer::Wrap(data);
        try {
            c.read(buffer);
            // Reached only if the read did not throw, since a case that succeeds must not pass
            // silently.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(ErrorKind(e), c.kind);
            if (!c.message.empty()) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
        // Checked after the catch, because the index that is left behind after an error is part of
        // the contract.
        EXPECT_EQ(buffer.ReadIndex(), c.readIndexAfter);
    }
}

TEST(ByteBufferWriting, TextThatIsNotUtf8IsAnEncodingErrorAndWritesNothing) {
    // The last text has 2001 bytes. If it were valid it would be written as an empty string, so
    // the error shows that the UTF-8 check comes before the length limit.
    const std::string cases[] = {
        "\xC3\x28",
        "ok\xED\xA0\x80",              // an encoded lone surrogate
        "\xFF",
        std::string(2000, 'a') + "\x80",  // long texts are checked too
    };
    for (const std::string& text : cases) {
        ByteBuffer buffer = ByteBuffer::Allocate(4);
        // A byte in front shows that the failed write leaves earlier content alone and does not
        // leave a count behind.
        buffer.Write(std::uint8_t{7});
        EXPECT_THROW(buffer.Write(text), EncodingError);
        EXPECT_EQ(Written(buffer), (Bytes{7}));
    }
}

TEST(ByteBufferReading, ReadCopiesWhatIsReadableAndNeverFails) {
    Bytes data = {1, 2, 3};
    ByteBuffer buffer = ByteBuffer::Wrap(data);
    std::uint8_t out[8];
    // The fill value marks bytes that Read did not touch: three are copied, and the fourth must
    // still be 0xEE.
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(buffer.Read(out), 3);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 3, 0xEE}));
    EXPECT_EQ(buffer.ReadIndex(), 3);
    // With nothing left to read the result is 0 and the index stays at the end, where the typed
    // readers would throw.
    EXPECT_EQ(buffer.Read(out), 0);
    EXPECT_EQ(buffer.ReadIndex(), 3);
}

TEST(ByteBufferGrowth, NewCapacityIsTheLargerOfNeedAndTwice) {
    struct Case {
        const char* name;
        std::int32_t capacity;
        std::int32_t prefill;
        std::int32_t write;
        std::int32_t expectedCapacity;
    };
    // Growth takes the larger of the needed size and twice the old one. For 512 full bytes plus
    // one, 513 is less than 1024, so 1024 wins; 2000 is more than 1024, so the need wins. From an
    // empty array twice the size is still 0, so only the need can give a usable capacity.
    const Case cases[] = {
        {"one byte into a full 512-byte buffer", 512, 512, 1, 1024},
        {"2000 bytes into an empty 512-byte buffer", 512, 0, 2000, 2000},
        {"an exact fit does not grow", 512, 500, 12, 512},
        {"from an empty array", 0, 0, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuffer buffer = ByteBuffer::Allocate(c.capacity);
        Bytes head(static_cast<std::size_t>(c.prefill));
        for (std::size_t i = 0; i < head.size(); ++i) {
            // The pattern differs from byte to byte and repeats only after 256, so content that
            // was shifted or lost while growing would be noticed.
            head[i] = static_cast<std::uint8_t>(i * 7);
        }
        // No prefill is larger than its capacity, so this write fits and only the next one can
        // cause growth.
        buffer.Write(head);
        buffer.Write(Bytes(static_cast<std::size_t>(c.write), 0x5A));
        EXPECT_EQ(static_cast<std::int32_t>(buffer.RawBuffer().size()), c.expectedCapacity);
        EXPECT_EQ(buffer.WriteIndex(), c.prefill + c.write);
        EXPECT_EQ(buffer.WritableLength(), c.expectedCapacity - c.prefill - c.write);
        Bytes expected = head;
        expected.insert(expected.end(), static_cast<std::size_t>(c.write), 0x5A);
        EXPECT_EQ(Written(buffer), expected);  // content kept across the growth
    }
}

TEST(ByteBufferGrowth, AVectorMakesRoomOnceForItsWholeSize) {
    // Room per float would grow 4 -> 8 -> 16; once for 12 bytes: 1 + 12.
    ByteBuffer buffer = ByteBuffer::Allocate(4);
    buffer.Write(std::uint8_t{1});
    buffer.Write(Vector3{1, 2, 3});
    EXPECT_EQ(buffer.RawBuffer().size(), 13u);
    // Keeps the 13-byte array. The next writes need 1 + 16 = 17 bytes, which is less than twice
    // 13, so the capacity becomes 26.
    buffer.Reset();
    buffer.Write(std::uint8_t{1});
    buffer.Write(Quaternion{1, 2, 3, 4});
    EXPECT_EQ(buffer.RawBuffer().size(), 26u);
}

TEST(ByteBufferCopying, AppendingABufferTakesItsReadableBytesAndLeavesIt) {
    ByteBuffer source = ByteBuffer::Allocate(32);
    for (std::uint8_t i = 0; i < 14; ++i) {
        // The loop variable is a uint8_t, so this picks the one-byte overload and writes the
        // values 0 to 13.
        source.Write(i);
    }
    std::uint8_t skipped[4];
    // Takes the first four bytes, so the readable part starts at value 4 and differs from the
    // whole content.
    source.Read(skipped);
    ASSERT_EQ(source.ReadableLength(), 10);

    ByteBuffer target = ByteBuffer::Allocate(4);
    target.Write(std::uint8_t{0xAA});
    // Ten readable bytes behind the one already there make 11. The four bytes 0 to 3 that were
    // read before are not copied.
    target.Write(source);
    EXPECT_EQ(target.WriteIndex(), 11);
    EXPECT_EQ(Written(target), (Bytes{0xAA, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(source.ReadIndex(), 4);
    EXPECT_EQ(source.WriteIndex(), 14);
}

TEST(ByteBufferCopying, AppendingItselfWhileGrowingCopiesTheOldBytes) {
    ByteBuffer buffer = ByteBuffer::Allocate(4);
    buffer.Write(std::int32_t{0x04030201});
    // The array is full, so this append has to grow while its source lies in the array being
    // replaced. The old bytes must stay alive until they are copied, or the second half would be
    // garbage.
    buffer.Write(buffer);
    EXPECT_EQ(Written(buffer), (Bytes{1, 2, 3, 4, 1, 2, 3, 4}));
    // The same hazard with a plain span: eight bytes are in use, ten are needed, and the span
    // still points into the old array.
    buffer.Write(buffer.RawBuffer().subspan(1, 2));
    EXPECT_EQ(Written(buffer), (Bytes{1, 2, 3, 4, 1, 2, 3, 4, 2, 3}));
}

TEST(ByteBufferWrap, IsAViewAndNeverWritesPastTheCallersArray) {
    Bytes storage = {1, 2, 3, 4, 0xEE, 0xEE};  // the view covers the first four
    // The two 0xEE bytes behind the view belong to the caller and would show any write past its
    // end.
    const std::span<std::uint8_t> array(storage.data(), 4);
    ByteBuffer buffer = ByteBuffer::Wrap(array);
    EXPECT_TRUE(buffer.IsWrap());
    EXPECT_EQ(buffer.RawBuffer().data(), storage.data());
    EXPECT_EQ(buffer.ReadableLength(), 4);
    EXPECT_EQ(buffer.WritableLength(), 0);
    EXPECT_EQ(buffer.ReadUShort(), 0x0201);

    // The view is full, so two more bytes force a new array with a copy of the four old ones. From
    // here on the buffer no longer writes to storage.
    buffer.Write(std::uint16_t{0x0605});
    EXPECT_EQ(storage, (Bytes{1, 2, 3, 4, 0xEE, 0xEE}));
    EXPECT_NE(buffer.RawBuffer().data(), storage.data());
    EXPECT_EQ(Written(buffer), (Bytes{1, 2, 3, 4, 5, 6}));
    // The read index was 2 before the growth and is kept, so the next two bytes are 3 and 4.
    EXPECT_EQ(buffer.ReadUShort(), 0x0403);

    // Re-pointed again, writes within the length land in the caller's array.
    buffer.SetRawBuffer(array);
    // Sets the write index to zero so that the next byte overwrites the first element instead of
    // being appended.
    buffer.Reset();
    buffer.Write(std::uint8_t{9});
    EXPECT_EQ(storage, (Bytes{9, 2, 3, 4, 0xEE, 0xEE}));
}

TEST(ByteBufferDispose, RunsTheCallbackOnceAndResetsTheIndexes) {
    ByteBuffer buffer = ByteBuffer::Allocate(16);
    int calls = 0;
    // The callback captures locals by reference, which works because both outlive the last Dispose
    // call.
    buffer.SetOnDispose([&](ByteBuffer& disposed) {
        ++calls;
        EXPECT_EQ(&disposed, &buffer);
        EXPECT_EQ(disposed.WriteIndex(), 0);  // indexes are reset before the call
    });
    buffer.Write(std::int32_t{7});
    buffer.ReadByte();
    buffer.Dispose();
    buffer.Write(std::int32_t{8});
    // The callback is used up by the first Dispose, so this one only resets the indexes again. The
    // 16-byte array stays, since this callback does not take it away.
    buffer.Dispose();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(buffer.ReadIndex(), 0);
    EXPECT_EQ(buffer.WriteIndex(), 0);
    EXPECT_EQ(buffer.RawBuffer().size(), 16u);
}

TEST(ByteBufferDispose, ResetKeepsContentAndCapacity) {
    ByteBuffer buffer = ByteBuffer::Allocate(2);
    // Four bytes into a capacity of two: the need and twice the size are both 4, which is the size
    // checked below.
    buffer.Write(std::int32_t{0x44332211});
    buffer.ReadByte();
    buffer.Reset();
    EXPECT_EQ(buffer.ReadIndex(), 0);
    EXPECT_EQ(buffer.WriteIndex(), 0);
    EXPECT_EQ(buffer.RawBuffer().size(), 4u);
    // Written would be empty now that the write index is zero, so the whole array is compared to
    // show that Reset moves only the indexes and does not clear the bytes.
    EXPECT_EQ(Bytes(buffer.RawBuffer().begin(), buffer.RawBuffer().end()),
              (Bytes{0x11, 0x22, 0x33, 0x44}));
}

}  // namespace
