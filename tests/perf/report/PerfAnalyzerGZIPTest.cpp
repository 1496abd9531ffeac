/*
 * Compresses byte vectors to gzip and back and checks the result against the input, against the
 * system's gzip tool and against damaged streams. Compress wraps the compressor for whole vectors,
 * and its output is either inflated again or changed first to provoke a GzipError. Two generators
 * supply the data: random bytes that hardly shrink and repetitive records that shrink well.
 * Inflating is limited by an output cap, which is tested at its exact value and one byte below.
 */
#include "perf/report/PerfAnalyzerGZIP.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "perf/report/ByteBuffer.h"
#include "perf/report/ReportErrors.h"
#include "tests/support/PlayerFixture.h"

namespace {

using Quorvel::Perf::ByteBuffer;
using Quorvel::Perf::GzipError;
using Quorvel::Perf::PerfAnalyzerGZIP;
using Bytes = std::vector<std::uint8_t>;

Bytes RandomBytes(std::size_t n) {
    // The seed is the same on each call, so equal lengths give equal bytes and a shorter result is
    // the start of a longer one.
    std::mt19937 random(12345);
    Bytes out(n);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(random());
    }
    return out;
}

// Records with repeated names and slowly moving counters.
Bytes StructuredBytes() {
    // 3000 records need far more than 1024 bytes, so the buffer has to grow on the way.
    ByteBuffer buffer = ByteBuffer::Allocate(1024);
    for (int i = 0; i < 3000; ++i) {
        buffer.Write(static_cast<std::uint16_t>(i));
        buffer.Write(i % 3 == 0 ? "PlayerController.Update" : "UIManager.LateUpdate");
        // The explicit type picks the 32-bit overload. The values run from 16000 to 16016 and
        // repeat.
        buffer.Write(std::int32_t{16000 + i % 17});
        buffer.Write(0.25f * static_cast<float>(i % 9));
    }
    const auto raw = buffer.RawBuffer();
    // Stops at the write index to leave out unused capacity.
    return {raw.begin(), raw.begin() + buffer.WriteIndex()};
}

Bytes Compress(const Bytes& data) {
    return PerfAnalyzerGZIP::GZipBytes(data, static_cast<std::int32_t>(data.size()));
}

// A file that cannot be opened gives an empty vector, which then fails the caller's comparison.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes on return, so the data is on disk before an outside program opens the file.
void WriteFile(const std::filesystem::path& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

TEST(PerfAnalyzerGZIP, RoundTripsOfEmptySmallRandomAndStructuredData) {
    const std::string hello = "hello, report";
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"small", Bytes(hello.begin(), hello.end())},
        {"1 MB random", RandomBytes(1 << 20)},
        {"structured", StructuredBytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes compressed = Compress(c.data);
        // A gzip member has at least a 10-byte header and an 8-byte trailer, even for empty input.
        // The assertion also guards the indexing below.
        ASSERT_GE(compressed.size(), 18u);
        // One gzip member: magic, deflate; the header's time and OS vary.
        EXPECT_EQ(compressed[0], 0x1F);
        EXPECT_EQ(compressed[1], 0x8B);
        EXPECT_EQ(compressed[2], 0x08);
        EXPECT_EQ(PerfAnalyzerGZIP::GzipDecompress(compressed), c.data);
    }
    const Bytes structured = StructuredBytes();
    EXPECT_LT(Compress(structured).size() * 4, structured.size());  // really compressed
}

TEST(PerfAnalyzerGZIP, CompressesOnlyTheFirstSizeBytes) {
    const Bytes data = {'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(PerfAnalyzerGZIP::GzipDecompress(PerfAnalyzerGZIP::GZipBytes(data, 3)),
              (Bytes{'a', 'b', 'c'}));
    // A size past the five bytes present or below zero is refused, not clamped.
    EXPECT_THROW(PerfAnalyzerGZIP::GZipBytes(data, 6), GzipError);
    EXPECT_THROW(PerfAnalyzerGZIP::GZipBytes(data, -1), GzipError);
}

