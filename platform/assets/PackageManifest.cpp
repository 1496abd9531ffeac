/*
 * Turns manifest JSON into a checked list of bundles with an index from asset location to bundle,
 * and builds the version and manifest file names. Parse takes the text whole or not at all: the
 * first broken rule ends it with an error text and no manifest. Lookups then go through the index
 * to an entry of the bundle list.
 */
#include "platform/assets/PackageManifest.h"

#include <algorithm>
#include <limits>
#include <set>

#include "platform/base/Json.h"
#include "platform/base/Text.h"

namespace platform::assets {

bool IsSafeFileName(std::string_view name) {
    // The search for ".." covers that name itself and also refuses "1..2", while "1.2" passes.
    if (name.empty() || name.size() > 255 || name == "." ||
        name.find("..") != std::string_view::npos)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and look like control
        // characters; the cast lets them pass.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f || c == '/' || c == '\\';
    });
}

std::string VersionFileName(std::string_view packageName) {
    return std::string(packageName) + ".version";
}

std::string ManifestFileName(std::string_view packageName, std::string_view version) {
    return std::string(packageName) + "_" + std::string(version) + ".json";
}

namespace {

bool IsSha256Hex(const std::string& s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Reads one bundle entry; returns an error text or empty.
std::string ReadBundle(const Json& j, BundleInfo& out) {
    if (!j.is_object())
        return "a bundle entry is not an object";
    auto name = j.find("name");
    if (name == j.end() || !name->is_string())
        return "a bundle has no name";
    out.name = name->get<std::string>();
    if (!IsSafeFileName(out.name))
        return "bundle name \"" + SanitizeUtf8(out.name) + "\" is not a safe file name";
    auto size = j.find("size");
    // Beyond 64 bits is no size either (reading it as one would throw).
    const bool fits = size != j.end() && size->is_number_integer() &&
                      (!size->is_number_unsigned() ||
                       size->get<std::uint64_t>() <=
                           static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    // `fits` comes first so that the signed read is done only on a value in range. A size of 1.5
    // is no integer, -5 fits but is refused here, and 0 is accepted.
    if (!fits || size->get<std::int64_t>() < 0) {
        return "bundle " + out.name + " has no valid size";
    }
    out.size = size->get<std::int64_t>();
    auto sha = j.find("sha256");
    if (sha == j.end() || !sha->is_string())
        return "bundle " + out.name + " has no sha256";
    // Upper-case digits are accepted but stored in lower case, since IsSha256Hex and later digest
    // comparisons work on the exact characters.
    out.sha256 = ToLowerAscii(sha->get<std::string>());
    if (!IsSha256Hex(out.sha256))
        return "bundle " + out.name + " has a malformed sha256";
    auto assets = j.find("assets");
    // The count is tested before element 0 is read, so an empty list is refused without an access
    // out of range.
    if (assets == j.end() || !assets->is_array() || assets->size() != 1 ||
        !(*assets)[0].is_string() || (*assets)[0].get<std::string>().empty()) {
        return "bundle " + out.name + " must list exactly one asset";
    }
    out.assets = {(*assets)[0].get<std::string>()};
    return {};
}

}  // namespace

std::optional<PackageManifest> PackageManifest::Parse(std::string_view text,
                                                      std::string_view packageName,
                                                      std::string_view packageVersion,
                                                      std::string& error) {
    // Outside input: nesting deeper than the project's limit is malformed.
    const std::optional<Json> parsed = TryParseJson(text);
    if (!parsed || !parsed->is_object()) {
        error = "manifest is not a JSON object (of at most " + std::to_string(kMaxJsonDepth) +
                " levels)";
        return std::nullopt;
    }
    const Json& j = *parsed;
    // The content must name the package and version asked for: a request for "1.3" answered with a
    // manifest that says "1.2" fails.
    for (auto [member, expected] :
         {std::pair{"package", packageName}, std::pair{"version", packageVersion}}) {
        auto it = j.find(member);
        if (it == j.end() || !it->is_string() || it->get<std::string>() != expected) {
            error = std::string("manifest ") + member + " is not \"" + std::string(expected) + "\"";
            return std::nullopt;
        }
    }
    auto bundles = j.find("bundles");
    if (bundles == j.end() || !bundles->is_array()) {
        error = "manifest has no bundles list";
        return std::nullopt;
    }
    PackageManifest m;
    m.packageName_ = packageName;
    m.packageVersion_ = packageVersion;
    std::set<std::string> names;
    for (const auto& b : *bundles) {
        BundleInfo info;
        if (error = ReadBundle(b, info); !error.empty())
            return std::nullopt;
        if (!names.insert(info.name).second) {
            error = "bundle " + info.name + " is listed twice";
            return std::nullopt;
        }
        for (const auto& a : info.assets) {
            // The current size is the index this bundle gets from the push_back below, 0 for the
            // first, so the order of the two steps matters. Indices stay right when the vector
            // grows or the manifest is moved or copied, where pointers might not.
            if (!m.assetToBundle_.emplace(a, m.bundles_.size()).second) {
                error = "asset " + a + " is listed twice";
                return std::nullopt;
            }
        }
        m.bundles_.push_back(std::move(info));
    }
    // With an empty bundles list nothing above has written to `error`, so text left from an
    // earlier call is cleared here.
    error.clear();
    return m;
}

// The map's transparent comparator allows the search without building a string. The returned
// pointer refers into this manifest's list, so the caller must keep the manifest alive while using
// it.
const BundleInfo* PackageManifest::FindBundleOfAsset(std::string_view location) const {
    auto it = assetToBundle_.find(location);
    return it == assetToBundle_.end() ? nullptr : &bundles_[it->second];
}

}  // namespace platform::assets
