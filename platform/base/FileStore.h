#pragma once
// Whole-file operations of a data folder, behind one interface so tests can
// put a failing disk in (tests/support/FaultyFileStore.h). Failures throw
// std::system_error carrying the failing step, path and errno.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// A file open for writing at its end. Each Append reaches the file system
// before it returns (written through, no fsync); a failure throws
// std::system_error. One thread at a time.
class AppendFile {
public:
    virtual ~AppendFile() = default;
    virtual void Append(std::span<const std::uint8_t> bytes) = 0;
};

class FileStore {
public:
    virtual ~FileStore() = default;

    // Creates the folder and its parents when missing.
    virtual void CreateFolder(const std::filesystem::path& folder) = 0;
    // A regular file itself (a symlink is not followed: false); false on any error.
    virtual bool IsRegularFile(const std::filesystem::path& file) const = 0;
    // The whole file; a symlink, a non-regular file or one over maxBytes
    // throws (ELOOP, EINVAL, EFBIG).
    virtual std::string ReadWhole(const std::filesystem::path& file,
                                  std::size_t maxBytes) const = 0;
    // The durable replace: WriteFileAtomically, mode 0600.
    virtual void Replace(const std::filesystem::path& file, std::string_view content) = 0;
    // Removes the file; false when there was none. A failure throws;
    // IsAccessError tells a read-only file system or a refused right.
    virtual bool Delete(const std::filesystem::path& file) = 0;
    // Opens the file for appending, created with mode 0600 or emptied (a
    // symlink is not followed: ELOOP).
    virtual std::unique_ptr<AppendFile> OpenAppend(const std::filesystem::path& file) = 0;

    // EROFS, EACCES or EPERM: the file system or its rights refused the change.
    static bool IsAccessError(const std::system_error& error);

    // The real file system (any thread: it keeps no state).
    static FileStore& Local();
};

}  // namespace platform
