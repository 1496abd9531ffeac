#pragma once
// Parameters of a package initialisation.
#include <filesystem>
#include <memory>

#include "platform/assets/RemoteServices.h"

namespace platform::assets {

// How a cached bundle file is checked before it counts as present:
// Low = the file exists, Middle = its size matches the manifest,
// High = size and SHA-256 match. Freshly downloaded files are always checked
// for size and SHA-256.
enum class FileVerifyLevel { Low, Middle, High };
const char* ToString(FileVerifyLevel level);  // "Low", "Middle", "High"

// A cache file system: bundles are downloaded from the remote services into
// a root folder and read from there.
struct CacheFileSystemParameters {
    std::shared_ptr<const IRemoteServices> remoteServices;
    FileVerifyLevel verifyLevel = FileVerifyLevel::Middle;
    // Empty: the default root, "<data folder>/<package name>/".
    std::filesystem::path rootFolder;
};

// Host play mode: everything comes through the cache file system; there is
// no built-in file system and no decryption.
struct HostPlayModeParameters {
    CacheFileSystemParameters cacheFileSystem;
};

}  // namespace platform::assets
