#pragma once
// The login-record file at rest: its content (the records' JSON) is kept
// only sealed (TokenVault, slot = the file's name) and replaced atomically
// (platform::WriteFileAtomically, 0600). A plain file of an earlier version
// is read as it is; the owner writes it back sealed at once.
//
// A file that cannot be read (sealed for another key, tampered with, not
// decodable) is kept: before the first write replaces it, its bytes are
// written once, sealed whole for the slot "<name>.corrupt", to
// "<name>.corrupt" (an older copy is replaced). Main thread.
#include <filesystem>
#include <optional>
#include <string>

namespace Quorvel::Sdk::Account {

class LoginRecordFile {
public:
    explicit LoginRecordFile(std::filesystem::path path);

    struct Content {
        std::string json;    // "" for an empty file
        bool plain = false;  // held plain on disk: to be sealed
    };
    // Creates an empty file when there is none. Throws std::runtime_error
    // (a text without content) when the file cannot be read or opened.
    Content Read();
    // The content read last cannot be used: keep a copy before the next
    // write.
    void KeepUnreadableCopy();
    // Seals and replaces the file; throws std::runtime_error or
    // std::system_error (texts without content) and leaves the file as it
    // was when any step fails.
    void Write(const std::string& json);

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path CorruptCopyPath() const;

private:
    std::filesystem::path path_;
    std::string lastRead_;                   // the bytes Read() found
    std::optional<std::string> unreadable_;  // bytes to copy before the next write
};

}  // namespace Quorvel::Sdk::Account
