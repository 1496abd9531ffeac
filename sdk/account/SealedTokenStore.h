#pragma once
// A token's JSON object kept in the SDK storage under its key only sealed
// (TokenVault, slot = the key): stored as the JSON text of the sealed
// string. A plain object of an earlier version is still read; the caller
// writes it again sealed. The account session and the mini-game client
// keep their tokens this way. Main thread.
#include <string>

#include "platform/base/Json.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

struct StoredToken {
    enum class Kind {
        None,      // nothing usable stored (absent, empty, not an object)
        Sealed,    // opened from its sealed form
        Plain,     // a plain object: write it again sealed
        Unopened,  // sealed, but it does not open (another key, tampered)
    };
    Kind kind = Kind::None;
    platform::Json object;  // the token's object for Sealed and Plain
};

StoredToken ReadStoredToken(Core::IRegisterDataStorage& storage, const std::string& key);

// Stores `object`'s JSON sealed under `key`. Without a key the stored value
// is deleted instead (nothing plain stays at rest) and false is returned.
bool WriteStoredToken(Core::IRegisterDataStorage& storage, const std::string& key,
                      const std::string& objectText);

}  // namespace Quorvel::Sdk::Account
