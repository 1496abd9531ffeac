/*
 * Sealing, opening and the key check all go through Cipher(), which picks the current store, asks
 * it for the key once and keeps the resulting cipher. A change of store or of data folder discards
 * that answer, so the next call asks again. The mutex covers only this choice: the cipher itself
 * is used outside the lock, through a shared pointer that keeps it alive even if the store is
 * replaced meanwhile.
 */
#include "sdk/account/TokenVault.h"

#include "platform/engine/Player.h"
#include "sdk/account/Logger.h"

namespace Quorvel::Sdk::Account {

TokenVault& TokenVault::Instance() {
    static auto* vault = new TokenVault();  // lives until the process ends
    return *vault;
}

void TokenVault::SetKeyStore(std::shared_ptr<platform::SecureKeyStore> store) {
    std::lock_guard lock(mutex_);
    injected_ = std::move(store);
    // Clearing active_ too means that setting the same store a second time still makes the next
    // call ask it for the key.
    active_.reset();
    activeFolder_.clear();
    asked_ = false;
    cipher_.reset();
}

std::shared_ptr<const platform::TokenCipher> TokenVault::Cipher() {
    std::string problem;
    {
        std::lock_guard lock(mutex_);
        if (injected_) {
            if (active_ != injected_) {
                active_ = injected_;
                activeFolder_.clear();
                asked_ = false;
            }
        } else {
            const std::string folder = (platform::Player::Current().DataFolder() / "keys").string();
            if (!active_ || activeFolder_ != folder) {
                active_ = std::make_shared<platform::FileSecureKeyStore>(folder);
                activeFolder_ = folder;
                asked_ = false;
            }
        }
        // asked_ is set before the request, so a store that gives no key is not asked again; later
        // calls leave problem empty and return the null cipher_.
        if (!asked_) {
            asked_ = true;
            cipher_.reset();
            platform::SecureKey key = active_->GetOrCreateKey(kKeyAlias);
            if (key.key) {
                cipher_ = std::make_shared<const platform::TokenCipher>(std::move(*key.key));
            } else {
                problem = key.error;
            }
        }
        if (problem.empty())
            return cipher_;
    }
    // The lock is already released here, so the logger never runs under mutex_.
    Logger::Error("令牌密钥不可用，令牌只保存在内存中: " + problem);
    return nullptr;
}

std::optional<std::string> TokenVault::Seal(std::string_view plain, std::string_view slot) {
    const auto cipher = Cipher();
    if (!cipher)
        return std::nullopt;
    return cipher->Seal(plain, slot);
}

std::optional<std::string> TokenVault::Open(std::string_view stored, std::string_view slot) {
    const auto cipher = Cipher();
    if (!cipher)
        return std::nullopt;
    return cipher->Open(stored, slot);
}

bool TokenVault::HasKey() {
    return Cipher() != nullptr;
}

}  // namespace Quorvel::Sdk::Account
