// The frame record's byte layout, its number conversions and one-byte
// counts, and its reader on whole, cut and mutated records.
#include "perf/report/PerfAnalyzerFrameRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "perf/report/ByteBuffer.h"
#include "perf/report/ReportErrors.h"

namespace {

using Quorvel::Perf::ByteBuffer;
using Quorvel::Perf::DecodingError;
using Quorvel::Perf::EncodingError;
using Quorvel::Perf::EndOfStreamError;
using Quorvel::Perf::IndexOutOfRangeError;
using Quorvel::Perf::PerfAnalyzerFrameRecord;
using Proto = Quorvel::Perf::PerfAnalyzerProtoData;
using Bytes = std::vector<std::uint8_t>;

// Returns just the bytes up to the write index, as the raw buffer can be larger than what was
// written. The 64 bytes asked for are fewer than the 104 of an empty record, so these writes also
// make the buffer grow.
Bytes Encode(const Proto::FrameData& frame) {
    ByteBuffer buffer = ByteBuffer::Allocate(64);
    PerfAnalyzerFrameRecord::Write(buffer, frame);
    const auto raw = buffer.RawBuffer();
    return {raw.begin(), raw.begin() + buffer.WriteIndex()};
}

// The vector is taken by value so that the wrapped bytes live in this call until the read is over.
// Bytes left unread fail the check below, which gives callers a length check along with the
// record.
PerfAnalyzerFrameRecord::Record Decode(Bytes bytes) {
    ByteBuffer buffer = ByteBuffer::Wrap(bytes);
    auto record = PerfAnalyzerFrameRecord::Read(buffer);
    EXPECT_EQ(buffer.ReadableLength(), 0);
    return record;
}

// Hand-written little-endian bytes, independent of the byte layer.
struct Le {
    Bytes b;
    Le& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Low byte first: 0x0102 becomes 02 01.
    Le& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    // Going through the unsigned type keeps the two's complement bits, so -11 comes out as F5 FF
    // FF FF.
    Le& i32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        return u16(u & 0xFFFF).u16(u >> 16);
    }
    // A text is its byte length in two bytes, then the bytes with no terminator: "hp" is 02 00 68
    // 70.
    Le& str(const std::string& s) {
        u16(static_cast<std::uint16_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

// The fixed part is 8 bytes of id and times, 10 of CPU data, 2 empty list counts, 5 of GC, 6 of
// battery, 44 of memory, 12 of network, 2 more counts, 14 of graphics and 1 marker flag. The other
// 64 are 32 markers of two bytes.
TEST(PerfAnalyzerFrameRecord, EmptyRecordIs104BytesAndMarkersAdd64) {
    Proto::FrameData frame;
    EXPECT_EQ(Encode(frame).size(), 104u);
    frame.modelData.isEnabled = true;
    EXPECT_EQ(Encode(frame).size(), 168u);
}

TEST(PerfAnalyzerFrameRecord, EveryFieldInWriteOrder) {
    Proto::FrameData f;
    f.frameId = 0x0102;
    f.frameUseTime = 0.0167f;  // 16700 in single precision (16699 in double)
    f.frameTime = 12.3f;       // 123
    // The flags alternate so that two neighbours written in the wrong order change the bytes.
    f.cpuFrameData = {6000, 250, 900, true, false, true, false, {{"Update", 3, 7, 8, 9}}, {}};
    f.customFrameData = {{"hp", 77}};
    f.gcFrameData = {2, 11, 12};
    f.batteryLevel.batteryLevel = 80;
    f.batteryLevel.cpuTemperature = 45;
    f.batteryLevel.batteryTemperature = 30;
    f.memoryFrameData = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -11};
    f.networkFrameData = {100, 200, 30, 40, {{"in", 5, 6, 7}}, {{"out", 8, 9, 10}}};
    f.gfxFrameData = {21, 22, 23000, 24000, 25};
    // Without this flag the four markers set below would not reach the record at all.
    f.modelData.isEnabled = true;
    f.modelData.script.coroutinesDelayedCalls = 1;
    f.modelData.render.gfxWaitForPressen = 2;
    f.modelData.gc.gcMarkDependecies = 3;
    f.modelData.other.shaderCreateGpuProgram = 4;

    Le e;
    e.u16(0x0102).i32(16700).u16(123);
    e.u16(6000).u16(250).u16(900).u8(1).u8(0).u8(1).u8(0);
    e.u8(1).str("Update").i32(3).u16(7).u16(8).u16(9);
    e.u8(1).str("hp").u16(77);
    e.u8(2).u16(11).u16(12);
    e.u16(80).u16(30).u16(45);  // level, battery temperature, CPU temperature
    for (std::int32_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -11}) e.i32(v);
    e.i32(100).i32(200).u16(30).u16(40);
    e.u8(1).str("in").i32(5).i32(6).u16(7);
    e.u8(1).str("out").i32(8).i32(9).u16(10);
    e.u16(21).u16(22).i32(23000).i32(24000).u16(25);
    e.u8(1);
    // 32 markers: script 4, render 6 (4th = gfxWaitForPressen), ..., gc 3 at
    // 27..29 (3rd = gcMarkDependecies), loading 2, other 3 (last).
    std::uint16_t markers[32] = {};
    markers[0] = 1;
    // Four script markers come first, so the fourth render marker is index 7.
    markers[4 + 3] = 2;
    // The terms before the last one count the 24 markers ahead of the gc group; 2 more gives index
    // 26, the third of that group.
    markers[4 + 6 + 5 + 3 + 2 + 4 + 2] = 3;
    markers[31] = 4;
    for (auto v : markers) e.u16(v);

    // The hand-written bytes check writer and reader separately, so a mistake made the same way in
    // both cannot cancel out. Expected turns the frame into its stored form, with 16700 and 123 in
    // place of the float times.
    EXPECT_EQ(Encode(f), e.b);
    EXPECT_EQ(Decode(e.b), PerfAnalyzerFrameRecord::Expected(f));
}

TEST(PerfAnalyzerFrameRecord, BatteryBlockIsLevelBatteryThenCpuTemperature) {
    Proto::FrameData f;
    f.batteryLevel.batteryLevel = 80;
    f.batteryLevel.cpuTemperature = 45;
    f.batteryLevel.batteryTemperature = 30;
    const Bytes bytes = Encode(f);
    // With empty lists the battery block starts at 25: 8 bytes of id and times, 10 of CPU data, 2
    // list counts and 5 of GC. 80, 30 and 45 are 0x50, 0x1E and 0x2D.
    EXPECT_EQ(Bytes(bytes.begin() + 25, bytes.begin() + 31), (Bytes{0x50, 0, 0x1E, 0, 0x2D, 0}));
}

TEST(PerfAnalyzerFrameRecord, MarkersOffEndTheRecord) {
    Proto::FrameData f;
    f.modelData.script.behaviourUpdate = 9;  // not written while off
    const Bytes bytes = Encode(f);
    ASSERT_EQ(bytes.size(), 104u);
    EXPECT_EQ(bytes.back(), 0);
    // The 9 set above is lost on the way, so the reader returns the default markers.
    EXPECT_EQ(Decode(bytes).modelData, Proto::ModelData{});
}

TEST(PerfAnalyzerFrameRecord, TimeConversionsSaturateAndKeepLow16Bits) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both results come from the same seconds. The product is limited to the 32-bit range first
    // and the tenths then take its low half: -3000 s gives -30000 tenths, stored as 65536 - 30000
    // = 35536, while 3e8 s stops at 0x7FFFFFFF and leaves 0xFFFF.
    struct Case {
        const char* name;
        float seconds;
        std::int32_t micros;   // floor(s x 1e6)
        std::uint16_t tenths;  // low 16 bits of floor(s x 10)
    } cases[] = {
        {"single precision product", 0.0167f, 16700, 0},
        {"tenths", 12.3f, 12300000, 123},
        {"rounds down", 0.00000149f, 1, 0},
        {"negative rounds down", -0.0000015f, -2, 65535},
        {"NaN", nan, 0, 0},
        {"+inf", inf, std::numeric_limits<std::int32_t>::min(), 0},
        {"-inf", -inf, std::numeric_limits<std::int32_t>::min(), 0},
        {"3e9 saturates", 3000.0f, std::numeric_limits<std::int32_t>::max(), 30000},
        {"-3e9 saturates", -3000.0f, std::numeric_limits<std::int32_t>::min(), 35536},
        {"tenths wrap 70000 -> 4464", 7000.0f, 2147483647, 4464},
        {"tenths saturated keep low bits", 3e8f, 2147483647, 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PerfAnalyzerFrameRecord::FrameUseTimeMicros(c.seconds), c.micros);
        EXPECT_EQ(PerfAnalyzerFrameRecord::FrameTimeTenths(c.seconds), c.tenths);
        Proto::FrameData f;
        f.frameUseTime = c.seconds;
        f.frameTime = c.seconds;
        // The same values must come out of a full write and read, which shows that the record uses
        // these two conversions.
        const auto r = Decode(Encode(f));
        EXPECT_EQ(r.frameUseTime, c.micros);
        EXPECT_EQ(r.frameTime, c.tenths);
    }
}

