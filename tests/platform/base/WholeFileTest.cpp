/*
 * Writes files of chosen sizes to a temporary folder and compares what ReadWholeFile returns with
 * what was written. It also reads a /proc file, and expects no value for a missing path or a
 * folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/base/UniqueFd.h"
#include "tests/support/PlayerFixture.h"

namespace {

namespace fs = std::filesystem;

// Bytes of every value, so a lost, doubled or reordered block shows.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    // Neighbouring 4096-byte blocks differ: i * 131 repeats every 256 bytes, and i / 4096 shifts
    // each block by one, so block 0 starts with 0 and block 1 with 1.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    return bytes;
}

TEST(WholeFileTest, ReadsEveryByteOfFilesOfAnySize) {
    testsupport::TempDir dir;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095},
                                   std::size_t{4096}, std::size_t{917217}, std::size_t{3} << 20}) {
        SCOPED_TRACE(size);
        const auto file = dir.Path() / ("f" + std::to_string(size));
        const std::string bytes = Pattern(size);
        // The temporary stream closes at the end of this statement, so the data is written out
        // before the read.
        std::ofstream(file, std::ios::binary) << bytes;
        const auto read = platform::ReadWholeFile(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->size(), size);
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data.
        EXPECT_TRUE(*read == bytes);
    }
}

TEST(WholeFileTest, AFileLongerThanItsStatedSizeIsReadToItsEnd) {
    // Files under /proc state a size of 0 and still have content.
    const auto status = platform::ReadWholeFile("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("Name:"), std::string::npos);
    EXPECT_NE(status->find("VmRSS:"), std::string::npos);
}

TEST(WholeFileTest, WhatCannotBeReadIsNone) {
    testsupport::TempDir dir;
    EXPECT_FALSE(platform::ReadWholeFile(dir.Path() / "missing"));
    EXPECT_FALSE(platform::ReadWholeFile(dir.Path()));  // a folder
}

}  // namespace
