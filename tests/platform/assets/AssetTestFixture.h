/*
 * Runs an asset package against a server in the same process, so tests go through real requests,
 * files and frames. SetUp creates the package, starts the server on a temporary folder and points
 * remote_ at it. A test then publishes bundles into that folder, calls Prepare to activate them,
 * and drives operations with Run, which turns frames until they end. Prepare uses remote_ and the
 * published files as they stand when it is called.
 */
#pragma once
// A Player, a content folder served by the development backend and a
// package of the asset system wired to it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devserver/ContentPacker.h"
#include "devserver/DevServer.h"
#include "platform/assets/AssetSystem.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PlayerFixture.h"

namespace assettest {

// Main and fallback base URLs, each followed by the file name.
class TestRemote final : public platform::assets::IRemoteServices {
public:
    // File names are appended without a separator, so each base must end in a slash.
    TestRemote(std::string main, std::string fallback)
        : main_(std::move(main)), fallback_(std::move(fallback)) {}
    std::string GetRemoteMainURL(std::string_view fileName) const override {
        return main_ + std::string(fileName);
    }
    std::string GetRemoteFallbackURL(std::string_view fileName) const override {
        return fallback_ + std::string(fileName);
    }

private:
    std::string main_;
    std::string fallback_;
};

class AssetTest : public testsupport::PlayerFixture {
protected:
    static constexpr const char* kVersion = "v1";
    static constexpr const char* kModule = "GameLogic.dll";

    void SetUp() override {
        PlayerFixture::SetUp();
        // A proxy named in the environment could otherwise receive the requests meant for the
        // local server.
        for (const char* var :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(var);
        }
        // AssetSystem is process-wide and TearDown does not shut it down, so a later test in the
        // same process can find it initialised.
        if (!platform::assets::AssetSystem::IsInitialized())
            platform::assets::AssetSystem::Initialize();
        // Records every URL the package asks for.
        platform::assets::AssetSystem::SetWebRequestFactory([this](const std::string& url) {
            urls_.push_back(url);
            auto request = platform::WebRequest::Get(url);
            request->SetTimeoutSeconds(30);
            return request;
        });
        // One package per test: a run of the whole executable in one process
        // must not share manifests between tests.
        packageName_ =
            std::string("Pkg_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        package_ = &platform::assets::AssetSystem::CreatePackage(packageName_);

        devserver::DevServerOptions options;
        options.contentFolder = content_.Path();
        options.out = [](const std::string&) {};
        server_ = std::make_unique<devserver::DevServer>(options);
        server_->Start();
        // Both URLs name the same server, so a retry reaches it whichever is chosen. A test that
        // needs them to differ replaces remote_ before Prepare.
        remote_ = std::make_shared<TestRemote>(server_->ContentUrl(), server_->ContentUrl());
    }

    void TearDown() override {
        server_.reset();
        // The factory captures this fixture, so it is dropped before the fixture goes away.
        platform::assets::AssetSystem::SetWebRequestFactory({});
        PlayerFixture::TearDown();
    }

    std::vector<devserver::PackedBundle> Publish(std::vector<devserver::ContentAsset> assets,
                                                 const std::string& version = kVersion) {
        return devserver::WriteContentFolder(content_.Path(), packageName_, version, assets);
    }
    // The module comes first, and a test relies on finding it as element 0 of the result.
    std::vector<devserver::PackedBundle> PublishDefault() {
        return Publish({{kModule, ModuleBytes()}, {"Config.bytes", "config"}});
    }
    static std::string ModuleBytes() { return std::string(3000, 'm') + "end"; }

    // Frames until the operation ends; waits for real I/O between frames.
    template <class Op>
    std::shared_ptr<Op> Run(std::shared_ptr<Op> op) {
        // After 20 seconds the expectation below records a failure, but the operation is still
        // returned, so callers can read its status either way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!op->IsDone() && std::chrono::steady_clock::now() < deadline) {
            P().RunFrame(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(op->IsDone());
        return op;
    }

    platform::assets::HostPlayModeParameters Parameters(
        platform::assets::FileVerifyLevel level = platform::assets::FileVerifyLevel::Middle) {
        platform::assets::HostPlayModeParameters p;
        p.cacheFileSystem.remoteServices = remote_;
        p.cacheFileSystem.verifyLevel = level;
        return p;
    }

    // Initialises the package and activates the published version.
    void Prepare(
        platform::assets::FileVerifyLevel level = platform::assets::FileVerifyLevel::Middle) {
        // Each step needs the one before: the manifest is requested for the version just read. A
        // failed ASSERT returns from Prepare only, not from the calling test.
        ASSERT_EQ(Run(package_->InitializeAsync(Parameters(level)))->Status(),
                  platform::assets::OperationStatus::Succeeded);
        auto version = Run(package_->RequestPackageVersionAsync(true, 30));
        ASSERT_EQ(version->Status(), platform::assets::OperationStatus::Succeeded)
            << version->Error();
        auto manifest = Run(package_->UpdatePackageManifestAsync(version->PackageVersion(), 30));
        ASSERT_EQ(manifest->Status(), platform::assets::OperationStatus::Succeeded)
            << manifest->Error();
    }

    // tryAgain counts the tries after the first, so the default of 2 allows three requests for a
    // file.
    std::shared_ptr<platform::assets::ResourceDownloaderOperation> Downloader(
        const std::string& location = kModule, int tryAgain = 2) {
        return package_->CreateBundleDownloader(package_->GetAssetInfo(location), 1, tryAgain, 30);
    }

    testsupport::TempDir content_;
    std::unique_ptr<devserver::DevServer> server_;
    std::shared_ptr<TestRemote> remote_;
    std::string packageName_;
    // Not owned: it points at the object CreatePackage returned by reference, and is null until
    // SetUp has run.
    platform::assets::AssetPackage* package_ = nullptr;
    // Kept in request order, so a download's requests follow those Prepare made for the version
    // and manifest.
    std::vector<std::string> urls_;
};

}  // namespace assettest
