/*
 * Runs a package's slow work in steps of one frame: preparing the cache, fetching the version text
 * and the manifest, downloading bundles and loading one bundle's bytes. OnStart checks what an
 * operation needs, and OnUpdate then polls until it can succeed or fail. The operations meet in
 * the shared PackageState: initialisation sets its file system, a manifest update sets its
 * manifest, and downloads and raw file loads use both. They copy those pointers when they begin,
 * so a later replacement in the state does not disturb work under way. A raw file load runs its
 * own downloader when the bundle is not cached.
 */
#include "platform/assets/Operations.h"

#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/assets/AssetSystem.h"
#include "platform/assets/PackageState.h"
#include "platform/assets/RemoteFileFetch.h"
#include "platform/base/Crypto.h"
#include "platform/base/Text.h"
#include "platform/base/UniqueFd.h"
#include "platform/engine/Player.h"
#include "platform/net/BackgroundWork.h"

namespace platform::assets {

namespace {

// Version and manifest files get one main and one fallback try.
constexpr int kMetaFileTries = 2;

std::string NotInitialised(const detail::PackageState& s) {
    return "Package is not initialised: " + s.name;
}

}  // namespace

// ---- InitializationOperation -------------------------------------------------

InitializationOperation::InitializationOperation(std::shared_ptr<detail::PackageState> state,
                                                 HostPlayModeParameters parameters)
    : state_(std::move(state)), parameters_(std::move(parameters)) {}

void InitializationOperation::OnStart() {
    const CacheFileSystemParameters& p = parameters_.cacheFileSystem;
    if (!p.remoteServices) {
        Fail("The cache file system needs remote services");
        return;
    }
    // A package named "base" gets "<data folder>/base" by default. A given root folder is used as
    // it stands, without the package name added.
    root_ = p.rootFolder.empty() ? Player::Current().DataFolder() / state_->name : p.rootFolder;
}

void InitializationOperation::OnUpdate() {
    std::error_code ec;
    // The error_code overloads report a failure without throwing, and a folder that already exists
    // is no error, so an existing cache is kept.
    std::filesystem::create_directories(root_ / "bundles", ec);
    // This call would reset `ec` and hide a failure of the first one, so it runs only after a
    // success.
    if (!ec)
        std::filesystem::create_directories(root_ / "temp", ec);
    if (ec) {
        Fail("Cannot create the cache folder " + root_.string() + ": " + ec.message());
        return;
    }
    const CacheFileSystemParameters& p = parameters_.cacheFileSystem;
    // Set only once both folders exist, because the other operations take a non-null file system
    // as the sign of an initialised package.
    state_->fileSystem =
        std::make_shared<detail::CacheFileSystem>(root_, p.verifyLevel, p.remoteServices);
    AssetSystem::Log(LogLevel::Info,
                     "[AssetSystem] Package " + state_->name + " initialised at " + root_.string());
    Succeed();
}

// ---- RequestPackageVersionOperation ------------------------------------------

RequestPackageVersionOperation::RequestPackageVersionOperation(
    std::shared_ptr<detail::PackageState> state, bool appendTimeTicks, int timeoutSeconds)
    : state_(std::move(state)),
      appendTimeTicks_(appendTimeTicks),
      timeoutSeconds_(timeoutSeconds) {}

// Defined here because the header only forward-declares RemoteFileFetch, and unique_ptr needs the
// complete type to delete it.
RequestPackageVersionOperation::~RequestPackageVersionOperation() = default;

void RequestPackageVersionOperation::OnStart() {
    if (!state_->fileSystem) {
        Fail(NotInitialised(*state_));
        return;
    }
    fs_ = state_->fileSystem;
    std::string query;
    // The changing number makes the query differ between requests, so a cache keyed by the full
    // URL does not answer with an old version.
    if (appendTimeTicks_)
        query = "t=" + std::to_string(Player::Current().Clock().UtcNowMs());
    fetch_ = std::make_unique<detail::RemoteFileFetch>(
        fs_->Remote(), VersionFileName(state_->name), kMetaFileTries, timeoutSeconds_,
        std::move(query), [](const std::string& bytes) {
            // The check judges the trimmed text, so "1.2" followed by a newline counts as "1.2".
            // An empty return value means the bytes are accepted.
            const std::string v = TrimAscii(bytes);
            if (v.empty())
                return std::string("Package version is empty");
            // The version later becomes part of the manifest's file name, so it must already be
            // usable as one.
            if (!IsSafeFileName(v))
                return "Package version is not a safe name: " + SanitizeUtf8(v);
            return std::string();
        });
}

void RequestPackageVersionOperation::OnUpdate() {
    if (!fetch_->Poll())
        return;
    if (!fetch_->Succeeded()) {
        Fail("Request package version failed: " + fetch_->Error());
        return;
    }
    // The fetch keeps the raw bytes, so they are trimmed again to get the same text the check
    // accepted.
    version_ = TrimAscii(fetch_->Bytes());
    Succeed();
}

// ---- UpdatePackageManifestOperation ------------------------------------------

UpdatePackageManifestOperation::UpdatePackageManifestOperation(
    std::shared_ptr<detail::PackageState> state, std::string version, int timeoutSeconds)
    : state_(std::move(state)), version_(std::move(version)), timeoutSeconds_(timeoutSeconds) {}

UpdatePackageManifestOperation::~UpdatePackageManifestOperation() = default;

void UpdatePackageManifestOperation::OnStart() {
    if (!state_->fileSystem) {
        Fail(NotInitialised(*state_));
        return;
    }
    // The version comes from the caller and need not have passed through
    // RequestPackageVersionOperation, so it is checked before it goes into a file name.
    if (!IsSafeFileName(version_)) {
        Fail("Package version is not a safe name: " + SanitizeUtf8(version_));
        return;
    }
    fs_ = state_->fileSystem;
    // Parsing is the check (on the fetch's worker thread), so a bad manifest
    // from the main server is tried again from the fallback.
    manifest_ = std::make_shared<std::optional<PackageManifest>>();
    // The check captures copies and a shared result slot, not `this`, so it touches no member of
    // the operation from the worker thread. Each try overwrites the slot: a malformed main copy
    // leaves nullopt there, and a good fallback copy then fills it.
    fetch_ = std::make_unique<detail::RemoteFileFetch>(
        fs_->Remote(), ManifestFileName(state_->name, version_), kMetaFileTries, timeoutSeconds_,
        std::string(),
        [parsed = manifest_, name = state_->name, version = version_](const std::string& bytes) {
            std::string error;
            *parsed = PackageManifest::Parse(bytes, name, version, error);
            return *parsed ? std::string()
                           : "Invalid manifest " + ManifestFileName(name, version) + ": " + error;
        },
        AssetSystem::MaxManifestBytes());
}

void UpdatePackageManifestOperation::OnUpdate() {
    if (!fetch_->Poll())
        return;
    if (!fetch_->Succeeded()) {
        Fail("Update package manifest failed: " + fetch_->Error());
        return;
    }
    // The first dereference reaches the shared slot and the second the optional, which is filled
    // because the fetch succeeds only when the check accepted the bytes. The value is moved out,
    // so the slot must not be read again. Holders of the previous manifest keep their own pointer.
    state_->manifest = std::make_shared<const PackageManifest>(std::move(**manifest_));
    Succeed();
}

// ---- ResourceDownloaderOperation ---------------------------------------------

struct ResourceDownloaderOperation::File {
    // A file waits while `fetch` is null and `finished` is false, runs while `fetch` is set, and
    // has ended, stored or failed, once `finished` is true.
    BundleInfo bundle;
    std::unique_ptr<detail::RemoteFileFetch> fetch;
    bool finished = false;
};

// Out-of-range limits are clamped: a parallel count of 0 becomes 1, and a retry count of -1 gives
// one try, while 3 gives four. The files to download are fixed here and not checked again in
// BeginDownload.
ResourceDownloaderOperation::ResourceDownloaderOperation(
    std::shared_ptr<detail::PackageState> state, std::vector<std::string> bundleNames,
    int downloadingMaxNumber, int failedTryAgain, int timeoutSeconds)
    : state_(std::move(state)),
      maxNumber_(downloadingMaxNumber < 1 ? 1 : downloadingMaxNumber),
      tries_(1 + (failedTryAgain < 0 ? 0 : failedTryAgain)),
      timeoutSeconds_(timeoutSeconds) {
    fs_ = state_->fileSystem;
    manifest_ = state_->manifest;
    // The file list then stays empty, so BeginDownload ends at once.
    if (!fs_ || !manifest_)
        return;
    for (const auto& name : bundleNames) {
        for (const auto& b : manifest_->Bundles()) {
            // A name the manifest does not list adds nothing. At the High level IsCached reads and
            // hashes the whole file, so this step can be slow for large bundles.
            if (b.name == name && !fs_->IsCached(b)) {
                files_.push_back(std::make_unique<File>(File{b, nullptr, false}));
                totalBytes_ += b.size;
            }
        }
    }
}

ResourceDownloaderOperation::~ResourceDownloaderOperation() = default;

// Start needs an owning shared_ptr, which does not exist yet inside the constructor, so starting
// is a separate call.
void ResourceDownloaderOperation::BeginDownload() {
    Start();
}

void ResourceDownloaderOperation::OnStart() {
    if (files_.empty())
        Succeed();
}

// One pass polls the running files and fills free slots in list order. Started files always come
// before waiting ones, so `running` is complete when a waiting file is reached. With a limit of 2
// and files A, B and C, the first pass starts A and B; when A ends, a later pass counts only B and
// starts C in the same frame.
void ResourceDownloaderOperation::OnUpdate() {
    int running = 0;
    bool pending = false;
    for (auto& f : files_) {
        if (f->finished)
            continue;
        if (!f->fetch) {
            // After a failure no new file starts; the running ones finish.
            if (!firstError_.empty() || running >= maxNumber_) {
                // A waiting file keeps the operation open only while nothing has failed; after a
                // failure it will never start.
                pending = pending || firstError_.empty();
                continue;
            }
            const BundleInfo& b = f->bundle;
            f->fetch = std::make_unique<detail::RemoteFileFetch>(
                fs_->Remote(), b.name, tries_, timeoutSeconds_, std::string(),
                [&b](const std::string& bytes) { return detail::VerifyBundleBytes(b, bytes); });
        }
        if (!f->fetch->Poll()) {
            ++running;
            continue;
        }
        f->finished = true;
        std::string error = f->fetch->Error();
        // A failed store counts as a failed file and is not tried again, since the tries belong to
        // the fetch.
        if (error.empty())
            error = fs_->Store(f->bundle, f->fetch->Bytes());
        // Releases the fetch with its bytes now; `error` is a copy and stays valid.
        f->fetch.reset();
        if (error.empty()) {
            ++doneCount_;
            doneBytes_ += f->bundle.size;
            AssetSystem::Log(LogLevel::Info, "[AssetSystem] Downloaded " + f->bundle.name);
            continue;
        }
        AssetSystem::Log(LogLevel::Warning,
                         "[AssetSystem] Download failed: " + f->bundle.name + ", " + error);
        if (OnDownloadError)
            OnDownloadError(f->bundle.name, error);
        // Other running files may fail too. Each is logged and passed to the callback, but the
        // operation reports the first.
        if (firstError_.empty())
            firstError_ = "Failed to download " + f->bundle.name + ": " + error;
    }
    // If A fails while B runs and C waits, the operation stays open for B and then fails without
    // starting C.
    if (running > 0 || pending)
        return;
    if (firstError_.empty()) {
        Succeed();
    } else {
        Fail(firstError_);
    }
}

// ---- RawFileHandle -----------------------------------------------------------

RawFileHandle::RawFileHandle(std::shared_ptr<detail::PackageState> state, std::string location,
                             int priority)
    : state_(std::move(state)), location_(std::move(location)), priority_(priority) {}

RawFileHandle::~RawFileHandle() = default;

void RawFileHandle::OnStart() {
    fs_ = state_->fileSystem;
    manifest_ = state_->manifest;
    if (!fs_) {
        Fail(NotInitialised(*state_));
        return;
    }
    // A missing manifest is reported like an unknown location. The result points into `manifest_`,
    // which this handle keeps alive even if the package switches to another manifest.
    bundle_ = manifest_ ? manifest_->FindBundleOfAsset(location_) : nullptr;
    if (!bundle_) {
        Fail("Location not found in manifest: " + location_);
        return;
    }
    if (!fs_->IsCached(*bundle_)) {
        // The bundle is fetched on demand with the downloader's checks.
        download_ = std::make_shared<ResourceDownloaderOperation>(
            state_, std::vector<std::string>{bundle_->name}, 1, kOnDemandTryAgain,
            kOnDemandTimeoutSeconds);
        download_->BeginDownload();
    }
}

// The read's outcome. Written by the job on the shared network thread,
// read on the main thread once `done`; guarded by `mutex`.
struct RawFileHandle::Read {
    std::mutex mutex;
    bool done = false;
    // Stays empty when the file could not be read, which differs from an empty file.
    std::optional<std::string> bytes;
    std::string sha256;
};

void RawFileHandle::StartRead() {
    read_ = std::make_shared<Read>();
    const auto path = fs_->BundlePath(bundle_->name);
    // Without a path no job starts; the finished but empty result makes OnUpdate report a read
    // failure. No lock is needed because no other thread has the object yet.
    if (!path) {
        read_->done = true;
        return;
    }
    // The job owns a share of the result and a copy of the path, so it does not depend on the
    // handle. Reading and hashing happen before the lock is taken, which keeps the main thread
    // from waiting on the disk.
    platform::RunInBackground([read = read_, path = *path] {
        std::optional<std::string> bytes = ReadWholeFile(path);
        std::string digest = bytes ? Sha256(*bytes) : std::string();
        std::lock_guard lock(read->mutex);
        read->bytes = std::move(bytes);
        read->sha256 = std::move(digest);
        read->done = true;
    });
}

void RawFileHandle::OnUpdate() {
    if (download_ && !download_->IsDone())
        return;
    if (download_ && download_->Status() == OperationStatus::Failed) {
        Fail(download_->Error());
        return;
    }
    // `read_` also marks that the read has begun, so later frames only poll it.
    if (!read_)
        StartRead();
    std::optional<std::string> bytes;
    std::string digest;
    {
        std::lock_guard lock(read_->mutex);
        if (!read_->done)
            return;
        // Moving out under the lock is enough, because every path below ends the operation and
        // nothing reads the result again.
        bytes = std::move(read_->bytes);
        digest = std::move(read_->sha256);
    }
    if (!bytes) {
        Fail("Cannot read cached bundle " + bundle_->name);
        return;
    }
    auto data = std::make_shared<const std::string>(std::move(*bytes));
    // The Low level accepts a file by its existence alone, so a cached file of 90 bytes listed as
    // 100 is caught here.
    if (static_cast<std::int64_t>(data->size()) != bundle_->size) {
        Fail("Cached bundle " + bundle_->name + " has " + std::to_string(data->size()) +
             " bytes, expected " + std::to_string(bundle_->size));
        return;
    }
    // Release() may have been called during the load. The bytes are then dropped, and the
    // operation still succeeds with null data.
    if (!released_) {
        data_ = std::move(data);
        sha256_ = std::move(digest);
    }
    Succeed();
}

}  // namespace platform::assets
