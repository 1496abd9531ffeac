/*
 * Hands out one 32-byte key per alias, kept in files or in memory. The file store checks the
 * alias, then under its lock checks the folder, and reads the key file or creates it when absent.
 * The memory store fills a map entry on the first request. A failed check or system call comes
 * back as a SecureKey with no key and a reason.
 */
#include "platform/prefs/SecureKeyStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/base/Crypto.h"
#include "platform/base/UniqueFd.h"

namespace platform {
namespace {

// The alias becomes a file name, so a slash is refused and it cannot lead to another folder. The
// lambda takes unsigned char because std::isalnum is undefined for negative values.
bool IsValidAlias(const std::string& alias) {
    return !alias.empty() && alias.size() <= 128 && alias != "." && alias != ".." &&
           std::all_of(alias.begin(), alias.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '.' || c == '_' || c == '-';
           });
}

SecureKey NoKey(std::string why) {
    return SecureKey{std::nullopt, std::move(why)};
}

std::string ErrnoText(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

using Fd = UniqueFd;

// The folder exists as a directory of ours with no group or other access.
std::string CheckFolder(const std::filesystem::path& folder) {
    // Makes the last level only, so a missing parent is an error. With EEXIST the entry may be
    // anything, which the checks below sort out.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return ErrnoText("cannot create the key folder", errno);
    struct stat st {};
    // lstat does not follow links, so a symbolic link in the folder's place fails the directory
    // test.
    if (::lstat(folder.c_str(), &st) != 0)
        return ErrnoText("cannot read the key folder", errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return "the key folder is not a folder of this user";
    // The mask keeps the group and other bits: 0700 gives 0 and passes, 0750 leaves 050 and is
    // refused.
    if ((st.st_mode & 077) != 0)
        return "the key folder is open to other users";
    return "";
}

SecureKey ReadKeyFile(const std::filesystem::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0)
        return NoKey(ErrnoText("cannot open the key file", errno));
    struct stat st {};
    // Asking the descriptor rather than the path makes the checks describe the very file that is
    // read, even if the name is replaced meanwhile.
    if (::fstat(fd.Get(), &st) != 0)
        return NoKey(ErrnoText("cannot read the key file", errno));
    if (!S_ISREG(st.st_mode))
        return NoKey("the key file is not a regular file");
    if (st.st_uid != ::geteuid())
        return NoKey("the key file belongs to another user");
    if ((st.st_mode & 077) != 0)
        return NoKey("the key file is open to other users");
    if (st.st_size != static_cast<off_t>(SecureKeyStore::kKeySize))
        return NoKey("the key file has a wrong size");
    std::string key(SecureKeyStore::kKeySize, '\0');
    std::size_t got = 0;
    while (got < key.size()) {
        const ssize_t n = ::read(fd.Get(), key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 means the file ended early. That sets no errno, so the message carries no
        // system text.
        if (n <= 0)
            return NoKey("cannot read the key file");
        got += static_cast<std::size_t>(n);
    }
    return SecureKey{std::move(key), ""};
}

// Writes a new key; a half-written file is removed, so the next call tries again.
// `exists` tells that the file was there already.
SecureKey CreateKeyFile(const std::filesystem::path& file, bool& exists) {
    // O_EXCL makes the creation atomic: when two processes race, one makes the file and the other
    // gets EEXIST.
    Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    exists = fd.Get() < 0 && errno == EEXIST;
    if (fd.Get() < 0)
        return NoKey(ErrnoText("cannot create the key file", errno));
    const std::string key = RandomBytes(SecureKeyStore::kKeySize);
    std::size_t written = 0;
    while (written < key.size()) {
        const ssize_t n = ::write(fd.Get(), key.data() + written, key.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved before unlink, which may change errno. A write of 0 bytes sets no errno, so
            // ENOSPC stands for it.
            const int error = n < 0 ? errno : ENOSPC;
            ::unlink(file.c_str());
            return NoKey(ErrnoText("cannot write the key file", error));
        }
        written += static_cast<std::size_t>(n);
    }
    // The key is given out only after the flush succeeds, so callers do not start using one that
    // was not written out.
    if (::fsync(fd.Get()) != 0) {
        const int error = errno;
        ::unlink(file.c_str());
        return NoKey(ErrnoText("cannot flush the key file", error));
    }
    return SecureKey{key, ""};
}

}  // namespace

FileSecureKeyStore::FileSecureKeyStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

SecureKey FileSecureKeyStore::GetOrCreateKey(const std::string& alias) {
    if (!IsValidAlias(alias))
        return NoKey("invalid key alias");
    std::lock_guard lock(mutex_);
    if (std::string problem = CheckFolder(folder_); !problem.empty())
        return NoKey(problem);
    const std::filesystem::path file = folder_ / (alias + ".key");
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) {
        // Only a missing file leads to creation; another error must not be taken for a first use.
        if (errno != ENOENT)
            return NoKey(ErrnoText("cannot read the key file", errno));
        bool exists = false;
        SecureKey created = CreateKeyFile(file, exists);
        // Success and other failures end here; only a file that appeared since the lstat goes on
        // to ReadKeyFile and its checks.
        if (!exists)
            return created;
        // Made by another process meanwhile: read it.
    }
    return ReadKeyFile(file);
}

SecureKey MemorySecureKeyStore::GetOrCreateKey(const std::string& alias) {
    if (!IsValidAlias(alias))
        return NoKey("invalid key alias");
    std::lock_guard lock(mutex_);
    // try_emplace leaves an existing entry alone, so an alias keeps its key for the life of the
    // object.
    auto [it, inserted] = keys_.try_emplace(alias);
    if (inserted)
        it->second = RandomBytes(kKeySize);
    return SecureKey{it->second, ""};
}

}  // namespace platform
