/*
 * Boots the app: prepares the asset package, registers the AOT metadata, downloads and checks the
 * game-logic module, then calls the game's entry method by reflection. Run wraps Boot and turns
 * its exceptions into a boot state, while Boot sets the state for the endings it reaches itself.
 * The package stages share one retry loop and the module has its own, since its download and its
 * load are repeated together. The stages depend on their order through the package pointer, the
 * package version and the destroy token, and each reports to the launch trace.
 */
#include "launcher/AppEntry.h"

#include <atomic>
#include <memory>
#include <utility>

#include "launcher/AOTMetadataLoader.h"
#include "launcher/AppChannel.h"
#include "launcher/AppConfig.h"
#include "launcher/AppRemoteServices.h"
#include "launcher/LaunchTraceGuard.h"
#include "launcher/LaunchTraceStage.h"
#include "platform/assets/AssetSystem.h"
#include "platform/base/Crypto.h"
#include "platform/base/Format.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "platform/modules/ReflectionError.h"
#include "platform/net/BackgroundWork.h"
#include "platform/net/WebRequest.h"

namespace Quorvel::Launcher {

namespace {

namespace assets = platform::assets;
namespace modules = platform::modules;
using platform::CancellationToken;
using platform::OperationCanceledException;

platform::EngineLog& Log() {
    return platform::Player::Current().Log();
}

std::string DescribeError(const std::exception& e) {
    return modules::ErrorTypeName(e) + ": " + e.what();
}

// Waits for an asset operation; a cancellation is passed on. Yields the
// error text of a wait that raised or of an operation that did not succeed,
// nullopt on success.
platform::Task<std::optional<std::string>> AwaitOperation(
    std::shared_ptr<assets::AsyncOperation> op, CancellationToken token) {
    std::optional<std::string> error;
    try {
        // GCC 12 destroys a closure temporary of a co_await expression twice:
        // capture nothing that has a destructor.
        co_await platform::WaitUntil([raw = op.get()] { return raw->IsDone(); }, token);
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        error = e.what();
    }
    // An error raised by the wait takes precedence, as the operation may not have finished then.
    if (!error && op->Status() != assets::OperationStatus::Succeeded) {
        // An operation that failed without a message yields its status name, so a failure does not
        // end up as an empty log text.
        error = op->Error().empty() ? std::string(assets::ToString(op->Status())) : op->Error();
    }
    co_return error;
}

// The module bytes must match the SHA-256 the manifest lists for them before
// they are loaded, whatever the cache's verify level. A mismatching cached
// file is removed so that the next attempt downloads it again.
// `digest` is the bytes' SHA-256 (raw).
std::optional<std::string> CheckModuleBytes(assets::AssetPackage& package,
                                            const std::string& location, const std::string& digest) {
    // Without a listed digest there is nothing to compare with, so the module is refused, but its
    // cached file is left alone.
    const std::optional<std::string> expected = package.GetBundleSha256(location);
    if (!expected) {
        return "Hot update DLL has no SHA-256 in the manifest: " + location;
    }
    const std::string actual = platform::ToHex(digest);
    // An exact text comparison: the manifest's digest must be written in the same letter case that
    // ToHex produces.
    if (actual == *expected) {
        return std::nullopt;
    }
    package.ClearCachedBundle(location);
    return "Hot update DLL failed the SHA-256 check: " + location + " (expected " + *expected +
           ", got " + actual + "); removed from the cache";
}

// Writes the memory file the checked module loads from on the shared
// network thread (Assembly::Stage), leaving the main thread the load alone.
platform::Task<void> StageModuleImage(std::shared_ptr<const std::string> bytes,
                                      CancellationToken token) {
    // The flag is shared with the background task, as are the bytes. If the wait below is
    // cancelled, this coroutine's frame goes away while the task may still be running, and its own
    // shares keep both valid.
    auto done = std::make_shared<std::atomic<bool>>(false);
    platform::RunInBackground([bytes, done] {
        modules::Assembly::Stage(*bytes);
        // Set after Stage has returned, so the waiting side goes on only once the image is
        // written.
        done->store(true);
    });
    // GCC 12: the condition's closure captures nothing with a destructor.
    co_await platform::WaitUntil([raw = done.get()] { return raw->load(); }, token);
}

}  // namespace

// Spawns the boot as a coroutine, so Start does not wait for the launch to finish.
void AppEntry::Start() {
    platform::Spawn(Run());
}

// The outer boundary of the boot. A normal return of Boot needs no assignment here, because Boot
// has already set GaveUp or HandedOver; only the endings by exception are translated into a state.
platform::Task<void> AppEntry::Run() {
    bootState = BootState::Running;
    try {
        co_await Boot();
    } catch (const OperationCanceledException&) {
        // Destroyed: nothing is recorded or logged.
        bootState = BootState::Canceled;
        co_return;
    } catch (const std::exception& e) {
        bootState = BootState::Failed;
        const std::string text = DescribeError(e);
        // Boot does not say which stage an exception came from, so it is recorded under the
        // launcher's own stage with the type and message as text.
        launchTrace.StageFail(LaunchTraceStage::LauncherStart, "unknown", text);
        Log().Error("[AppEntry] Launch failed: " + text);
    } catch (...) {
        bootState = BootState::Failed;
        launchTrace.StageFail(LaunchTraceStage::LauncherStart, "unknown",
                              "Exception: unknown error");
        Log().Error("[AppEntry] Launch failed: Exception: unknown error");
    }
}

platform::Task<void> AppEntry::Boot() {
    // Taken before anything else, because the waits and retries below use this token to stop when
    // the object is destroyed.
    destroyToken = DestroyToken();
    launchTrace.Begin();
    // The guard gets a pointer to this object's trace rather than a copy, so both work on the same
    // record.
    Owner().AddComponent<LaunchTraceGuard>().Init(&launchTrace);
    Log().Log("[AppEntry] Start hot update");

    launchTrace.StageStart(LaunchTraceStage::AssetInitialize);
    InitializeAssetSystem();
    launchTrace.StageOk(LaunchTraceStage::AssetInitialize);

    // The order matters: initialization comes before the requests made on the package, and the
    // manifest update uses the version that the step before it stored.
    const RetriedStep steps[] = {
        {LaunchTraceStage::PackageInitialize, "[AppEntry] Init package",
         "[AppEntry] Package init failed: ", "[AppEntry] Package init failed too many times, abort",
         "[AppEntry] Retry init package in {0}ms ({1}/{2})", "asset_init_failed",
         "Package initialize failed", &AppEntry::InitPackageAttempt},
        {LaunchTraceStage::RequestPackageVersion, "[AppEntry] Request package version",
         "[AppEntry] Request version failed: ",
         "[AppEntry] Request version failed too many times, abort",
         "[AppEntry] Retry request version in {0}ms ({1}/{2})", "package_version_failed",
         "Request package version failed", &AppEntry::RequestPackageVersionAttempt},
        {LaunchTraceStage::UpdateManifest, "[AppEntry] Update package manifest",
         "[AppEntry] Update manifest failed: ",
         "[AppEntry] Update manifest failed too many times, abort",
         "[AppEntry] Retry update manifest in {0}ms ({1}/{2})", "manifest_update_failed",
         "Update package manifest failed", &AppEntry::UpdateManifestAttempt},
    };
    for (const RetriedStep& step : steps) {
        if (!co_await RunRetriedStage(step)) {
            // Single failed attempts go only to the log; the trace gets one failure per stage,
            // once the attempts are used up. The later stages are then not started.
            launchTrace.StageFail(step.stage, step.failCode, step.failMessage);
            bootState = BootState::GaveUp;
            co_return;
        }
    }

    launchTrace.StageStart(LaunchTraceStage::LoadAotMetadata);
    // Finished before the game module is loaded, since the interpreter needs this metadata for it.
    // Modules that could not be registered do not stop the boot, so the StageOk below means that
    // the whole list was tried.
    co_await AOTMetadataLoader::Load(destroyToken);
    launchTrace.StageOk(LaunchTraceStage::LoadAotMetadata);

    std::shared_ptr<modules::Assembly> assembly = co_await LoadHotUpdateAssembly();
    // Null means that all attempts are used up, whether the last one failed in the download or in
    // the load.
    if (!assembly) {
        launchTrace.StageFail(LaunchTraceStage::LoadHotfixAssembly, "hotfix_assembly_failed",
                              "Hot update assembly load failed");
        bootState = BootState::GaveUp;
        co_return;
    }
    // Stored before the game starts, so that the member is already set while the game's Start
    // method runs.
    gameAssembly = assembly;
    bootState = StartGame(*assembly) ? BootState::HandedOver : BootState::GaveUp;
}

// Can run again in the same process: a system that is already initialized and a package that
// already exists are reused instead of being created a second time.
void AppEntry::InitializeAssetSystem() {
    if (!assets::AssetSystem::IsInitialized()) {
        assets::AssetSystem::Initialize();
    }
    // Set on each call, also when the system was initialized before. Requests made through this
    // factory carry the launcher's own time-out.
    assets::AssetSystem::SetWebRequestFactory([](const std::string& url) {
        auto request = platform::WebRequest::Get(url);
        request->SetTimeoutSeconds(AppConfig::WebRequestTimeoutSeconds);
        return request;
    });
    assets::AssetPackage* package = assets::AssetSystem::TryGetPackage(AppConfig::PackageName);
    if (package == nullptr) {
        package = &assets::AssetSystem::CreatePackage(AppConfig::PackageName);
    }
    // The stages after this one use the package through this pointer without checking it for null.
    _package = package;
    assets::AssetSystem::SetDefaultPackage(*package);
}

// Runs one row of Boot's table until it succeeds or the attempts run out. `step` is held by
// reference across suspensions, which works because the array lives in the frame of Boot, which is
// waiting for this call. The stage is started once, however many attempts follow.
platform::Task<bool> AppEntry::RunRetriedStage(const RetriedStep& step) {
    launchTrace.StageStart(step.stage);
    Log().Log(step.start);
    for (int attempt = 1;; ++attempt) {
        // An attempt returns its error text, so an empty optional is the success case.
        const AttemptError error = co_await (this->*step.attempt)();
        if (!error) {
            launchTrace.StageOk(step.stage);
            co_return true;
        }
        Log().Error(step.failed + *error);
        // Tested before the wait, so no delay follows the last attempt: five attempts have four
        // waits between them.
        if (attempt >= AppConfig::MaxRetryCount) {
            Log().Error(step.tooMany);
            co_return false;
        }
        co_await WaitBeforeRetry(step.retry, attempt);
    }
}

platform::Task<void> AppEntry::WaitBeforeRetry(const char* pattern, int attempt) {
    const int delay = AppConfig::GetRetryDelayMs(attempt);
    Log().Warning(platform::Format(pattern, delay, attempt, AppConfig::MaxRetryCount));
    // Waits on the destroy token, so a destroyed object does not sit through the rest of a delay
    // of up to eight seconds.
    co_await platform::Delay(delay, destroyToken);
}

// One attempt with a time limit of its own. Two tokens can end the wait, the object's destruction
// and the timer, and they need different outcomes: the first must leave the boot as a
// cancellation, the second is an ordinary error that the retry loop may try again.
platform::Task<AppEntry::AttemptError> AppEntry::InitPackageAttempt() {
    assets::HostPlayModeParameters parameters;
    parameters.cacheFileSystem.remoteServices = std::make_shared<AppRemoteServices>();
    parameters.cacheFileSystem.verifyLevel = assets::FileVerifyLevel::Middle;
    auto op = _package->InitializeAsync(parameters);

    // The time-out abandons the wait, not the operation.
    platform::CancellationTokenSource timeout;
    timeout.CancelAfter(AppConfig::InitPackageTimeoutMs);
    platform::CancellationTokenSource linked =
        platform::CancellationTokenSource::CreateLinked(destroyToken, timeout.Token());
    AttemptError error;
    try {
        error = co_await AwaitOperation(op, linked.Token());
    } catch (const OperationCanceledException&) {
        // Destruction wins when both have fired. Only a cancellation caused by the timer alone is
        // swallowed here and becomes an error text below.
        if (destroyToken.IsCancellationRequested() || !timeout.IsCancellationRequested()) {
            throw;
        }
    }
    // The timer's flag overrides whatever the wait returned: once it has fired, the attempt counts
    // as timed out even if the operation finished at the same moment.
    if (timeout.IsCancellationRequested()) {
        co_return "Timeout";
    }
    if (!error) {
        Log().Log("[AppEntry] Package init succeeded");
    }
    co_return error;
}

platform::Task<AppEntry::AttemptError> AppEntry::RequestPackageVersionAttempt() {
    auto op = _package->RequestPackageVersionAsync(true, AppConfig::WebRequestTimeoutSeconds);
    AttemptError error = co_await AwaitOperation(op, destroyToken);
    if (!error) {
        // Stored only on success, for the manifest update that follows.
        _packageVersion = op->PackageVersion();
        Log().Log("[AppEntry] Package version: " + _packageVersion);
    }
    co_return error;
}

platform::Task<AppEntry::AttemptError> AppEntry::UpdateManifestAttempt() {
    auto op =
        _package->UpdatePackageManifestAsync(_packageVersion, AppConfig::WebRequestTimeoutSeconds);
    AttemptError error = co_await AwaitOperation(op, destroyToken);
    if (!error) {
        Log().Log("[AppEntry] Package manifest update succeeded");
    }
    co_return error;
}

// Finds the name under which the manifest knows the module. The configured name goes first, then
// the name without its extension: "HotUpdate.dll" is followed by "HotUpdate".
std::string AppEntry::ResolveHotUpdateLocation() const {
    const std::string name = AppConfig::HotUpdateDllName();
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.find_last_of("/\\");
    // The dot must lie inside the last path part and not at its start. In "a.b/mod" the dot at 1
    // is before the slash at 3, and in "mods/.dll" the dot at 5 directly follows the slash at 4;
    // neither has an extension to cut.
    const bool hasExtension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    std::vector<std::string> candidates{name};
    if (hasExtension) {
        candidates.push_back(name.substr(0, dot));
    }
    for (const std::string& candidate : candidates) {
        if (!_package->GetAssetInfo(candidate).IsInvalid()) {
            return candidate;
        }
    }
    // With no match the full name is still returned, so that the download step reports it as
    // missing from the manifest.
    return name;
}

// One attempt counter covers both halves, so failed downloads and failed loads draw on the same
// limit. The location is resolved once and stays the same for all attempts.
platform::Task<std::shared_ptr<modules::Assembly>> AppEntry::LoadHotUpdateAssembly() {
    const std::string location = ResolveHotUpdateLocation();
    Log().Log("[AppEntry] Load hot update assembly: " + location);
    launchTrace.StageStart(LaunchTraceStage::DownloadHotfixDll);
    for (int attempt = 1; attempt <= AppConfig::MaxRetryCount; ++attempt) {
        // Repeated after a failed load too. If the digest check removed the cached file, this
        // downloads it again; if the file is still cached, it returns at once.
        if (!co_await DownloadHotUpdateBundles(location)) {
            Log().Error("[AppEntry] Download hot update DLL bundles failed");
            if (attempt == AppConfig::MaxRetryCount) {
                launchTrace.StageFail(LaunchTraceStage::DownloadHotfixDll, "hotfix_download_failed",
                                      "Download hot update DLL bundles failed");
                co_return nullptr;
            }
            co_await WaitBeforeRetry(
                "[AppEntry] Retry download hot update DLL bundles in {0}ms ({1}/{2})", attempt);
            // Goes to the next attempt without trying to load a module that has not arrived.
            continue;
        }

        launchTrace.StageStart(LaunchTraceStage::LoadHotfixAssembly);
        LoadResult result = co_await LoadAssemblyAttempt(location);
        if (result.assembly) {
            Log().Log("[AppEntry] Hot update assembly loaded: " + result.assembly->FullName());
            launchTrace.StageOk(LaunchTraceStage::LoadHotfixAssembly);
            co_return result.assembly;
        }
        Log().Error("[AppEntry] Download hot update DLL failed: " + result.error);
        launchTrace.StageFail(LaunchTraceStage::LoadHotfixAssembly, "hotfix_assembly_failed",
                              result.error);
        if (attempt == AppConfig::MaxRetryCount) {
            break;
        }
        co_await WaitBeforeRetry("[AppEntry] Retry download hot update DLL in {0}ms ({1}/{2})",
                                 attempt);
    }
    co_return nullptr;
}

platform::Task<bool> AppEntry::DownloadHotUpdateBundles(std::string location) {
    const assets::AssetInfo info = _package->GetAssetInfo(location);
    // A module that the manifest does not list counts as a failed attempt, so the caller waits and
    // retries as after a network error.
    if (info.IsInvalid()) {
        Log().Error("[AppEntry] Hot update DLL not found in manifest: " + location);
        co_return false;
    }
    auto downloader = _package->CreateBundleDownloader(info, AppConfig::HotUpdateDownloadMaxNumber,
                                                       AppConfig::HotUpdateDownloadFailedTryAgain,
                                                       AppConfig::HotUpdateDownloadTimeoutSeconds);
    // Nothing left to fetch means that the bundles are already on the device, so the stage
    // succeeds without starting a download.
    if (downloader->TotalDownloadCount() <= 0) {
        launchTrace.StageOk(LaunchTraceStage::DownloadHotfixDll);
        co_return true;
    }
    Log().Log(platform::Format("[AppEntry] Download hot update DLL bundles: files={0}, bytes={1}",
                               downloader->TotalDownloadCount(),
                               static_cast<long long>(downloader->TotalDownloadBytes())));
    // The downloader may outlive this object; it stays silent after a destroy.
    downloader->OnDownloadError = [token = destroyToken](const std::string& fileName,
                                                         const std::string& error) {
        if (!token.IsCancellationRequested()) {
            Log().Warning("[AppEntry] Download error: " + fileName + ", " + error);
        }
    };
    // Started only after the error handler is in place, so that early errors are reported as well.
    downloader->BeginDownload();
    const AttemptError error = co_await AwaitOperation(downloader, destroyToken);
    if (error) {
        Log().Error("[AppEntry] Download hot update DLL bundles failed: " + *error);
        co_return false;
    }
    launchTrace.StageOk(LaunchTraceStage::DownloadHotfixDll);
    co_return true;
}

// Reads the module, checks it, stages it and loads it, in that order. Failures along the way
// become the text in the result, so that the caller can retry; a cancellation passes through as an
// exception.
platform::Task<AppEntry::LoadResult> AppEntry::LoadAssemblyAttempt(std::string location) {
    LoadResult result;
    auto handle = _package->LoadRawFileAsync(location, 0);
    AttemptError error = co_await AwaitOperation(handle, destroyToken);
    if (!error) {
        // This share keeps the bytes alive after the handle is released below, through staging and
        // loading.
        const std::shared_ptr<const std::string> bytes = handle->GetRawFileData();
        if (!bytes) {
            error = "RawAsset is null";
        } else {
            // Hashed beside the read, off the main thread.
            const std::string digest = handle->GetRawFileSha256();
            // Comes after both the bytes and the digest have been taken from the handle.
            handle->Release();
            // Nothing is staged or loaded unless this check passes.
            error = CheckModuleBytes(*_package, location, digest);
            if (!error) {
                co_await StageModuleImage(bytes, destroyToken);
                try {
                    // An exception here is turned into text instead of leaving the function, which
                    // gives a failed load another attempt.
                    result.assembly = modules::Assembly::Load(*bytes, digest);
                } catch (const std::exception& e) {
                    error = DescribeError(e);
                }
            }
        }
    }
    if (!result.assembly) {
        // Without an error text of its own, the load gave no assembly and raised nothing, so the
        // handle's last error is the only reason left to report.
        result.error = error ? *error : handle->LastError();
    }
    // Reached unreleased when the read failed or gave no data; after a normal read the handle is
    // already released, and the test prevents a second release.
    if (!handle->IsReleased()) {
        handle->Release();
    }
    co_return result;
}

// Looks up the entry type and its Start method by name in the loaded module. If either is missing
// it returns false, and the boot gives up without another attempt.
bool AppEntry::StartGame(const modules::Assembly& assembly) {
    launchTrace.StageStart(LaunchTraceStage::InvokeGameEntry);
    const modules::Type* entry = assembly.GetType(AppConfig::GameEntryTypeName);
    if (entry == nullptr) {
        launchTrace.StageFail(LaunchTraceStage::InvokeGameEntry, "game_entry_failed",
                              "Entry type not found");
        Log().Error(std::string("[AppEntry] Entry type not found: ") +
                    AppConfig::GameEntryTypeName);
        return false;
    }
    const modules::MethodInfo* start = entry->GetMethod("Start");
    if (start == nullptr) {
        launchTrace.StageFail(LaunchTraceStage::InvokeGameEntry, "game_entry_failed",
                              "Start method not found");
        Log().Error("[AppEntry] Start method not found");
        return false;
    }
    // Comes before the call, so that the game finds the channel values already set when its Start
    // method runs.
    PassChannelInfo(assembly);
    Log().Log("[AppEntry] Invoke game entry");
    // An exception that leaves this call is not caught here or in Boot; it reaches Run, which
    // marks the boot as failed.
    start->Invoke();
    // The handover is recorded only once the game's Start method has returned.
    launchTrace.HandoffOk(LaunchTraceStage::InvokeGameEntry);
    return true;
}

// Writes the build's constants into properties of the game module, found by name. Each one is
// optional: a missing type skips them all with a warning, and a missing property skips only
// itself, so modules without them still start.
void AppEntry::PassChannelInfo(const modules::Assembly& assembly) {
    const modules::Type* state = assembly.GetType("GameEntryState");
    if (state == nullptr) {
        Log().Warning("[AppEntry] GameEntryState not found, skip channel info");
        return;
    }
    if (const modules::PropertyInfo* channel = state->GetProperty("Channel")) {
        channel->SetValue(std::string_view(AppChannel::Channel));
    }
    if (const modules::PropertyInfo* version = state->GetProperty("AppVersion")) {
        version->SetValue(AppChannel::AppVersion);
    }
    if (const modules::PropertyInfo* url = state->GetProperty("RemoteMainURL")) {
        // The temporaries made here live until the end of the statement, so the view stays good
        // for the duration of the SetValue call.
        url->SetValue(std::string_view(AppRemoteServices().GetRemoteMainURL("")));
    }
    Log().Log(platform::Format("[AppEntry] Channel info passed: channel={0}, version={1}",
                               AppChannel::Channel, AppChannel::AppVersion));
}

}  // namespace Quorvel::Launcher