TEST(PerfAnalyzerFrameRecord, OneByteCountsAreTheLengthModulo256) {
    // A count of 300 is stored as 300 - 256 = 44, and 256 as 0. The writer must also stop after
    // that many entries, or the reader would take the surplus for the next block.
    struct Case {
        std::size_t length;
        std::uint8_t count;
    } cases[] = {{0, 0}, {1, 1}, {255, 255}, {256, 0}, {300, 44}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Proto::FrameData f;
        for (std::size_t i = 0; i < c.length; ++i) {
            // The index in the name shows later which entries were kept.
            const std::string name = "n" + std::to_string(i);
            f.customFrameData.push_back({name, static_cast<std::uint16_t>(i)});
            f.cpuFrameData.samplerFrameList.push_back({name, 1, 2, 3, 4});
            f.networkFrameData.inDataList.push_back({name, 1, 2, 3});
            f.networkFrameData.outDataList.push_back({name, 4, 5, 6});
        }
        const Bytes bytes = Encode(f);
        // Offset 18 follows 8 bytes of id and times and 10 of CPU data.
        EXPECT_EQ(bytes[18], c.count);  // the function list's count
        const auto r = Decode(bytes);
        ASSERT_EQ(r.customFrameData.size(), c.count);
        ASSERT_EQ(r.cpuFrameData.samplerFrameList.size(), c.count);
        ASSERT_EQ(r.networkFrameData.inDataList.size(), c.count);
        ASSERT_EQ(r.networkFrameData.outDataList.size(), c.count);
        // An empty list has no last entry to look at. For 300 entries the last one read is n43.
        if (c.count > 0) {  // the entries from the start of the list
            EXPECT_EQ(r.customFrameData.back().name, "n" + std::to_string(c.count - 1));
        }
        EXPECT_EQ(r, PerfAnalyzerFrameRecord::Expected(f));
    }
}

