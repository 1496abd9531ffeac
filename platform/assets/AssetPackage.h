#pragma once
// One named asset package: initialised in host play mode, then given a
// version and its manifest; its bundles live in a cache folder. Main thread
// only. Operations need a current Player (data folder, clock, driver).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetInfo.h"
#include "platform/assets/InitializeParameters.h"
#include "platform/assets/Operations.h"

namespace platform::assets {

namespace detail {
struct PackageState;
}

class AssetPackage {
public:
    explicit AssetPackage(std::string name);
    ~AssetPackage();
    AssetPackage(const AssetPackage&) = delete;
    AssetPackage& operator=(const AssetPackage&) = delete;

    const std::string& PackageName() const;

    // Each call starts a new initialisation; the latest one to succeed sets
    // the package's file system. An earlier one that is still running does
    // not disturb a later one.
    std::shared_ptr<InitializationOperation> InitializeAsync(
        const HostPlayModeParameters& parameters);
    bool IsInitialized() const;

    // Version request: GET of "<package>.version"; with appendTimeTicks the
    // URL carries "?t=<UTC ms>" ("&t=" when it already has a query).
    std::shared_ptr<RequestPackageVersionOperation> RequestPackageVersionAsync(
        bool appendTimeTicks = true, int timeoutSeconds = 60);
    // Fetches and activates the manifest of `packageVersion`.
    std::shared_ptr<UpdatePackageManifestOperation> UpdatePackageManifestAsync(
        const std::string& packageVersion, int timeoutSeconds = 60);
    // Version of the active manifest; empty when there is none.
    std::string GetPackageVersion() const;

    // Looks `location` up in the active manifest.
    AssetInfo GetAssetInfo(std::string_view location) const;
    bool CheckLocationValid(std::string_view location) const {
        return !GetAssetInfo(location).IsInvalid();
    }
    // SHA-256 (lower-case hex) of the bundle that holds `location`, as the
    // manifest lists it; nullopt for an unknown location.
    std::optional<std::string> GetBundleSha256(std::string_view location) const;

    // A downloader for the bundles of these assets that the cache lacks.
    // Invalid infos are skipped.
    std::shared_ptr<ResourceDownloaderOperation> CreateBundleDownloader(
        const std::vector<AssetInfo>& assets, int downloadingMaxNumber, int failedTryAgain,
        int timeoutSeconds = 60);
    std::shared_ptr<ResourceDownloaderOperation> CreateBundleDownloader(const AssetInfo& asset,
                                                                        int downloadingMaxNumber,
                                                                        int failedTryAgain,
                                                                        int timeoutSeconds = 60);

    std::shared_ptr<RawFileHandle> LoadRawFileAsync(std::string_view location, int priority = 0);

    // Removes the cached file of the bundle that holds `location` (for
    // example after its bytes failed a check), so the next download fetches
    // it again. True when a file was removed.
    bool ClearCachedBundle(std::string_view location);
    // Cache root of the initialised file system; empty before.
    std::filesystem::path CacheRoot() const;

private:
    std::shared_ptr<detail::PackageState> state_;
};

}  // namespace platform::assets
