/*
 * Maps bundle names to files under one root, decides whether a cached file counts as present, and
 * stores or removes files. Every path is built by PathUnder, so a refused name reaches no file
 * operation. Store does not check the content itself; the downloader runs VerifyBundleBytes on the
 * bytes before handing them over.
 */
#include "platform/assets/PackageState.h"

#include <system_error>

#include "platform/base/AtomicFile.h"
#include "platform/base/Crypto.h"
#include "platform/base/UniqueFd.h"

namespace platform::assets::detail {

namespace fs = std::filesystem;

CacheFileSystem::CacheFileSystem(fs::path root, FileVerifyLevel level,
                                 std::shared_ptr<const IRemoteServices> remote)
    : root_(fs::absolute(std::move(root)).lexically_normal()),
      level_(level),
      remote_(std::move(remote)) {}

std::optional<fs::path> CacheFileSystem::PathUnder(const std::string& folder,
                                                   const std::string& name) const {
    if (!IsSafeFileName(name))
        return std::nullopt;
    const fs::path base = root_ / folder;
    const fs::path p = (base / name).lexically_normal();
    // A second guard after the name check: the normalised path must lie directly in the folder, as
    // "<root>/bundles/a" does.
    if (p.parent_path() != base.lexically_normal())
        return std::nullopt;
    return p;
}

std::optional<fs::path> CacheFileSystem::BundlePath(const std::string& name) const {
    return PathUnder("bundles", name);
}

bool CacheFileSystem::IsCached(const BundleInfo& bundle) const {
    auto p = BundlePath(bundle.name);
    std::error_code ec;
    if (!p || !fs::is_regular_file(*p, ec))
        return false;
    if (level_ == FileVerifyLevel::Low)
        return true;
    const auto size = fs::file_size(*p, ec);
    // `ec` is tested first because the size means nothing after an error.
    if (ec || static_cast<std::int64_t>(size) != bundle.size)
        return false;
    if (level_ == FileVerifyLevel::Middle)
        return true;
    auto bytes = ReadWholeFile(*p);
    return bytes && ToHex(Sha256(*bytes)) == bundle.sha256;
}

std::string CacheFileSystem::Store(const BundleInfo& bundle, const std::string& bytes) const {
    auto target = BundlePath(bundle.name);
    auto temp = PathUnder("temp", bundle.name);
    if (!target || !temp)
        return "Refused bundle file name: " + bundle.name;
    std::error_code ec;
    // The folders may have been removed since initialisation, so they are created again.
    fs::create_directories(target->parent_path(), ec);
    fs::create_directories(temp->parent_path(), ec);
    try {
        WriteFileAtomically(*target, bytes, temp->parent_path());
    } catch (const std::system_error& e) {
        return std::string("Cannot store bundle ") + bundle.name + ": " + e.what();
    }
    return {};
}

// True only when a file was deleted; a refused name, a missing file and an error all give false.
bool CacheFileSystem::Remove(const BundleInfo& bundle) const {
    auto p = BundlePath(bundle.name);
    std::error_code ec;
    return p && fs::remove(*p, ec);
}

std::string VerifyBundleBytes(const BundleInfo& bundle, const std::string& bytes) {
    // The cheap size comparison comes first and spares hashing bytes of the wrong length.
    if (static_cast<std::int64_t>(bytes.size()) != bundle.size) {
        return "Size mismatch for " + bundle.name + ": expected " + std::to_string(bundle.size) +
               " bytes, got " + std::to_string(bytes.size());
    }
    if (ToHex(Sha256(bytes)) != bundle.sha256)
        return "SHA-256 mismatch for " + bundle.name;
    return {};
}

}  // namespace platform::assets::detail
