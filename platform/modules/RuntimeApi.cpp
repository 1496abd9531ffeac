/*
 * Parses supplementary metadata files, keeps them in one process-wide registry and writes the same
 * format. Loading checks everything about the bytes before it takes the registry lock, so a
 * refused file leaves no trace. The lookups take the same lock and hand out copies or a bool,
 * never references into the registry.
 */
#include "platform/modules/RuntimeApi.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace platform::modules {

namespace {

constexpr std::string_view kMagic = "QVAM";
constexpr std::size_t kHeaderSize = 8;  // magic, version, name length

struct Registered {
    std::string name;
    HomologousImageMode mode;
    std::string payload;
};

struct Registry {
    std::mutex mutex;  // any thread
    std::vector<Registered> modules;
    // The caller must hold the mutex, and the iterator is good only until modules changes.
    auto Find(std::string_view name) {
        return std::find_if(modules.begin(), modules.end(),
                            [&](const Registered& m) { return m.name == name; });
    }
};

Registry& Metadata() {
    static Registry registry;
    return registry;
}

std::uint16_t ReadU16(std::string_view bytes, std::size_t at) {
    // Going through unsigned char stops sign extension where char is signed: bytes 0x80 0x01 give
    // 0x0180, which is 384. The caller must have checked that at + 1 is in range.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

void AppendU16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

}  // namespace

const char* ToString(LoadImageErrorCode code) {
    switch (code) {
        case LoadImageErrorCode::OK:
            return "OK";
        case LoadImageErrorCode::EMPTY_DATA:
            return "EMPTY_DATA";
        case LoadImageErrorCode::INVALID_HEADER:
            return "INVALID_HEADER";
        case LoadImageErrorCode::UNSUPPORTED_VERSION:
            return "UNSUPPORTED_VERSION";
        case LoadImageErrorCode::INVALID_MODE:
            return "INVALID_MODE";
        case LoadImageErrorCode::AOT_ASSEMBLY_DUPLICATE:
            return "AOT_ASSEMBLY_DUPLICATE";
    }
    return "UNKNOWN";
}

LoadImageErrorCode RuntimeApi::LoadMetadataForAOTAssembly(std::string_view bytes,
                                                          HomologousImageMode mode) {
    if (bytes.empty())
        return LoadImageErrorCode::EMPTY_DATA;
    // The enum is backed by int, so a caller's cast can produce values other than the two named
    // ones.
    if (mode != HomologousImageMode::Consistent && mode != HomologousImageMode::SuperSet) {
        return LoadImageErrorCode::INVALID_MODE;
    }
    // The size test comes first because the reads at offsets 4 and 6 below rely on all 8 header
    // bytes being there.
    if (bytes.size() < kHeaderSize || bytes.substr(0, kMagic.size()) != kMagic) {
        return LoadImageErrorCode::INVALID_HEADER;
    }
    if (ReadU16(bytes, 4) != MetadataFile::FormatVersion)
        return LoadImageErrorCode::UNSUPPORTED_VERSION;
    const std::size_t nameLength = ReadU16(bytes, 6);
    // A name of 12 bytes needs at least 20 bytes in total; exactly 20 is accepted and leaves an
    // empty payload.
    if (nameLength == 0 || nameLength > MetadataFile::MaxNameLength ||
        bytes.size() < kHeaderSize + nameLength) {
        return LoadImageErrorCode::INVALID_HEADER;
    }
    std::string name(bytes.substr(kHeaderSize, nameLength));

    Registry& r = Metadata();
    // Held across the search and the insertion, so two threads loading the same name cannot both
    // register it.
    std::lock_guard lock(r.mutex);
    if (r.Find(name) != r.modules.end())
        return LoadImageErrorCode::AOT_ASSEMBLY_DUPLICATE;
    r.modules.push_back(
        {std::move(name), mode, std::string(bytes.substr(kHeaderSize + nameLength))});
    return LoadImageErrorCode::OK;
}

bool RuntimeApi::IsMetadataRegistered(std::string_view moduleName) {
    Registry& r = Metadata();
    std::lock_guard lock(r.mutex);
    return r.Find(moduleName) != r.modules.end();
}

std::vector<std::string> RuntimeApi::RegisteredModules() {
    Registry& r = Metadata();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& m : r.modules) names.push_back(m.name);
    return names;
}

std::string MetadataFile::Write(std::string_view moduleName, std::string_view payload,
                                std::uint16_t version) {
    // The upper bound also keeps the size within 16 bits, so the cast below loses nothing. The
    // version is written unchecked.
    if (moduleName.empty() || moduleName.size() > MaxNameLength) {
        throw std::invalid_argument("Metadata module name must have 1 to 1024 bytes");
    }
    std::string out(kMagic);
    AppendU16(out, version);
    AppendU16(out, static_cast<std::uint16_t>(moduleName.size()));
    out.append(moduleName);
    out.append(payload);
    return out;
}

}  // namespace platform::modules
