#pragma once
// Damaged and failing file systems for tests, without mount privileges:
// a full disk is a child process whose file-size limit stops every write
// that grows a file; an immutable file or folder is the file-system flag
// (root on a file system that supports it; callers skip otherwise).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Runs `body` in a forked child and returns its exit code (128 + signal
// when a signal ended it). Call from a test process with no other threads.
int RunInChild(const std::function<int()>& body);

// In a child: no file may grow past `bytes` any more (writes past it fail
// with EFBIG, as on a full disk; SIGXFSZ is ignored). RLIM_INFINITY lifts it.
void LimitFileSize(unsigned long bytes);

// Sets or clears the immutable flag; false when the file system or the
// user's rights do not allow it (errno tells why).
bool SetImmutable(const std::filesystem::path& path, bool on);

// Clears the flag when it goes away, so the temp folder can be removed.
class ImmutableFlag {
public:
    explicit ImmutableFlag(std::filesystem::path path) : path_(std::move(path)) {}
    ~ImmutableFlag() { SetImmutable(path_, false); }
    ImmutableFlag(const ImmutableFlag&) = delete;
    ImmutableFlag& operator=(const ImmutableFlag&) = delete;
    // Sets the flag; false when it cannot be set.
    bool Set() { return SetImmutable(path_, true); }

private:
    std::filesystem::path path_;
};

// The names in `folder` (not recursive), sorted.
std::string ListFolder(const std::filesystem::path& folder);

// The whole file ("" when it cannot be read) and a whole-file write.
std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
// `n` bytes of a fixed pseudo-random sequence (never a database header).
std::string RandomBytes(std::size_t n);

// Ways a store file is found damaged at a start: random bytes, cut inside
// its pages, a folder in its place.
struct FileDamage {
    const char* name;
    void (*apply)(const std::filesystem::path& file);
};
const std::vector<FileDamage>& StoreFileDamages();

}  // namespace testsupport
