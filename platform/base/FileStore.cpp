/*
 * Implements the file operations on POSIX calls and std::filesystem, through one shared store
 * object without fields. Failures are thrown by Fail with their errno, while IsRegularFile and a
 * Delete of an absent file answer false instead. Replace hands its work to WriteFileAtomically;
 * OpenAppend empties the file at once and returns an object that owns the descriptor. The opens
 * made here refuse a symlink as the last part of the path, but links among the parent folders are
 * followed.
 */
#include "platform/base/FileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/base/AtomicFile.h"
#include "platform/base/UniqueFd.h"

namespace platform {
namespace {

[[noreturn]] void Fail(int error, const char* what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(),
                            std::string(what) + " " + path.string());
}

class LocalAppendFile final : public AppendFile {
public:
    // Takes over the open descriptor.
    LocalAppendFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    void Append(std::span<const std::uint8_t> bytes) override {
        const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (const int error = WriteAll(fd_.Get(), view))
            Fail(error, "Cannot write", path_);
    }

private:
    UniqueFd fd_;
    std::filesystem::path path_;
};

class LocalFileStore final : public FileStore {
public:
    void CreateFolder(const std::filesystem::path& folder) override {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
            Fail(ec.value(), "Cannot create folder", folder);
    }

    bool IsRegularFile(const std::filesystem::path& file) const override {
        struct stat st {};
        return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    std::string ReadWhole(const std::filesystem::path& file, std::size_t maxBytes) const override {
        // O_NONBLOCK keeps the open of a FIFO without a writer from hanging; the type check below
        // then refuses it.
        UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (fd.Get() < 0)
            Fail(errno, "Cannot open", file);
        struct stat st {};
        // fstat asks about the opened file, so a path swapped after the open cannot change what
        // was checked.
        if (::fstat(fd.Get(), &st) != 0)
            Fail(errno, "Cannot read", file);
        if (!S_ISREG(st.st_mode))
            Fail(EINVAL, "Not a regular file:", file);
        if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
            Fail(EFBIG, "File too large:", file);
        std::string out;
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        // The size from fstat is only a first guess; a read of 0 marks the end. For a 10-byte file
        // the first read usually fills the buffer, which then grows to 11, the next read returns
        // 0, and the result is cut back to 10.
        for (;;) {
            if (got == out.size())
                out.resize(got + 1);  // room to see a file that grew meanwhile
            const ssize_t n = ::read(fd.Get(), out.data() + got, out.size() - got);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                Fail(errno, "Cannot read", file);
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
            // Checked again, since the file can grow past the cap after the fstat.
            if (got > maxBytes)
                Fail(EFBIG, "File too large:", file);
        }
        out.resize(got);
        return out;
    }

    void Replace(const std::filesystem::path& file, std::string_view content) override {
        WriteFileAtomically(file, content);
    }

    bool Delete(const std::filesystem::path& file) override {
        if (::unlink(file.c_str()) == 0)
            return true;
        if (errno == ENOENT)
            return false;
        Fail(errno, "Cannot delete", file);
    }

    std::unique_ptr<AppendFile> OpenAppend(const std::filesystem::path& file) override {
        UniqueFd fd(::open(file.c_str(),
                           O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.Get() < 0)
            Fail(errno, "Cannot open", file);
        auto out = std::make_unique<LocalAppendFile>(fd.Get(), file);
        // Given up only once the new object holds the descriptor, so a failed allocation above
        // still leaves it with an owner.
        fd.Release();
        return out;
    }
};

}  // namespace

bool FileStore::IsAccessError(const std::system_error& error) {
    const std::error_code& code = error.code();
    return code == std::errc::read_only_file_system || code == std::errc::permission_denied ||
           code == std::errc::operation_not_permitted;
}

FileStore& FileStore::Local() {
    static LocalFileStore store;
    return store;
}

}  // namespace platform
