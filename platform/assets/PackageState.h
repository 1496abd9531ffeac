#pragma once
// Internals shared by AssetPackage and its operations. Main thread only.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/assets/InitializeParameters.h"
#include "platform/assets/PackageManifest.h"

namespace platform::assets::detail {

// The cache file system of an initialised package: bundles live in
// "<root>/bundles/<name>", downloads are written to "<root>/temp/<name>"
// first and renamed into place.
class CacheFileSystem {
public:
    CacheFileSystem(std::filesystem::path root, FileVerifyLevel level,
                    std::shared_ptr<const IRemoteServices> remote);

    const std::filesystem::path& Root() const { return root_; }
    FileVerifyLevel Level() const { return level_; }
    const IRemoteServices& Remote() const { return *remote_; }

    // Cache path of a bundle; nullopt for a name that is not safe or would
    // leave the root.
    std::optional<std::filesystem::path> BundlePath(const std::string& name) const;
    // Whether the cached file passes the check of the verify level.
    bool IsCached(const BundleInfo& bundle) const;
    // Stores downloaded bytes; returns an error text or empty.
    std::string Store(const BundleInfo& bundle, const std::string& bytes) const;
    bool Remove(const BundleInfo& bundle) const;

private:
    std::optional<std::filesystem::path> PathUnder(const std::string& folder,
                                                   const std::string& name) const;

    std::filesystem::path root_;
    FileVerifyLevel level_;
    std::shared_ptr<const IRemoteServices> remote_;
};

// Checks downloaded bytes against the manifest entry; error text or empty.
std::string VerifyBundleBytes(const BundleInfo& bundle, const std::string& bytes);

struct PackageState {
    std::string name;
    std::shared_ptr<const CacheFileSystem> fileSystem;  // set by a successful initialisation
    std::shared_ptr<const PackageManifest> manifest;    // set by a manifest update
};

}  // namespace platform::assets::detail
