// Resource paths: relative, '/'-separated, inside the resources root.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/EngineResources.h"
#include "tests/support/PlayerFixture.h"

namespace {

using platform::EngineResources;

// Writes real files below the Resources folder of the fixture's assets directory, then looks them
// up by path without extension through static functions. Lookups touch the disk, while IsValidPath
// judges only the spelling of a path.
class EngineResourcesTest : public testsupport::PlayerFixture {
protected:
    void Write(const std::filesystem::path& relative, const std::string& text) {
        const auto file = assetsDir_.Path() / "Resources" / relative;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // lookup reads it.
        std::ofstream(file, std::ios::binary) << text;
    }
};

TEST_F(EngineResourcesTest, FindsByPathWithoutExtensionAndRefusesBadPaths) {
    Write("ZSDK/Toast.json", "{}");
    // The last hex escape ends at "k"; a key starting with a to f would be swallowed by it.
    Write("ZSDK/Strings.csv", "\xEF\xBB\xBFkey,value");
    Write("ZeltoCustomRes/logo.png", "png");
    const auto outside = assetsDir_.Path() / "secret.txt";
    std::ofstream(outside) << "secret";
    // The link's own path is well formed, so refusing "Link" depends on where it leads.
    std::filesystem::create_symlink(outside, assetsDir_.Path() / "Resources" / "Link.txt");

    EXPECT_EQ(EngineResources::LoadText("ZSDK/Toast"), "{}");
    EXPECT_EQ(EngineResources::LoadText("ZSDK/Strings"), "key,value");  // BOM dropped
    EXPECT_TRUE(EngineResources::Find("ZeltoCustomRes/logo", {".png"}));
    EXPECT_FALSE(EngineResources::Find("ZeltoCustomRes/logo"));  // not a text extension

    // "ZSDK/../ZSDK/Toast" would lead back to an existing file, and is refused all the same.
    const char* refused[] = {"",        "/ZSDK/Toast",  "ZSDK//Toast", "ZSDK/",
                             "../Resources/ZSDK/Toast", "ZSDK/../ZSDK/Toast",
                             "ZSDK\\Toast", "Link"};
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(EngineResources::LoadText(path));
    }
    // The explicit length keeps the embedded null: 7 characters, the null and 3 more make 11.
    EXPECT_FALSE(EngineResources::IsValidPath(std::string("ZSDK/To\0ast", 11)));
    // Valid although no such file was written.
    EXPECT_TRUE(EngineResources::IsValidPath("ZeltoCustomRes/icon_wechat"));
    EXPECT_FALSE(EngineResources::IsValidPath("ZeltoCustomRes/" + std::string("..")));
}

}  // namespace
