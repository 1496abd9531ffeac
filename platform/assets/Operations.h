#pragma once
// The operations an AssetPackage starts. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <filesystem>
#include <optional>

#include "platform/assets/AsyncOperation.h"
#include "platform/assets/InitializeParameters.h"
#include "platform/assets/PackageManifest.h"

namespace platform::assets {

class AssetPackage;
namespace detail {
struct PackageState;
class CacheFileSystem;
class RemoteFileFetch;
}  // namespace detail

// Creates the cache folders and sets the package's file system; ends in the
// frame after it starts.
class InitializationOperation final : public AsyncOperation {
public:
    InitializationOperation(std::shared_ptr<detail::PackageState> state,
                            HostPlayModeParameters parameters);

private:
    void OnStart() override;
    void OnUpdate() override;
    std::shared_ptr<detail::PackageState> state_;
    HostPlayModeParameters parameters_;
    std::filesystem::path root_;
};

// Fetches "<package>.version"; PackageVersion() is the trimmed text.
class RequestPackageVersionOperation final : public AsyncOperation {
public:
    RequestPackageVersionOperation(std::shared_ptr<detail::PackageState> state,
                                   bool appendTimeTicks, int timeoutSeconds);
    ~RequestPackageVersionOperation() override;
    const std::string& PackageVersion() const { return version_; }

private:
    void OnStart() override;
    void OnUpdate() override;
    std::shared_ptr<detail::PackageState> state_;
    bool appendTimeTicks_;
    int timeoutSeconds_;
    std::shared_ptr<const detail::CacheFileSystem> fs_;
    std::unique_ptr<detail::RemoteFileFetch> fetch_;
    std::string version_;
};

// Fetches "<package>_<version>.json" (at most AssetSystem::MaxManifestBytes),
// validates it off the main thread and makes it the active manifest of the
// package.
class UpdatePackageManifestOperation final : public AsyncOperation {
public:
    UpdatePackageManifestOperation(std::shared_ptr<detail::PackageState> state, std::string version,
                                   int timeoutSeconds);
    ~UpdatePackageManifestOperation() override;

private:
    void OnStart() override;
    void OnUpdate() override;
    std::shared_ptr<detail::PackageState> state_;
    std::string version_;
    int timeoutSeconds_;
    std::shared_ptr<const detail::CacheFileSystem> fs_;
    // Written by the fetch's check on its worker, read once the fetch is done.
    std::shared_ptr<std::optional<PackageManifest>> manifest_;
    std::unique_ptr<detail::RemoteFileFetch> fetch_;
};

// Downloads the bundles of some assets that are not in the cache (checked at
// the package's verify level when the downloader is created). Nothing
// happens until BeginDownload(). Each file gets 1 + failedTryAgain tries,
// alternating the main and the fallback URL; a file that still fails calls
// OnDownloadError once and fails the downloader (the running files finish).
class ResourceDownloaderOperation final : public AsyncOperation {
public:
    using ErrorCallback =
        std::function<void(const std::string& fileName, const std::string& error)>;

    ResourceDownloaderOperation(std::shared_ptr<detail::PackageState> state,
                                std::vector<std::string> bundleNames, int downloadingMaxNumber,
                                int failedTryAgain, int timeoutSeconds);
    ~ResourceDownloaderOperation() override;

    int TotalDownloadCount() const { return static_cast<int>(files_.size()); }
    std::int64_t TotalDownloadBytes() const { return totalBytes_; }
    int CurrentDownloadCount() const { return doneCount_; }
    std::int64_t CurrentDownloadBytes() const { return doneBytes_; }

    ErrorCallback OnDownloadError;

    // Starts the download; with nothing to download it succeeds at once.
    void BeginDownload();

private:
    struct File;
    void OnStart() override;
    void OnUpdate() override;
    std::shared_ptr<detail::PackageState> state_;
    std::shared_ptr<const detail::CacheFileSystem> fs_;
    std::shared_ptr<const PackageManifest> manifest_;
    std::vector<std::unique_ptr<File>> files_;
    int maxNumber_;
    int tries_;
    int timeoutSeconds_;
    std::int64_t totalBytes_ = 0;
    int doneCount_ = 0;
    std::int64_t doneBytes_ = 0;
    std::string firstError_;
    bool begun_ = false;
};

// Loads the bytes of a raw-file asset: downloads its bundle first when the
// cache does not hold it (checked at the package's verify level), then
// reads the cached file (its size must match the manifest). The read and
// the bytes' SHA-256 run on the shared network thread; the handle, polled
// on the main thread, completes at a later frame.
class RawFileHandle final : public AsyncOperation {
public:
    static constexpr int kOnDemandTryAgain = 1;
    static constexpr int kOnDemandTimeoutSeconds = 60;

    RawFileHandle(std::shared_ptr<detail::PackageState> state, std::string location, int priority);
    ~RawFileHandle() override;

    // The loaded bytes; null before success and after Release().
    std::shared_ptr<const std::string> GetRawFileData() const { return data_; }
    // The SHA-256 (32 raw bytes) of those bytes, computed beside the read;
    // empty before success and after Release().
    const std::string& GetRawFileSha256() const { return sha256_; }
    // The error text of a failed load (same as Error()); empty otherwise.
    const std::string& LastError() const { return Error(); }
    // Drops the loaded bytes; the handle stays done.
    void Release() {
        data_.reset();
        sha256_.clear();
        released_ = true;
    }
    bool IsReleased() const { return released_; }
    int Priority() const { return priority_; }

private:
    struct Read;
    void OnStart() override;
    void OnUpdate() override;
    void StartRead();
    std::shared_ptr<detail::PackageState> state_;
    std::string location_;
    int priority_;
    std::shared_ptr<const detail::CacheFileSystem> fs_;
    std::shared_ptr<const PackageManifest> manifest_;
    const BundleInfo* bundle_ = nullptr;  // in manifest_
    std::shared_ptr<ResourceDownloaderOperation> download_;
    std::shared_ptr<Read> read_;  // shared with the read's job
    std::shared_ptr<const std::string> data_;
    std::string sha256_;
    bool released_ = false;
};

}  // namespace platform::assets
