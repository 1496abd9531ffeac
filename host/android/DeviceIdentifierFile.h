#pragma once
// The device identifier, kept in one file of the data folder.
#include <filesystem>
#include <string>

namespace host::android {

// The identifier held in `file` (32 lower-case hex digits). When the file is
// missing or holds anything else, a new platform::NewGuidN() is written to
// it atomically (a temp file of mode 0600, flushed, renamed over `file`) and
// returned. When the file cannot be written the new id is still returned
// and `error` says why.
std::string LoadOrCreateDeviceIdentifier(const std::filesystem::path& file, std::string& error);

}  // namespace host::android
