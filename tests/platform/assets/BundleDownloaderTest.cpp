/*
 * Checks how bundles get from the server into the cache on disk and out again through loading.
 * Most tests publish, call Prepare, create a downloader, start it with BeginDownload and turn
 * frames with Run. They judge the result by operation status, request counts, recorded URLs and
 * the files in the cache. Some damage a file in the content folder or in the cache to see which
 * check notices.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/assets/AssetTestFixture.h"

namespace assettest {
namespace {

using platform::assets::FileVerifyLevel;
using platform::assets::OperationStatus;
namespace fs = std::filesystem;

class BundleDownloaderTest : public AssetTest {
protected:
    // The bundle name comes from the active manifest, so this is only useful after Prepare.
    fs::path CachedModule() {
        return package_->CacheRoot() / "bundles" / package_->GetAssetInfo(kModule).BundleName();
    }
    void DownloadModule() {
        auto d = Downloader();
        d->BeginDownload();
        ASSERT_EQ(Run(d)->Status(), OperationStatus::Succeeded) << d->Error();
    }
};

TEST_F(BundleDownloaderTest, RetriesAFileThenSucceeds) {
    PublishDefault();
    Prepare();
    // Two failures against three allowed tries: requests 1 and 2 fail and request 3 succeeds. The
    // error callback stays silent because the file did not run out of tries.
    server_->SetFailFirst(devserver::RequestKind::Bundle, 2);
    std::vector<std::string> errors;
    auto d = Downloader(kModule, 2);
    d->OnDownloadError = [&](const std::string& file, const std::string& error) {
        errors.push_back(file + error);
    };
    d->BeginDownload();
    EXPECT_EQ(Run(d)->Status(), OperationStatus::Succeeded) << d->Error();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(server_->RequestCount(devserver::RequestKind::Bundle), 3);
    EXPECT_EQ(d->CurrentDownloadBytes(), d->TotalDownloadBytes());
}

TEST_F(BundleDownloaderTest, AFileThatFailsEveryTryCallsTheErrorCallbackOnce) {
    PublishDefault();
    Prepare();
    // With tryAgain at 2 there are three tries, and three failures use them up, so the file itself
    // fails. The callback then gets the bundle name, not the location asked for.
    server_->SetFailFirst(devserver::RequestKind::Bundle, 3);
    std::vector<std::pair<std::string, std::string>> errors;
    auto d = Downloader(kModule, 2);
    d->OnDownloadError = [&](const std::string& file, const std::string& error) {
        errors.emplace_back(file, error);
    };
    d->BeginDownload();
    EXPECT_EQ(Run(d)->Status(), OperationStatus::Failed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, package_->GetAssetInfo(kModule).BundleName());
    EXPECT_NE(errors[0].second.find("HTTP 500"), std::string::npos) << errors[0].second;
    EXPECT_NE(d->Error().find(errors[0].first), std::string::npos) << d->Error();
    EXPECT_EQ(server_->RequestCount(devserver::RequestKind::Bundle), 3);
    EXPECT_FALSE(fs::exists(CachedModule()));
}

TEST_F(BundleDownloaderTest, TriesAlternateBetweenMainAndFallback) {
    PublishDefault();
    const std::string dead =
        "http://127.0.0.1:" + std::to_string(testsupport::LoopbackServer::UnusedPort()) + "/";
    // Replaced before Prepare, because Parameters hands remote_ to the package at initialisation.
    remote_ = std::make_shared<TestRemote>(dead, server_->ContentUrl());
    Prepare();  // version and manifest come from the fallback
    auto d = Downloader(kModule, 1);
    d->BeginDownload();
    EXPECT_EQ(Run(d)->Status(), OperationStatus::Succeeded) << d->Error();
    // urls_ also holds the version and manifest requests, so only its last two entries are looked
    // at: the first try at the dead main URL, then the retry at the fallback. rfind with position
    // 0 tests for a prefix.
    ASSERT_GE(urls_.size(), 2u);
    EXPECT_EQ(urls_[urls_.size() - 2].rfind(dead, 0), 0u);
    EXPECT_EQ(urls_.back().rfind(server_->ContentUrl(), 0), 0u);
}

TEST_F(BundleDownloaderTest, BytesThatDoNotMatchTheManifestAreNotCached) {
    const auto bundles = PublishDefault();
    const std::string tampered = "x" + ModuleBytes().substr(1);  // same size
    // The file is overwritten after publishing, so the manifest still describes the original
    // bytes. With the size unchanged at 3003, only the hash can reveal the difference.
    std::ofstream(content_.Path() / bundles[0].name, std::ios::binary | std::ios::trunc)
        << tampered;
    Prepare();
    std::string error;
    auto d = Downloader(kModule, 1);
    d->OnDownloadError = [&](const std::string&, const std::string& e) { error = e; };
    d->BeginDownload();
    EXPECT_EQ(Run(d)->Status(), OperationStatus::Failed);
    EXPECT_EQ(error, "SHA-256 mismatch for " + bundles[0].name);
    EXPECT_FALSE(fs::exists(CachedModule()));
    EXPECT_EQ(Run(package_->LoadRawFileAsync(kModule))->Status(), OperationStatus::Failed);
}

TEST_F(BundleDownloaderTest, NothingToDownloadSucceedsAtOnce) {
    PublishDefault();
    Prepare();
    DownloadModule();
    auto again = Downloader();
    EXPECT_EQ(again->TotalDownloadCount(), 0);
    EXPECT_EQ(again->TotalDownloadBytes(), 0);
    again->BeginDownload();
    EXPECT_EQ(again->Status(), OperationStatus::Succeeded);  // without a frame
    // An unknown location gives a downloader with nothing to do, not a null pointer.
    auto invalid = package_->CreateBundleDownloader(package_->GetAssetInfo("Nope.dll"), 1, 2);
    EXPECT_EQ(invalid->TotalDownloadCount(), 0);
}

// What each verify level accepts from the cache after the first download.
TEST_F(BundleDownloaderTest, VerifyLevelsDecideWhatTheCacheHolds) {
    enum class Damage { None, SameSizeOtherBytes, Truncated, Removed };
    // Low accepts a file that merely exists, so one cut to 10 bytes passes and only a removed one
    // is fetched again. Middle also compares the size: 10 against 3003 fails, but 3003 other bytes
    // pass. High rejects those too, because it looks at the content.
    const struct {
        FileVerifyLevel level;
        Damage damage;
        int toDownload;
    } cases[] = {
        {FileVerifyLevel::Low, Damage::None, 0},
        {FileVerifyLevel::Middle, Damage::None, 0},
        {FileVerifyLevel::High, Damage::None, 0},
        {FileVerifyLevel::Low, Damage::Truncated, 0},
        {FileVerifyLevel::Middle, Damage::Truncated, 1},
        {FileVerifyLevel::Middle, Damage::SameSizeOtherBytes, 0},
        {FileVerifyLevel::High, Damage::SameSizeOtherBytes, 1},
        {FileVerifyLevel::Low, Damage::Removed, 1},
    };
    PublishDefault();
    for (const auto& c : cases) {
        Prepare(c.level);
        // Without this, a damaged file from the previous pass could count as cached and
        // DownloadModule would fetch nothing. The last case, for one, runs at Low after a pass
        // that left 3003 wrong bytes. On the first pass there is no file, and remove just returns
        // false.
        fs::remove(CachedModule());
        DownloadModule();
        if (c.damage == Damage::Truncated)
            fs::resize_file(CachedModule(), 10);
        if (c.damage == Damage::SameSizeOtherBytes) {
            std::ofstream(CachedModule(), std::ios::binary | std::ios::trunc)
                << std::string(ModuleBytes().size(), 'z');
        }
        if (c.damage == Damage::Removed)
            fs::remove(CachedModule());
        // The cache is examined when the downloader is created, so the count is known without
        // BeginDownload.
        EXPECT_EQ(Downloader()->TotalDownloadCount(), c.toDownload)
            << platform::assets::ToString(c.level) << " damage " << static_cast<int>(c.damage);
    }
}

TEST_F(BundleDownloaderTest, ClearCachedBundleMakesTheNextDownloaderFetchAgain) {
    PublishDefault();
    Prepare();
    DownloadModule();
    // The result tells whether there was a cached bundle to remove, so a repeated call returns
    // false.
    EXPECT_TRUE(package_->ClearCachedBundle(kModule));
    EXPECT_FALSE(package_->ClearCachedBundle(kModule));  // already gone
    EXPECT_FALSE(package_->ClearCachedBundle("Nope.dll"));
    EXPECT_EQ(Downloader()->TotalDownloadCount(), 1);
}

TEST_F(BundleDownloaderTest, LoadDownloadsOnDemandAndFailsForUnknownLocations) {
    PublishDefault();
    Prepare();
    // No downloader has run for this file, so the load itself has to fetch the bundle.
    auto handle = Run(package_->LoadRawFileAsync("Config.bytes", 0));
    ASSERT_EQ(handle->Status(), OperationStatus::Succeeded) << handle->LastError();
    EXPECT_EQ(*handle->GetRawFileData(), "config");

    auto missing = Run(package_->LoadRawFileAsync("Missing.bytes", 0));
    EXPECT_EQ(missing->Status(), OperationStatus::Failed);
    EXPECT_EQ(missing->LastError(), "Location not found in manifest: Missing.bytes");
    EXPECT_EQ(missing->GetRawFileData(), nullptr);
}

TEST_F(BundleDownloaderTest, LoadRefusesACachedFileOfTheWrongSize) {
    PublishDefault();
    Prepare(FileVerifyLevel::Low);  // the cache check lets it through
    DownloadModule();
    // Loading compares the size even at Low: 10 bytes on disk against 3003 in the manifest.
    fs::resize_file(CachedModule(), 10);
    auto handle = Run(package_->LoadRawFileAsync(kModule, 0));
    EXPECT_EQ(handle->Status(), OperationStatus::Failed);
    EXPECT_NE(handle->LastError().find("has 10 bytes"), std::string::npos) << handle->LastError();
}

TEST_F(BundleDownloaderTest, SeveralFilesAtATime) {
    Publish({{"a", "aaa"}, {"b", "bb"}, {"c", "c"}});
    Prepare();
    std::vector<platform::assets::AssetInfo> infos;
    for (const char* l : {"a", "b", "c", "a"}) infos.push_back(package_->GetAssetInfo(l));
    // The repeated "a" is dropped, which leaves 3 + 2 + 1 = 6 bytes in three bundles. With
    // tryAgain at 0, one failed request is enough to fail a file.
    auto d = package_->CreateBundleDownloader(infos, 2, 0, 30);
    EXPECT_EQ(d->TotalDownloadCount(), 3);  // "a" once
    EXPECT_EQ(d->TotalDownloadBytes(), 6);
    d->BeginDownload();
    EXPECT_EQ(Run(d)->Status(), OperationStatus::Succeeded) << d->Error();
    EXPECT_EQ(d->CurrentDownloadCount(), 3);
}

}  // namespace
}  // namespace assettest
