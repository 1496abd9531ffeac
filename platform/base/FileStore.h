#pragma once
// Whole-file operations of a data folder, behind one interface so tests can
// put a failing disk in (tests/support/FaultyFileStore.h). Failures throw
// std::system_error carrying the failing step, path and errno.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

class FileStore {
public:
    virtual ~FileStore() = default;

    // Creates the folder and its parents when missing.
    virtual void CreateFolder(const std::filesystem::path& folder) = 0;
    // A regular file itself (a symlink is not followed: false); false on any error.
    virtual bool IsRegularFile(const std::filesystem::path& file) const = 0;
    // The whole file; a symlink, a non-regular file or one over maxBytes
    // throws (ELOOP, EINVAL, EFBIG).
    virtual std::string ReadWhole(const std::filesystem::path& file, std::size_t maxBytes) const = 0;
    // The durable replace: WriteFileAtomically, mode 0600.
    virtual void Replace(const std::filesystem::path& file, std::string_view content) = 0;
    // Removes the file; false when there was none.
    virtual bool Delete(const std::filesystem::path& file) = 0;

    // The real file system (any thread: it keeps no state).
    static FileStore& Local();
};

}  // namespace platform
