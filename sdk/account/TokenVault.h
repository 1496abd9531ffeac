#pragma once
// Seals and opens the tokens the account services keep at rest
// (platform::TokenCipher), with the key "zelto_account_tokens" of the secure
// key store: by default the file store in "<Player data folder>/keys". When
// the store gives no key, one Error line is written (for that store) and
// nothing is sealed or opened: tokens then stay in memory.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/TokenCipher.h"
#include "platform/prefs/SecureKeyStore.h"

namespace Quorvel::Sdk::Account {

class TokenVault {
public:
    static constexpr const char* kKeyAlias = "zelto_account_tokens";

    static TokenVault& Instance();  // created on first use

    // Takes keys from `store` from now on (tests); null: the default again.
    void SetKeyStore(std::shared_ptr<platform::SecureKeyStore> store);

    // The sealed form of `plain` for `slot`; nothing without a key.
    std::optional<std::string> Seal(std::string_view plain, std::string_view slot);
    // The plain text; nothing without a key or when it does not open.
    std::optional<std::string> Open(std::string_view stored, std::string_view slot);
    // Whether a key is at hand (made on first use).
    bool HasKey();

private:
    // The cipher of the current store's key; null without one.
    std::shared_ptr<const platform::TokenCipher> Cipher();

    std::mutex mutex_;  // guards the fields below (the account's thread; safe from any)
    std::shared_ptr<platform::SecureKeyStore> injected_;  // set by tests; null: the default
    std::shared_ptr<platform::SecureKeyStore> active_;    // the store the key is taken from
    std::string activeFolder_;  // the default store's folder; "" for an injected store
    bool asked_ = false;        // the active store was asked for the key
    std::shared_ptr<const platform::TokenCipher> cipher_;  // null: no key
};

}  // namespace Quorvel::Sdk::Account
