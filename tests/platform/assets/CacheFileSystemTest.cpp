/*
 * Tests storing a bundle on disk directly, with no package or server involved. Each test gives
 * CacheFileSystem a fresh folder, stores generated bytes, then checks IsCached and lists the
 * folders beneath it. Store reports failure through its returned text, where empty means success.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/assets/PackageState.h"
#include "platform/base/Crypto.h"
#include "tests/support/FileFaults.h"
#include "tests/support/PlayerFixture.h"

namespace {

namespace fs = std::filesystem;
using platform::assets::FileVerifyLevel;
using platform::assets::detail::CacheFileSystem;

// Size and hash are computed from the given bytes, so the description matches what the tests
// store.
platform::assets::BundleInfo Bundle(const std::string& bytes) {
    platform::assets::BundleInfo b;
    b.name = "GameLogic_dll_0123.bundle";
    b.size = static_cast<std::int64_t>(bytes.size());
    b.sha256 = platform::ToHex(platform::Sha256(bytes));
    return b;
}

TEST(CacheFileSystemTest, StoredBundleIsInPlaceAndNoTempFileStays) {
    testsupport::TempDir root;
    const CacheFileSystem cache(root.Path(), FileVerifyLevel::High, nullptr);
    const std::string bytes(4096, 'm');
    EXPECT_EQ(cache.Store(Bundle(bytes), bytes), "");
    EXPECT_TRUE(cache.IsCached(Bundle(bytes)));
    EXPECT_EQ(testsupport::ListFolder(root.Path() / "temp"), "");
}

// A full disk in the middle of a 1.5 MB bundle: an error, nothing cached,
// and the partial temp file is gone.
TEST(CacheFileSystemTest, FailedStoreOnAFullDiskLeavesNoTempFile) {
    testsupport::TempDir root;
    const CacheFileSystem cache(root.Path(), FileVerifyLevel::Middle, nullptr);
    const std::string bytes(1536 * 1024, 'm');
    // The size limit is set in a child process so that it does not affect later writes here. The
    // child returns 0 when the store failed, as a 1536 KiB bundle must under a 96 KiB limit.
    const int rc = testsupport::RunInChild([&] {
        testsupport::LimitFileSize(96 * 1024);
        return cache.Store(Bundle(bytes), bytes).empty() ? 1 : 0;
    });
    EXPECT_EQ(rc, 0) << "the store did not fail";
    EXPECT_FALSE(cache.IsCached(Bundle(bytes)));
    EXPECT_EQ(testsupport::ListFolder(root.Path() / "temp"), "");
    EXPECT_EQ(testsupport::ListFolder(root.Path() / "bundles"), "");
}

}  // namespace
