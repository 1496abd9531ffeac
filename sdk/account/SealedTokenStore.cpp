/*
 * Reads and writes one token's JSON in the SDK storage. Reading parses the stored text: an object
 * is a plain token, while a string is opened by the vault and parsed a second time. The key is
 * also the vault's slot, so both directions must use the same one.
 */
#include "sdk/account/SealedTokenStore.h"

#include "sdk/account/TokenVault.h"

namespace Quorvel::Sdk::Account {

StoredToken ReadStoredToken(Core::IRegisterDataStorage& storage, const std::string& key) {
    StoredToken out;
    const auto text = storage.GetText(key);
    if (!text || text->empty())
        return out;
    const auto json = platform::TryParseJson(*text);
    if (!json)
        return out;
    if (json->is_object()) {
        out.kind = StoredToken::Kind::Plain;
        out.object = *json;
        return out;
    }
    if (!json->is_string())
        return out;
    const auto plain = TokenVault::Instance().Open(json->get<std::string>(), key);
    if (!plain) {
        out.kind = StoredToken::Kind::Unopened;
        return out;
    }
    const auto inner = platform::TryParseJson(*plain);
    // Text that opens but holds no JSON object leaves the kind at None, not Unopened.
    if (inner && inner->is_object()) {
        out.kind = StoredToken::Kind::Sealed;
        out.object = *inner;
    }
    return out;
}

bool WriteStoredToken(Core::IRegisterDataStorage& storage, const std::string& key,
                      const std::string& objectText) {
    const auto sealed = TokenVault::Instance().Seal(objectText, key);
    if (!sealed) {
        // This also drops a token stored earlier under the key.
        storage.DeleteKey(key);
        return false;
    }
    storage.Set(key, *sealed);
    return true;
}

}  // namespace Quorvel::Sdk::Account
