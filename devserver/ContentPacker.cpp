/*
 * Turns assets held in memory into a content folder that a client can download. Each asset becomes
 * one bundle file named after its location and hash, the manifest lists the bundles, and the
 * version file names the manifest's version. The files are written in that order, so what a file
 * refers to is already there.
 */
#include "devserver/ContentPacker.h"

#include <stdexcept>

#include "platform/assets/PackageManifest.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Crypto.h"
#include "platform/base/Json.h"

namespace devserver {

// "GameLogic.dll" becomes "GameLogic_dll_<32 digits>.bundle". Locations that differ only in
// replaced characters, such as "a.b" and "a_b", are told apart by the hash alone.
std::string BundleFileName(const std::string& location, const std::string& sha256Hex) {
    std::string name;
    for (char c : location) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        name.push_back(keep ? c : '_');
    }
    return name + "_" + sha256Hex.substr(0, 32) + ".bundle";
}

std::vector<PackedBundle> WriteContentFolder(const std::filesystem::path& folder,
                                             const std::string& package, const std::string& version,
                                             const std::vector<ContentAsset>& assets) {
    // Both strings become parts of file names below, so they are checked before the folder is
    // made.
    if (!platform::assets::IsSafeFileName(package) || !platform::assets::IsSafeFileName(version)) {
        throw std::invalid_argument("Package name and version must be safe file names");
    }
    std::filesystem::create_directories(folder);
    std::vector<PackedBundle> bundles;
    platform::OrderedJson list = platform::OrderedJson::array();
    for (const auto& a : assets) {
        PackedBundle b;
        b.location = a.location;
        b.sha256 = platform::ToHex(platform::Sha256(a.bytes));
        b.name = BundleFileName(a.location, b.sha256);
        b.size = static_cast<std::int64_t>(a.bytes.size());
        platform::WriteFileAtomically(folder / b.name, a.bytes);
        list.push_back(
            {{"name", b.name}, {"size", b.size}, {"sha256", b.sha256}, {"assets", {a.location}}});
        bundles.push_back(std::move(b));
    }
    platform::OrderedJson manifest = {
        {"package", package}, {"version", version}, {"bundles", list}};
    platform::WriteFileAtomically(folder / platform::assets::ManifestFileName(package, version),
              manifest.dump(2) + "\n");
    // Written last: a reader that sees the new version can already find its manifest and bundles.
    platform::WriteFileAtomically(folder / platform::assets::VersionFileName(package), version + "\n");
    return bundles;
}

}  // namespace devserver
