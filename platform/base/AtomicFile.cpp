/*
 * Replaces a file by writing a temp file, flushing it and renaming it over the target, in that
 * order. Once the temp file exists, a TempFile object unlinks it on each early exit, and Fail
 * turns the errno of the broken step into an exception. The temp name starts with a prefix shared
 * with the clean-up function, which is how leftovers of a killed process are found.
 */
#include "platform/base/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/base/Crypto.h"
#include "platform/base/UniqueFd.h"

namespace platform {
namespace {

// Removes the temp file unless the write got through.
class TempFile {
public:
    explicit TempFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~TempFile() {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // An empty path tells the destructor that nothing is left to unlink.
    void Keep() { path_.clear(); }

private:
    std::filesystem::path path_;
};

[[noreturn]] void Fail(int error, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

// Short enough for any file name: a long name is cut to its first bytes.
std::string TempPrefix(const std::filesystem::path& file) {
    // 200 bytes plus 5 here and 12 GUID digits make 217 at most, within the usual 255-byte limit.
    return file.filename().string().substr(0, 200) + ".tmp-";
}

}  // namespace

void FlushFolder(const std::filesystem::path& folder) {
    UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
}

// Not to be called during a write of the same file: a live temp file in this folder matches too.
void RemoveLeftoverTempFiles(const std::filesystem::path& file) {
    const std::string prefix = TempPrefix(file);
    std::error_code ec;
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            it->is_regular_file(ec) && !it->is_symlink(ec))
            ::unlink(it->path().c_str());
    }
}

void WriteFileAtomically(const std::filesystem::path& file, std::string_view content,
                         const std::filesystem::path& tempFolder) {
    const std::filesystem::path folder = tempFolder.empty() ? file.parent_path() : tempFolder;
    const std::string tempName = TempPrefix(file) + NewGuidN().substr(0, 12);
    UniqueFd fd(::open((folder / tempName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.Get() < 0)
        Fail(errno, "Cannot create", folder / tempName);
    // Made only after the open succeeded, so a name clash refused by O_EXCL does not unlink the
    // existing file.
    TempFile temp(folder / tempName);
    if (const int error = WriteAll(fd.Get(), content))
        Fail(error, "Cannot write", temp.Path());
    // Flushed before the rename, or a crash could leave the new name on incomplete content.
    if (::fsync(fd.Get()) != 0 || !fd.Close())
        Fail(errno, "Cannot flush", temp.Path());
    if (::rename(temp.Path().c_str(), file.c_str()) != 0)
        Fail(errno, "Cannot rename " + temp.Path().string() + " to", file);
    temp.Keep();
    FlushFolder(file.parent_path());
}

}  // namespace platform
