/*
 * Registers small metadata images with a process-wide registry and checks the result code of each
 * attempt, then the names left registered. The images come from MetadataFile::Write and are
 * damaged by cutting or overwriting bytes. Further tests pin the code names, one numeric value and
 * the image header layout.
 */
#include "platform/modules/RuntimeApi.h"

#include <gtest/gtest.h>

namespace platform::modules {
namespace {

using Code = LoadImageErrorCode;
constexpr auto kSuperSet = HomologousImageMode::SuperSet;

// The cases share one registry and depend on their order: "first" registers mscorlib.dll, and only
// then can the two "again" cases be duplicates, whatever their mode.
TEST(RuntimeApi, RegistrationCodes) {
    std::string good = MetadataFile::Write("mscorlib.dll", "payload");
    std::string badVersion = MetadataFile::Write("System.dll", "", 2);
    // The name starts at byte 8, so ten bytes leave two of its twelve characters.
    std::string shortName = good.substr(0, 10);  // name length says 12
    std::string badMagic = good;
    badMagic[0] = 'X';
    const struct {
        const char* name;
        std::string bytes;
        HomologousImageMode mode;
        Code code;
    } cases[] = {
        {"empty", "", kSuperSet, Code::EMPTY_DATA},
        {"bad magic", badMagic, kSuperSet, Code::INVALID_HEADER},
        {"header cut", good.substr(0, 5), kSuperSet, Code::INVALID_HEADER},
        {"name cut", shortName, kSuperSet, Code::INVALID_HEADER},
        {"version 2", badVersion, kSuperSet, Code::UNSUPPORTED_VERSION},
        {"bad mode", good, static_cast<HomologousImageMode>(7), Code::INVALID_MODE},
        {"first", good, kSuperSet, Code::OK},
        {"again", good, kSuperSet, Code::AOT_ASSEMBLY_DUPLICATE},
        {"again consistent", good, HomologousImageMode::Consistent, Code::AOT_ASSEMBLY_DUPLICATE},
        {"other module", MetadataFile::Write("System.Core.dll"), HomologousImageMode::Consistent,
         Code::OK},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RuntimeApi::LoadMetadataForAOTAssembly(c.bytes, c.mode), c.code) << c.name;
    }
    // Only the two OK cases appear, in registration order and once each; the refused ones left no
    // entry.
    EXPECT_EQ(RuntimeApi::RegisteredModules(),
              (std::vector<std::string>{"mscorlib.dll", "System.Core.dll"}));
    EXPECT_TRUE(RuntimeApi::IsMetadataRegistered("mscorlib.dll"));
    EXPECT_FALSE(RuntimeApi::IsMetadataRegistered("System.dll"));
}

TEST(RuntimeApi, CodeNames) {
    EXPECT_STREQ(ToString(Code::OK), "OK");
    EXPECT_STREQ(ToString(Code::AOT_ASSEMBLY_DUPLICATE), "AOT_ASSEMBLY_DUPLICATE");
    EXPECT_STREQ(ToString(Code::EMPTY_DATA), "EMPTY_DATA");
    EXPECT_STREQ(ToString(Code::INVALID_HEADER), "INVALID_HEADER");
    EXPECT_STREQ(ToString(Code::UNSUPPORTED_VERSION), "UNSUPPORTED_VERSION");
    EXPECT_STREQ(ToString(static_cast<Code>(42)), "UNKNOWN");
    EXPECT_EQ(static_cast<int>(Code::AOT_ASSEMBLY_DUPLICATE), 5);
}

TEST(MetadataFile, RejectsBadNames) {
    EXPECT_THROW(MetadataFile::Write(""), std::invalid_argument);
    EXPECT_THROW(MetadataFile::Write(std::string(1025, 'a')), std::invalid_argument);
    // Four magic bytes, then version 1 and name length 5 ("a.dll"), each in two bytes with the low
    // byte first. The explicit length 8 keeps the zero bytes in the expected string.
    EXPECT_EQ(MetadataFile::Write("a.dll").substr(0, 8), std::string("QVAM\x01\x00\x05\x00", 8));
}

}  // namespace
}  // namespace platform::modules
