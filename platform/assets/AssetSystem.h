#pragma once
// The asset-package system: named packages and the web-request factory they
// use. Process-wide; main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/assets/AssetPackage.h"
#include "platform/engine/Log.h"
#include "platform/net/WebRequest.h"

namespace platform::assets {

// Makes the (unsent) GET request for a URL.
using WebRequestFactory = std::function<std::unique_ptr<WebRequest>(const std::string& url)>;
// Receives the asset system's own log lines.
using AssetLogger = std::function<void(LogLevel level, const std::string& line)>;

class AssetSystem {
public:
    // Once per process; throws std::logic_error when already initialised.
    // Without a logger the asset system writes no log lines.
    static void Initialize(AssetLogger logger = {});
    static bool IsInitialized();

    // Replaces the factory; an empty one restores the default (a GET with a
    // 60 s time-out).
    static void SetWebRequestFactory(WebRequestFactory factory);
    static std::unique_ptr<WebRequest> CreateWebRequest(const std::string& url);

    // Cap of a manifest download (16 MiB by default); a larger manifest
    // fails its try. 0 restores the default.
    static constexpr std::size_t kDefaultMaxManifestBytes = 16u * 1024u * 1024u;
    static void SetMaxManifestBytes(std::size_t bytes);
    static std::size_t MaxManifestBytes();

    // Packages live for the process. CreatePackage throws std::logic_error
    // for a name already taken; GetPackage for a missing one.
    static AssetPackage* TryGetPackage(const std::string& name);
    static AssetPackage& CreatePackage(const std::string& name);
    static AssetPackage& GetPackage(const std::string& name);
    static void SetDefaultPackage(AssetPackage& package);
    static AssetPackage* GetDefaultPackage();  // null before SetDefaultPackage

    // Writes a line to the logger given at Initialize (if any).
    static void Log(LogLevel level, const std::string& line);
};

}  // namespace platform::assets