TEST(PerfAnalyzerFrameRecord, TextsRoundTripAndOverlongOnesReadBackEmpty) {
    Proto::FrameData f;
    // The limit counts bytes: 1024 are kept and 1025 are written as an empty text. The entry
    // itself stays, so its value 3 is still read.
    f.customFrameData = {{"生命值", 1}, {std::string(1024, 'a'), 2}, {std::string(1025, 'b'), 3}};
    const auto r = Decode(Encode(f));
    ASSERT_EQ(r.customFrameData.size(), 3u);
    EXPECT_EQ(r.customFrameData[0].name, "生命值");
    EXPECT_EQ(r.customFrameData[1].name, std::string(1024, 'a'));
    EXPECT_EQ(r.customFrameData[2].name, "");
    EXPECT_EQ(r.customFrameData[2].value, 3);
    EXPECT_EQ(r, PerfAnalyzerFrameRecord::Expected(f));
}

TEST(PerfAnalyzerFrameRecord, InvalidUtf8IsAnEncodingError) {
    Proto::FrameData f;
    // Neither 0xFF nor 0xFE can occur in UTF-8.
    f.cpuFrameData.samplerFrameList = {{"\xFF\xFE", 1, 1, 1, 1}};
    ByteBuffer buffer = ByteBuffer::Allocate(64);
    EXPECT_THROW(PerfAnalyzerFrameRecord::Write(buffer, f), EncodingError);
}

// Even ids carry markers and odd ones do not, so the samples come in two lengths: 226 and 162
// bytes.
Proto::FrameData Sample(std::uint16_t id) {
    Proto::FrameData f;
    f.frameId = id;
    f.frameUseTime = 0.02f;
    f.frameTime = 0.5f * id;
    f.cpuFrameData.samplerFrameList = {{"Update", 1, 2, 3, 4}, {"渲染", 5, 6, 7, 8}};
    f.customFrameData = {{"c", 1}};
    f.networkFrameData.inDataList = {{"login", 1, 2, 3}};
    f.modelData.isEnabled = (id % 2) == 0;
    return f;
}

TEST(PerfAnalyzerFrameRecord, EveryCutRecordEndsTheStream) {
    // An even id is used so that the cuts also fall inside the marker block.
    const Bytes whole = Encode(Sample(2));
    // Runs from no bytes at all to one byte short of the whole record; a prefix that still read as
    // a record would fail here.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        ByteBuffer buffer = ByteBuffer::Wrap(cut);
        EXPECT_THROW(PerfAnalyzerFrameRecord::Read(buffer), EndOfStreamError);
    }
}

TEST(PerfAnalyzerFrameRecord, MutatedRecordsRaiseOnlyReadErrors) {
    // A fixed seed makes a failing round repeatable.
    std::mt19937 random(31);
    Bytes stream;
    for (std::uint16_t id = 0; id < 4; ++id) {
        const Bytes one = Encode(Sample(id));
        stream.insert(stream.end(), one.begin(), one.end());
    }
    for (int round = 0; round < 2000; ++round) {
        Bytes bytes = stream;
        // One to four bytes are overwritten. Hits on a count or a text length matter most, as they
        // shift everything read after them.
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        // The + 1 lets the full length of 776 bytes come up as well as zero.
        bytes.resize(random() % (bytes.size() + 1));
        ByteBuffer buffer = ByteBuffer::Wrap(bytes);
        // A round may also read without an error, since many changed bytes are still valid values.
        // An exception of another type leaves the test and fails it.
        try {
            while (buffer.ReadableLength() > 0) PerfAnalyzerFrameRecord::Read(buffer);
        } catch (const EndOfStreamError&) {
        } catch (const IndexOutOfRangeError&) {
        } catch (const DecodingError&) {
        }
        // Holds after a throw too: a failed read must not move the index past the data.
        EXPECT_LE(buffer.ReadIndex(), static_cast<std::int32_t>(bytes.size()));
    }
}

}  // namespace
