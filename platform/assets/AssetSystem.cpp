/*
 * Keeps the process-wide registry of packages together with the logger, request factory and
 * manifest size cap. All of it sits in one function-local static that the static methods reach
 * through State(). Only Initialize itself tests the initialised flag, so packages and settings can
 * be used before it; until a logger is set, Log drops its lines.
 */
#include "platform/assets/AssetSystem.h"

#include <map>
#include <stdexcept>

namespace platform::assets {

namespace {

constexpr int kDefaultTimeoutSeconds = 60;

// Main thread only.
struct SystemState {
    bool initialized = false;
    AssetLogger logger;
    WebRequestFactory factory;
    std::size_t maxManifestBytes = AssetSystem::kDefaultMaxManifestBytes;
    std::map<std::string, std::unique_ptr<AssetPackage>> packages;
    // Not owned: the pointer is stored as given, so a package created outside the map must outlive
    // its use as the default.
    AssetPackage* defaultPackage = nullptr;
};

// Built on first use, so callers do not depend on the initialisation order of statics in other
// source files.
SystemState& State() {
    static SystemState state;
    return state;
}

}  // namespace

const char* ToString(FileVerifyLevel level) {
    switch (level) {
        case FileVerifyLevel::Low:
            return "Low";
        case FileVerifyLevel::Middle:
            return "Middle";
        case FileVerifyLevel::High:
            return "High";
    }
    return "Middle";
}

void AssetSystem::Initialize(AssetLogger logger) {
    SystemState& s = State();
    if (s.initialized)
        throw std::logic_error("The asset system is already initialised");
    s.initialized = true;
    s.logger = std::move(logger);
}

bool AssetSystem::IsInitialized() {
    return State().initialized;
}

void AssetSystem::SetWebRequestFactory(WebRequestFactory factory) {
    State().factory = std::move(factory);
}

std::unique_ptr<WebRequest> AssetSystem::CreateWebRequest(const std::string& url) {
    // A custom factory is responsible for the whole request; the default time-out below is not
    // applied to what it returns.
    if (State().factory)
        return State().factory(url);
    auto request = WebRequest::Get(url);
    request->SetTimeoutSeconds(kDefaultTimeoutSeconds);
    return request;
}

void AssetSystem::SetMaxManifestBytes(std::size_t bytes) {
    // Zero cannot mean "no limit" or "nothing allowed": it selects the 16 MiB default.
    State().maxManifestBytes = bytes > 0 ? bytes : kDefaultMaxManifestBytes;
}

std::size_t AssetSystem::MaxManifestBytes() {
    return State().maxManifestBytes;
}

AssetPackage* AssetSystem::TryGetPackage(const std::string& name) {
    auto& packages = State().packages;
    auto it = packages.find(name);
    return it == packages.end() ? nullptr : it->second.get();
}

AssetPackage& AssetSystem::CreatePackage(const std::string& name) {
    auto& packages = State().packages;
    if (packages.count(name))
        throw std::logic_error("Asset package already exists: " + name);
    // The map owns each package through a unique_ptr, so the returned reference stays valid as
    // more packages are added.
    return *packages.emplace(name, std::make_unique<AssetPackage>(name)).first->second;
}

AssetPackage& AssetSystem::GetPackage(const std::string& name) {
    AssetPackage* p = TryGetPackage(name);
    if (!p)
        throw std::logic_error("Asset package not found: " + name);
    return *p;
}

void AssetSystem::SetDefaultPackage(AssetPackage& package) {
    State().defaultPackage = &package;
}

AssetPackage* AssetSystem::GetDefaultPackage() {
    return State().defaultPackage;
}

void AssetSystem::Log(LogLevel level, const std::string& line) {
    if (State().logger)
        State().logger(level, line);
}

}  // namespace platform::assets
