/*
 * Fetches one metadata file per listed module through a web request on its assets path and hands
 * the bytes to the interpreter runtime. Load goes through the list one module at a time,
 * LoadSingleMetadata owns the waiting and the retries, and LoadMetadataBytes judges the bytes and
 * passes its reason back through the error string, which the retry loop logs. Nothing is kept
 * between calls, so the list alone decides the order of registration.
 */
#include "launcher/AOTMetadataLoader.h"

#include <memory>

#include "launcher/AppConfig.h"
#include "platform/base/Format.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "platform/modules/RuntimeApi.h"
#include "platform/net/WebRequest.h"

namespace Quorvel::Launcher {

namespace {

using platform::modules::LoadImageErrorCode;

platform::EngineLog& Log() {
    return platform::Player::Current().Log();
}

}  // namespace

platform::Task<void> AOTMetadataLoader::Load(platform::CancellationToken cancellationToken) {
    Log().Log("[AOTMetadataLoader] Load AOT metadata");
    for (std::string_view name : AppConfig::AOTMetaAssemblies) {
        // Awaiting here finishes one module, retries included, before the next one begins. A
        // module that keeps failing holds the boot for 1000 + 2000 + 4000 + 8000 = 15000 ms of
        // delays on top of the requests themselves.
        if (!co_await LoadSingleMetadata(std::string(name), cancellationToken)) {
            Log().Error("[AOTMetadataLoader] Failed to load metadata: " + std::string(name));
        }
    }
}

// The name is taken by value so that the coroutine frame owns it across the suspensions.
platform::Task<bool> AOTMetadataLoader::LoadSingleMetadata(
    std::string dllName, platform::CancellationToken cancellationToken) {
    const std::string path = GetMetadataPath(GetMetadataFileName(dllName)).string();
    for (int attempt = 1; attempt <= AppConfig::MaxRetryCount; ++attempt) {
        std::string error;
        auto request = platform::WebRequest::Get(path);
        request->SetTimeoutSeconds(AppConfig::WebRequestTimeoutSeconds);
        request->SendWebRequest();
        bool waited = false;
        try {
            // The condition holds a bare pointer, so the request must stay alive until this wait
            // has ended; it is reset only afterwards.
            co_await platform::WaitUntil([r = request.get()] { return r->IsDone(); },
                                         cancellationToken);
            waited = true;
        } catch (const platform::OperationCanceledException&) {
            request.reset();
            throw;
        } catch (const std::exception& e) {
            // The attempt failed in the wait itself: `waited` stays false, so the request's result
            // is not read and this text is what gets logged.
            error = e.what();
        }
        if (waited) {
            if (request->Result() == platform::WebRequestResult::Success) {
                // Bytes that arrive but cannot be registered use up an attempt just like a failed
                // read.
                if (LoadMetadataBytes(dllName, request->DownloadedBytes(), error)) {
                    co_return true;
                }
            } else {
                error = request->Error();
            }
        }
        Log().Warning("[AOTMetadataLoader] Load failed: " + path + ", " + error);
        // Drops the request and its downloaded bytes before the delay instead of holding them
        // through it.
        request.reset();
        if (attempt == AppConfig::MaxRetryCount) {
            break;
        }
        const int delay = AppConfig::GetRetryDelayMs(attempt);
        Log().Warning(platform::Format("[AOTMetadataLoader] Retry in {0}ms ({1}/{2})", delay,
                                       attempt, AppConfig::MaxRetryCount));
        co_await platform::Delay(delay, cancellationToken);
    }
    co_return false;
}

bool AOTMetadataLoader::LoadMetadataBytes(std::string_view dllName, std::string_view bytes,
                                          std::string& error) {
    if (bytes.empty()) {
        error = "Metadata bytes is empty";
        Log().Warning("[AOTMetadataLoader] " + error + ": " + std::string(dllName));
        return false;
    }
    const LoadImageErrorCode code = platform::modules::RuntimeApi::LoadMetadataForAOTAssembly(
        bytes, platform::modules::HomologousImageMode::SuperSet);
    Log().Log(platform::Format("[AOTMetadataLoader] Metadata {0}: {1}", dllName,
                               platform::modules::ToString(code)));
    // A duplicate means the runtime already has this module's metadata, which is the state wanted,
    // so it counts as success and is not retried.
    if (code == LoadImageErrorCode::OK || code == LoadImageErrorCode::AOT_ASSEMBLY_DUPLICATE) {
        error.clear();
        return true;
    }
    error = platform::Format("Metadata load failed: {0}", platform::modules::ToString(code));
    Log().Warning("[AOTMetadataLoader] " + std::string(dllName) + " " + error);
    return false;
}

std::string AOTMetadataLoader::GetMetadataFileName(std::string_view dllName) {
    return std::string(dllName) + ".bytes";
}

std::filesystem::path AOTMetadataLoader::GetMetadataPath(std::string_view fileName) {
    return platform::Player::Current().AssetsFolder() / "AOTDlls" / std::filesystem::path(fileName);
}

bool AOTMetadataLoader::TryLoadMiniGameCacheMetadata(std::string_view, std::string_view) {
    return false;
}

void AOTMetadataLoader::CacheMiniGameMetadata(std::string_view, std::string_view) {}

}  // namespace Quorvel::Launcher
