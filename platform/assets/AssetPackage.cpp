/*
 * Fronts one package: lookups answer at once from the state object, while longer work goes to
 * operations that are given the same state. Initialising brings the file system and a manifest
 * update brings the manifest; until then the lookups return an empty or invalid result and do not
 * throw. The usual order is therefore to initialise, request a version, update the manifest with
 * it, and then look up assets, download their bundles and load raw files.
 */
#include "platform/assets/AssetPackage.h"

#include <set>

#include "platform/assets/PackageState.h"

namespace platform::assets {

namespace {

// The operation must already be owned by a shared_ptr when Start runs, because Start calls
// shared_from_this; that is why starting is not left to a constructor. An operation that finishes
// inside Start is returned already done.
template <class Op, class... Args>
std::shared_ptr<Op> StartOperation(Args&&... args) {
    auto op = std::make_shared<Op>(std::forward<Args>(args)...);
    op->Start();
    return op;
}

}  // namespace

AssetPackage::AssetPackage(std::string name) : state_(std::make_shared<detail::PackageState>()) {
    state_->name = std::move(name);
}

AssetPackage::~AssetPackage() = default;

const std::string& AssetPackage::PackageName() const {
    return state_->name;
}

std::shared_ptr<InitializationOperation> AssetPackage::InitializeAsync(
    const HostPlayModeParameters& parameters) {
    return StartOperation<InitializationOperation>(state_, parameters);
}

bool AssetPackage::IsInitialized() const {
    return state_->fileSystem != nullptr;
}

std::shared_ptr<RequestPackageVersionOperation> AssetPackage::RequestPackageVersionAsync(
    bool appendTimeTicks, int timeoutSeconds) {
    return StartOperation<RequestPackageVersionOperation>(state_, appendTimeTicks, timeoutSeconds);
}

std::shared_ptr<UpdatePackageManifestOperation> AssetPackage::UpdatePackageManifestAsync(
    const std::string& packageVersion, int timeoutSeconds) {
    return StartOperation<UpdatePackageManifestOperation>(state_, packageVersion, timeoutSeconds);
}

std::string AssetPackage::GetPackageVersion() const {
    return state_->manifest ? state_->manifest->PackageVersion() : std::string();
}

AssetInfo AssetPackage::GetAssetInfo(std::string_view location) const {
    if (!state_->manifest)
        return AssetInfo::Invalid(std::string(location), "No active manifest");
    const BundleInfo* b = state_->manifest->FindBundleOfAsset(location);
    if (!b)
        return AssetInfo::Invalid(std::string(location), "Location not found in manifest");
    // The result holds its own strings, so it stays readable after another manifest becomes
    // active, though it then still describes the old one.
    return AssetInfo::Of(std::string(location), b->name, b->size, b->sha256);
}

std::optional<std::string> AssetPackage::GetBundleSha256(std::string_view location) const {
    AssetInfo info = GetAssetInfo(location);
    if (info.IsInvalid())
        return std::nullopt;
    return info.BundleSha256();
}

std::shared_ptr<ResourceDownloaderOperation> AssetPackage::CreateBundleDownloader(
    const std::vector<AssetInfo>& assets, int downloadingMaxNumber, int failedTryAgain,
    int timeoutSeconds) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const auto& a : assets) {
        // The set drops repeated bundles while the vector keeps the order of first appearance:
        // assets in bundles A, B, A give the names A, B. The validity test comes first so that an
        // invalid info's empty bundle name never enters the list.
        if (!a.IsInvalid() && seen.insert(a.BundleName()).second)
            names.push_back(a.BundleName());
    }
    // Not started: BeginDownload starts it.
    return std::make_shared<ResourceDownloaderOperation>(
        state_, std::move(names), downloadingMaxNumber, failedTryAgain, timeoutSeconds);
}

std::shared_ptr<ResourceDownloaderOperation> AssetPackage::CreateBundleDownloader(
    const AssetInfo& asset, int downloadingMaxNumber, int failedTryAgain, int timeoutSeconds) {
    // An invalid asset is filtered out by the list overload, which leaves a downloader with no
    // bundle names.
    return CreateBundleDownloader(std::vector<AssetInfo>{asset}, downloadingMaxNumber,
                                  failedTryAgain, timeoutSeconds);
}

std::shared_ptr<RawFileHandle> AssetPackage::LoadRawFileAsync(std::string_view location,
                                                              int priority) {
    return StartOperation<RawFileHandle>(state_, std::string(location), priority);
}

// False covers several cases: no file system, no manifest, an unknown location, or nothing
// removed. The cached file is that of the whole bundle, so other assets held in the same bundle
// lose their cached bytes too.
bool AssetPackage::ClearCachedBundle(std::string_view location) {
    if (!state_->fileSystem || !state_->manifest)
        return false;
    const BundleInfo* b = state_->manifest->FindBundleOfAsset(location);
    return b && state_->fileSystem->Remove(*b);
}

std::filesystem::path AssetPackage::CacheRoot() const {
    return state_->fileSystem ? state_->fileSystem->Root() : std::filesystem::path();
}

}  // namespace platform::assets
