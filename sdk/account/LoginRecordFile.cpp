/*
 * Reads and writes one sealed file through TokenVault, with the file's name as the slot. Read
 * remembers the raw bytes; if they cannot be used they are set aside, and the next Write stores
 * them as a sealed copy before it replaces the file.
 */
#include "sdk/account/LoginRecordFile.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/base/AtomicFile.h"
#include "platform/base/TokenCipher.h"
#include "sdk/account/TokenVault.h"

namespace Quorvel::Sdk::Account {
namespace {

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.filename().string());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("cannot read " + path.filename().string());
    return text;
}

std::string SealOrThrow(const std::string& plain, const std::string& slot) {
    auto sealed = TokenVault::Instance().Seal(plain, slot);
    if (!sealed)
        throw std::runtime_error("没有可用的令牌密钥");
    return std::move(*sealed);
}

}  // namespace

LoginRecordFile::LoginRecordFile(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path LoginRecordFile::CorruptCopyPath() const {
    std::filesystem::path copy = path_;
    copy += ".corrupt";
    return copy;
}

LoginRecordFile::Content LoginRecordFile::Read() {
    // Cleared first, so that a failed read cannot leave older bytes to be taken for unreadable
    // ones.
    lastRead_.clear();
    std::error_code error;
    if (!std::filesystem::exists(path_, error)) {
        // exists() also answers false on an error; without this test the file would be overwritten
        // with an empty one.
        if (error)
            throw std::runtime_error("cannot read " + path_.filename().string());
        platform::WriteFileAtomically(path_, "");
        return {};
    }
    lastRead_ = ReadWhole(path_);
    if (lastRead_.empty())
        return {};
    if (!platform::TokenCipher::IsSealed(lastRead_))
        return Content{lastRead_, true};
    auto plain = TokenVault::Instance().Open(lastRead_, path_.filename().string());
    if (!plain) {
        KeepUnreadableCopy();
        throw std::runtime_error("登录记录无法解密");
    }
    return Content{std::move(*plain), false};
}

void LoginRecordFile::KeepUnreadableCopy() {
    // An empty file has nothing worth copying.
    if (!lastRead_.empty())
        unreadable_ = lastRead_;
}

void LoginRecordFile::Write(const std::string& json) {
    // Sealing comes first: without a key this throws before either file is touched.
    const std::string sealed = SealOrThrow(json, path_.filename().string());
    if (unreadable_) {
        const std::filesystem::path copy = CorruptCopyPath();
        platform::WriteFileAtomically(copy, SealOrThrow(*unreadable_, copy.filename().string()));
        // Reset only after the copy is written; if that throws, the bytes stay for the next Write.
        unreadable_.reset();
    }
    platform::WriteFileAtomically(path_, sealed);
}

}  // namespace Quorvel::Sdk::Account