TEST(PerfAnalyzerGZIP, TheSystemGzipReadsOursAndWeReadIts) {
    testsupport::TempDir dir;
    const Bytes data = StructuredBytes();
    WriteFile(dir.Path() / "ours.gz", Compress(data));
    // Quotes keep a path with spaces in one piece, and -c writes to standard output, so the shell
    // chooses the target file.
    const std::string inflate = "gzip -d -c '" + (dir.Path() / "ours.gz").string() + "' > '" +
                                (dir.Path() / "ours").string() + "'";
    // Stops here if the tool is missing or rejects the stream; the output file would mean nothing
    // then.
    ASSERT_EQ(std::system(inflate.c_str()), 0);
    EXPECT_EQ(ReadFile(dir.Path() / "ours"), data);

    // The other direction uses data that hardly compresses, so both kinds of content pass between
    // the two programs.
    const Bytes random = RandomBytes(300'000);
    WriteFile(dir.Path() / "theirs", random);
    const std::string deflate = "gzip -c '" + (dir.Path() / "theirs").string() + "' > '" +
                                (dir.Path() / "theirs.gz").string() + "'";
    ASSERT_EQ(std::system(deflate.c_str()), 0);
    EXPECT_EQ(PerfAnalyzerGZIP::GzipDecompress(ReadFile(dir.Path() / "theirs.gz")), random);
}

// Gzip allows members back to back. The reader must start again after the first trailer and
// append, giving 3 + 10000 bytes here; stopping at the first end would return just "one".
TEST(PerfAnalyzerGZIP, MembersOneAfterAnotherAreReadWhole) {
    const Bytes first = {'o', 'n', 'e'};
    const Bytes second = RandomBytes(10'000);
    Bytes stream = Compress(first);
    const Bytes tail = Compress(second);
    stream.insert(stream.end(), tail.begin(), tail.end());
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(PerfAnalyzerGZIP::GzipDecompress(stream), expected);
}

TEST(PerfAnalyzerGZIP, BadStreamsAreGzipErrors) {
    // A megabyte of zeros shrinks to a tiny stream, so a small input can run past an output cap.
    const Bytes zeros(1 << 20, 0);
    const Bytes compressed = Compress(zeros);
    // At the cap exactly it is still read.
    EXPECT_EQ(PerfAnalyzerGZIP::GzipDecompress(compressed, zeros.size()).size(), zeros.size());

    // Two bytes that do not begin a gzip header, so they cannot pass for a further member.
    Bytes garbageAfter = compressed;
    garbageAfter.push_back(0x00);
    garbageAfter.push_back(0x42);

    // Dropping the last 4 bytes removes the length field and leaves the checksum, so that case has
    // all its data and still must fail. Ten bytes are exactly the header.
    const struct {
        const char* name;
        Bytes data;
        std::size_t cap;
        std::string message;  // a part of it; empty: not checked
    } cases[] = {
        {"inflates past the cap", compressed, 64 * 1024, "more than 65536 bytes"},
        {"inflates one byte past the cap", compressed, zeros.size() - 1, "more than 1048575"},
        {"cut before its trailer", Bytes(compressed.begin(), compressed.end() - 4),
         PerfAnalyzerGZIP::DefaultMaxOutput, "ends before the end of its stream"},
        {"cut in the middle", Bytes(compressed.begin(), compressed.begin() + compressed.size() / 2),
         PerfAnalyzerGZIP::DefaultMaxOutput, "ends before the end of its stream"},
        {"only a header", Bytes(compressed.begin(), compressed.begin() + 10),
         PerfAnalyzerGZIP::DefaultMaxOutput, "ends before the end of its stream"},
        {"empty", {}, PerfAnalyzerGZIP::DefaultMaxOutput, "ends before the end of its stream"},
        {"not gzip", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
         PerfAnalyzerGZIP::DefaultMaxOutput, "incorrect header check"},
        {"garbage after the member", garbageAfter, PerfAnalyzerGZIP::DefaultMaxOutput, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PerfAnalyzerGZIP::GzipDecompress(c.data, c.cap);
            // Reached if nothing was thrown. A GzipError without the expected text fails below
            // instead, and an empty text is found in any message.
            ADD_FAILURE() << "no error";
        } catch (const GzipError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(PerfAnalyzerGZIP, ACorruptedBodyIsAGzipErrorWithZlibsText) {
    Bytes compressed = Compress(StructuredBytes());
    // The trailer is 4 bytes of CRC and 4 of length, so the sixth byte from the end lies in the
    // CRC. The data still inflates and the final check alone fails.
    compressed[compressed.size() - 6] ^= 0xFF;  // the CRC of the trailer
    try {
        PerfAnalyzerGZIP::GzipDecompress(compressed);
        ADD_FAILURE() << "no error";
    } catch (const GzipError& e) {
        EXPECT_STREQ(e.what(), "incorrect data check");
    }
}

}  // namespace
