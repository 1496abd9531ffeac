/*
 * Takes an asset package through its life against a test server: initialise, request the version,
 * fetch the manifest of that version, download bundles, load a raw file. Each step relies on the
 * one before it, and the tests check both the results and the URLs requested. The failure tests
 * write their own version and manifest files into the served content folder, then expect a failed
 * operation with a telling message and no new active manifest. Package, server, content folder and
 * URL log come from the fixture, and Run hands back an operation for its final status to be read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/Crypto.h"
#include "platform/base/Json.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Task.h"
#include "tests/platform/assets/AssetTestFixture.h"

namespace assettest {
namespace {

using platform::assets::AssetSystem;
using platform::assets::FileVerifyLevel;
using platform::assets::OperationStatus;
namespace fs = std::filesystem;

using AssetPackageTest = AssetTest;

TEST_F(AssetPackageTest, BootPathFromInitialisationToRawFileBytes) {
    const auto bundles = PublishDefault();

    auto init = Run(package_->InitializeAsync(Parameters()));
    EXPECT_EQ(init->Status(), OperationStatus::Succeeded);
    EXPECT_EQ(package_->CacheRoot(),
              fs::absolute(dataDir_.Path() / packageName_).lexically_normal());

    // Read before the request because the URL must carry exactly this number. The match holds only
    // if the fixture's clock stands still in between.
    const auto ticks = Clock().UtcNowMs();
    auto version = Run(package_->RequestPackageVersionAsync(true, 30));
    ASSERT_EQ(version->Status(), OperationStatus::Succeeded) << version->Error();
    EXPECT_EQ(version->PackageVersion(), "v1");  // trimmed
    ASSERT_EQ(urls_.size(), 1u);
    EXPECT_EQ(urls_[0],
              server_->ContentUrl() + packageName_ + ".version?t=" + std::to_string(ticks));

    auto manifest = Run(package_->UpdatePackageManifestAsync("v1", 30));
    ASSERT_EQ(manifest->Status(), OperationStatus::Succeeded) << manifest->Error();
    // The manifest's file name is built from the package name and the version, which is why the
    // version text must be safe as a name.
    EXPECT_EQ(urls_.back(), server_->ContentUrl() + packageName_ + "_v1.json");
    EXPECT_EQ(package_->GetPackageVersion(), "v1");

    auto info = package_->GetAssetInfo(kModule);
    ASSERT_FALSE(info.IsInvalid());
    EXPECT_EQ(info.BundleName(), bundles[0].name);
    EXPECT_EQ(package_->GetBundleSha256(kModule), bundles[0].sha256);
    // Lookup needs the full listed asset name. An unknown name gives an invalid info and an empty
    // optional rather than an error.
    EXPECT_TRUE(package_->GetAssetInfo("GameLogic").IsInvalid());
    EXPECT_FALSE(package_->GetBundleSha256("GameLogic").has_value());

    auto downloader = Downloader();
    // Count and bytes are known before the download starts, from the manifest's single bundle,
    // whose size equals that of the module.
    EXPECT_EQ(downloader->TotalDownloadCount(), 1);
    EXPECT_EQ(downloader->TotalDownloadBytes(), static_cast<std::int64_t>(ModuleBytes().size()));
    EXPECT_EQ(downloader->Status(), OperationStatus::None);  // waits for BeginDownload
    downloader->BeginDownload();
    Run(downloader);
    EXPECT_EQ(downloader->Status(), OperationStatus::Succeeded) << downloader->Error();
    EXPECT_EQ(downloader->CurrentDownloadCount(), 1);
    // A finished bundle lies under "bundles" in the cache root with its manifest name as file
    // name. The unsafe-name test below depends on this layout.
    EXPECT_TRUE(fs::exists(package_->CacheRoot() / "bundles" / bundles[0].name));

    auto handle = Run(package_->LoadRawFileAsync(kModule, 0));
    ASSERT_EQ(handle->Status(), OperationStatus::Succeeded) << handle->LastError();
    ASSERT_NE(handle->GetRawFileData(), nullptr);
    EXPECT_EQ(*handle->GetRawFileData(), ModuleBytes());
    // The digest is of the very bytes handed out (hashed beside the read).
    EXPECT_EQ(handle->GetRawFileSha256(), platform::Sha256(ModuleBytes()));
    // Must be taken before Release, after which the handle gives out null and an empty digest.
    const auto bytes = handle->GetRawFileData();
    handle->Release();
    EXPECT_EQ(handle->GetRawFileData(), nullptr);
    EXPECT_TRUE(handle->GetRawFileSha256().empty());
    EXPECT_EQ(*bytes, ModuleBytes());  // taken bytes outlive the release
    EXPECT_EQ(server_->RequestCount(devserver::RequestKind::Bundle), 1);  // the load read the cache
}

TEST_F(AssetPackageTest, OperationsAreAwaitableFromACoroutine) {
    PublishDefault();
    std::string version;
    bool finished = false;
    // g++ 12 destroys a closure written inside a co_await expression twice:
    // the predicates capture plain pointers.
    auto boot = [&]() -> platform::Task<void> {
        // The operation is kept in a local for as long as the predicate holds the plain pointer to
        // it.
        auto init = package_->InitializeAsync(Parameters());
        co_await platform::WaitUntil([op = init.get()] { return op->IsDone(); });
        auto request = package_->RequestPackageVersionAsync();
        co_await platform::WaitUntil([op = request.get()] { return op->IsDone(); });
        version = request->PackageVersion();
        finished = true;
    };
    // The closure is a named local on purpose: the coroutine reaches its captures through the
    // closure object after each suspension, so a temporary would be gone by then.
    platform::Spawn(boot());
    // Bounds the wait. If an operation never finishes, version stays empty and the comparison
    // below fails instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!finished && std::chrono::steady_clock::now() < deadline) {
        // Frames are driven by hand here, since the waits in the coroutine advance with them; the
        // short sleep lets real time pass for the request.
        P().RunFrame(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(version, "v1");
}

TEST_F(AssetPackageTest, WithoutTimeTicksTheVersionUrlHasNoQuery) {
    PublishDefault();
    Run(package_->InitializeAsync(Parameters()));
    // Passing false drops the "?t=" part that the boot test expects with true.
    auto version = Run(package_->RequestPackageVersionAsync(false, 30));
    EXPECT_EQ(version->Status(), OperationStatus::Succeeded);
    EXPECT_EQ(urls_.back(), server_->ContentUrl() + packageName_ + ".version");
}

TEST_F(AssetPackageTest, OperationsBeforeInitialisationFail) {
    PublishDefault();
    auto version = Run(package_->RequestPackageVersionAsync());
    EXPECT_EQ(version->Status(), OperationStatus::Failed);
    EXPECT_EQ(version->Error(), "Package is not initialised: " + packageName_);
    EXPECT_EQ(Run(package_->UpdatePackageManifestAsync("v1"))->Status(), OperationStatus::Failed);
    EXPECT_EQ(Run(package_->LoadRawFileAsync(kModule))->Status(), OperationStatus::Failed);
    EXPECT_TRUE(package_->GetAssetInfo(kModule).IsInvalid());
    // The refusals happen before any request is sent, so the URL log must stay empty.
    EXPECT_TRUE(urls_.empty());
}

TEST_F(AssetPackageTest, InitialisationWithoutRemoteServicesFails) {
    // Default parameters carry no remote services, so there would be nowhere to ask for a version.
    platform::assets::HostPlayModeParameters p;
    auto init = Run(package_->InitializeAsync(p));
    EXPECT_EQ(init->Status(), OperationStatus::Failed);
    EXPECT_FALSE(package_->IsInitialized());
}

TEST_F(AssetPackageTest, AnAbandonedInitialisationDoesNotDisturbALaterOne) {
    PublishDefault();
    auto first = package_->InitializeAsync(Parameters());
    auto second = package_->InitializeAsync(Parameters());
    // Drops the test's own reference while the work may be unfinished. The second initialisation
    // must still complete and leave the package initialised.
    first.reset();  // nobody waits for it any more
    Run(second);
    EXPECT_EQ(second->Status(), OperationStatus::Succeeded);
    EXPECT_TRUE(package_->IsInitialized());
}

TEST_F(AssetPackageTest, VersionFallsBackAfterAFailedMainTry) {
    PublishDefault();
    // Makes just the first version request fail, so success here proves that a second try was
    // made.
    server_->SetFailFirst(devserver::RequestKind::Version, 1);
    Run(package_->InitializeAsync(Parameters()));
    auto ok = Run(package_->RequestPackageVersionAsync(false, 30));
    EXPECT_EQ(ok->Status(), OperationStatus::Succeeded) << ok->Error();

    // Now both tries fail, and the error of the server reaches the caller.
    server_->SetFailFirst(devserver::RequestKind::Version, 2);
    auto failed = Run(package_->RequestPackageVersionAsync(false, 30));
    EXPECT_EQ(failed->Status(), OperationStatus::Failed);
    EXPECT_NE(failed->Error().find("HTTP 500"), std::string::npos) << failed->Error();
    // The successful request above also took two tries, so 2 holds because counting starts afresh
    // with SetFailFirst.
    EXPECT_EQ(server_->RequestCount(devserver::RequestKind::Version), 2);
}

TEST_F(AssetPackageTest, AnEmptyVersionFails) {
    // The content is only white space and becomes empty when trimmed. The temporary stream closes
    // at the end of the statement, so the file is complete before it is requested.
    std::ofstream(content_.Path() / (packageName_ + ".version")) << " \n";
    Run(package_->InitializeAsync(Parameters()));
    auto version = Run(package_->RequestPackageVersionAsync());
    EXPECT_EQ(version->Status(), OperationStatus::Failed);
    EXPECT_EQ(version->Error(), "Request package version failed: Package version is empty");
}

TEST_F(AssetPackageTest, MissingManifestFails) {
    PublishDefault();
    Run(package_->InitializeAsync(Parameters()));
    auto manifest = Run(package_->UpdatePackageManifestAsync("v2", 30));
    EXPECT_EQ(manifest->Status(), OperationStatus::Failed);
    EXPECT_NE(manifest->Error().find("HTTP 404"), std::string::npos) << manifest->Error();
    // Only v1 was published. The failed update leaves the package without any active version.
    EXPECT_EQ(package_->GetPackageVersion(), "");
}

// Manifests naming bundles that must not become cache paths.
TEST_F(AssetPackageTest, ManifestWithUnsafeBundleNamesIsRefused) {
    // A well-formed digest, so that the bundle name is the only thing wrong in these manifests.
    const std::string sha(64, 'a');
    // Path steps, separators of both kinds, an absolute path, the empty name, control characters
    // and an overlong name. "a..b" is refused although it is no path step. The name with a NUL is
    // built with its length, as the literal alone would end at the NUL.
    const std::string names[] = {"../x",
                                 "..",
                                 ".",
                                 "a/b",
                                 "/etc/passwd",
                                 "a\\b",
                                 "",
                                 "x\x01y",
                                 "a..b",
                                 std::string("a\0b", 3),
                                 "x\x7f",
                                 std::string(256, 'a')};
    Run(package_->InitializeAsync(Parameters()));
    int n = 0;
    for (const auto& name : names) {
        // A version of its own gives each case its own file and URL, so a result cannot come from
        // an earlier case.
        const std::string version = "bad" + std::to_string(++n);
        platform::Json manifest = {
            {"package", packageName_},
            {"version", version},
            {"bundles", {{{"name", name}, {"size", 1}, {"sha256", sha}, {"assets", {kModule}}}}}};
        std::ofstream(content_.Path() / (packageName_ + "_" + version + ".json"))
            << manifest.dump();
        auto op = Run(package_->UpdatePackageManifestAsync(version, 30));
        EXPECT_EQ(op->Status(), OperationStatus::Failed) << name;
        EXPECT_NE(op->Error().find("is not a safe file name"), std::string::npos) << op->Error();
        // A refused manifest must not be taken over in part: the module it lists stays unknown.
        EXPECT_TRUE(package_->GetAssetInfo(kModule).IsInvalid()) << name;
    }
    // Joined to the bundles folder, "../x" would name a file x directly in the cache root, which
    // is where this looks.
    EXPECT_FALSE(fs::exists(package_->CacheRoot() / "x"));
}

TEST_F(AssetPackageTest, ManifestContentIsValidated) {
    Run(package_->InitializeAsync(Parameters()));
    const std::string sha(64, 'a');
    // Builds a valid entry, so that a case using it fails only for the names or assets it passes.
    // Cases about the digest or the size spell the entry out.
    auto bundle = [&](const char* name, platform::Json assets) {
        return platform::Json{{"name", name}, {"size", 1}, {"sha256", sha}, {"assets", assets}};
    };
    // Each row breaks one rule and names the message it must cause. The largest size,
    // 18446744073709551615, is 2^64 - 1: it fits an unsigned 64-bit number but not a signed one.
    const struct {
        const char* what;
        platform::Json bundles;
        const char* error;
    } cases[] = {
        {"two assets", {bundle("a", {"x", "y"})}, "must list exactly one asset"},
        {"asset twice", {bundle("a", {"x"}), bundle("b", {"x"})}, "asset x is listed twice"},
        {"bundle twice", {bundle("a", {"x"}), bundle("a", {"y"})}, "bundle a is listed twice"},
        {"bad sha",
         {{{"name", "a"}, {"size", 1}, {"sha256", "zz"}, {"assets", {"x"}}}},
         "malformed sha256"},
        {"negative size",
         {{{"name", "a"}, {"size", -1}, {"sha256", sha}, {"assets", {"x"}}}},
         "no valid size"},
        {"size beyond 64 bits",
         {{{"name", "a"}, {"size", 18446744073709551615ULL}, {"sha256", sha}, {"assets", {"x"}}}},
         "no valid size"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string version = "m" + std::to_string(++n);
        platform::Json manifest = {
            {"package", packageName_}, {"version", version}, {"bundles", c.bundles}};
        std::ofstream(content_.Path() / (packageName_ + "_" + version + ".json"))
            << manifest.dump();
        auto op = Run(package_->UpdatePackageManifestAsync(version, 30));
        EXPECT_EQ(op->Status(), OperationStatus::Failed) << c.what;
        EXPECT_NE(op->Error().find(c.error), std::string::npos) << c.what << ": " << op->Error();
    }
    // A manifest of another version is refused too.
    Publish({{kModule, "x"}}, "v1");
    // The copy has the file name of v9 but still says v1 inside, so the download succeeds and the
    // check of the content must catch it.
    std::filesystem::copy_file(content_.Path() / (packageName_ + "_v1.json"),
                               content_.Path() / (packageName_ + "_v9.json"));
    auto op = Run(package_->UpdatePackageManifestAsync("v9", 30));
    EXPECT_NE(op->Error().find("manifest version is not \"v9\""), std::string::npos) << op->Error();
}

// A manifest larger than the cap (a setting, 16 MiB by default) is not
// downloaded whole: the try fails and nothing becomes active.
TEST_F(AssetPackageTest, ManifestOverTheCapIsRefused) {
    // 16 * 1024 * 1024 is 16777216 bytes.
    constexpr std::size_t kDefault = 16u * 1024u * 1024u;
    // Tests the cap and one byte more, for the default and for a setting: 4096 bytes pass with a
    // cap of 4096 and 4097 do not, so the limit itself is allowed.
    const struct {
        std::size_t setting;  // 0: the default
        std::size_t size;
        bool accepted;
    } rows[] = {
        {0, kDefault, true},
        {0, kDefault + 1, false},
        {4096, 4096, true},
        {4096, 4097, false},
    };
    // Has to be checked before the loop changes the setting.
    EXPECT_EQ(AssetSystem::MaxManifestBytes(), kDefault);
    Run(package_->InitializeAsync(Parameters()));
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.setting) + " / " + std::to_string(row.size));
        AssetSystem::SetMaxManifestBytes(row.setting);
        const std::string version = "cap" + std::to_string(++n);
        Publish({{kModule, ModuleBytes()}}, version);
        const fs::path file = content_.Path() / (packageName_ + "_" + version + ".json");
        std::string text;
        {
            // The inner scope closes this stream before the same file is rewritten below.
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        // The padding works only upwards: if the text were already longer, resize would cut the
        // JSON and the case would fail for the wrong reason.
        ASSERT_LT(text.size(), row.size);
        text.resize(row.size, ' ');  // still the same JSON
        // Binary mode keeps the file at exactly row.size bytes, which the cases one byte apart
        // depend on.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

        auto op = Run(package_->UpdatePackageManifestAsync(version, 30));
        if (row.accepted) {
            EXPECT_EQ(op->Status(), OperationStatus::Succeeded) << op->Error();
            EXPECT_EQ(package_->GetPackageVersion(), version);
        } else {
            EXPECT_EQ(op->Status(), OperationStatus::Failed);
            EXPECT_NE(op->Error().find("Response too large"), std::string::npos) << op->Error();
            // An earlier row may have made its version active, so the check is that the refused
            // one did not replace it.
            EXPECT_NE(package_->GetPackageVersion(), version);
        }
    }
}

// The manifest comes from outside: nesting deeper than 256 levels is
// malformed, however small the text.
TEST_F(AssetPackageTest, ManifestNestedDeeperThanTheLimitIsRefused) {
    // 256 and 257 mark the edge. With 50000 levels the added brackets still come to only about 100
    // KB, so depth and not size is what is refused.
    const struct {
        std::size_t levels;  // of the manifest, its own object counted
        bool accepted;
    } rows[] = {{256, true}, {257, false}, {50000, false}};
    Run(package_->InitializeAsync(Parameters()));
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.levels);
        const std::string version = "deep" + std::to_string(++n);
        Publish({{kModule, ModuleBytes()}}, version);
        const fs::path file = content_.Path() / (packageName_ + "_" + version + ".json");
        std::string text;
        {
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        // The manifest's own object is one level, so 256 levels need 255 nested arrays.
        const std::size_t arrays = row.levels - 1;
        // Position 1 is right behind the opening brace, and the trailing comma joins the new
        // member to the first existing one. With 3 levels the text would begin {"extra":[[]], and
        // go on as before.
        text.insert(1, R"("extra":)" + std::string(arrays, '[') + std::string(arrays, ']') + ",");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

        auto op = Run(package_->UpdatePackageManifestAsync(version, 30));
        if (row.accepted) {
            EXPECT_EQ(op->Status(), OperationStatus::Succeeded) << op->Error();
        } else {
            EXPECT_EQ(op->Status(), OperationStatus::Failed);
            // Too deep a text is reported like any other malformed manifest.
            EXPECT_NE(op->Error().find("is not a JSON object"), std::string::npos) << op->Error();
        }
    }
}

TEST_F(AssetPackageTest, UnsafeVersionTextIsRefused) {
    // The version text goes into the manifest's file name, so a text with path steps must be
    // stopped when it arrives from the server.
    std::ofstream(content_.Path() / (packageName_ + ".version")) << "../../etc";
    Run(package_->InitializeAsync(Parameters()));
    auto version = Run(package_->RequestPackageVersionAsync());
    EXPECT_EQ(version->Status(), OperationStatus::Failed);
    EXPECT_NE(version->Error().find("not a safe name"), std::string::npos);
    // The same holds for a version given by the caller, which need not come from a version
    // request.
    EXPECT_EQ(Run(package_->UpdatePackageManifestAsync("../v1"))->Status(),
              OperationStatus::Failed);
}

}  // namespace
}  // namespace assettest
