#pragma once
// The backend's account model for the SDK's account routes: accounts (user
// id, account text, password as lower-case MD5 hex, guest flag, login
// category, profile fields), opaque random refresh tokens, and access
// tokens minted JWT-shaped ("<header>.<payload>.<signature>", base64url
// without padding; payload {"sub", "login_category", "exp"}; the signature
// is random bytes, since only this store decides what a token means: it
// looks tokens up). Any thread (one lock).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"

namespace devserver {

struct DevAccount {
    std::string userId;       // made by the store when empty
    std::string account;      // phone number or e-mail; "" for guests
    std::string passwordMd5;  // lower-case hex MD5 of the password; "" for none
    bool guest = false;
    int loginCategory = -1;
    // Profile fields, as "/native/profile" answers them.
    std::string displayName;
    std::string pictureUrl;
    std::string statusMessage;
    std::string correlatedName;
    bool mainland = true;
    bool deleteFlag = false;
    std::int64_t deadline = 0;
    std::int64_t unblockedAt = 0;
    int nppaStatus = 0;
    bool adult = true;
    std::int64_t remainTime = -1;
    // What "/native/verify_limits" answers for the account: "ret_code" and
    // "ret_message" (1: may log in).
    int limitCode = 1;
    std::string limitMessage;
};

struct DevTokenPair {
    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresIn = 0;  // seconds
};

class AccountStore {
public:
    static constexpr std::int64_t kAccessTokenSeconds = 7200;

    // `nowSeconds`: UTC seconds (default: the system clock).
    explicit AccountStore(std::function<std::int64_t()> nowSeconds = {});

    // Adds the account and returns its user id ("u<n>" when it had none).
    std::string AddAccount(DevAccount account);
    std::optional<DevAccount> FindById(const std::string& userId) const;
    std::optional<DevAccount> FindByAccount(const std::string& account) const;
    // Replaces the account of the same user id; false when there is none.
    bool UpdateAccount(const DevAccount& account);
    // The account whose text and password digest match.
    std::optional<DevAccount> CheckPassword(const std::string& account,
                                            const std::string& passwordMd5) const;

    // The user a provider identity ("<provider>:<value>", e.g. a guest id)
    // is linked to; when none, a new account of that login category (a guest
    // one for category 5) is made and linked. `made` tells which.
    std::string UserOfProvider(const std::string& providerKey, int loginCategory, bool& made);
    // Links the provider identity to the user (a bind); false when the user
    // is unknown.
    bool LinkProvider(const std::string& providerKey, const std::string& userId);
    // Removes the user's link of that identity; false when there is none.
    bool UnlinkProvider(const std::string& providerKey, const std::string& userId);
    // The provider identities linked to the user, in key order.
    std::vector<std::string> ProvidersOf(const std::string& userId) const;

    // A new pair for the user: an access token of the account's login
    // category (or `loginCategory` when given, which becomes the account's).
    DevTokenPair IssueTokens(const std::string& userId, std::optional<int> loginCategory = {});
    // The user of a live access token (known, not expired, not revoked).
    std::optional<std::string> UserOfAccessToken(const std::string& accessToken) const;
    // A new pair for a known refresh token, which is used up; the old access
    // token stays valid until it expires. Nothing for an unknown one.
    std::optional<DevTokenPair> Refresh(const std::string& refreshToken,
                                        std::optional<int> loginCategory = {});
    // The access token no longer counts (as if it had expired).
    void ExpireAccessToken(const std::string& accessToken);
    // The next `count` access tokens issued (by a login or a refresh) are
    // expired from the start.
    void ExpireNextAccessTokens(int count);

    // The whole model as a file (0600, written atomically) and back, so a
    // kept data folder keeps its sessions from run to run. Load replaces
    // what the file holds and keeps the rest; false for a missing or
    // unreadable file.
    void SaveTo(const std::string& path) const;
    bool LoadFrom(const std::string& path);

    // The answer of "/native/profile" for the user.
    platform::OrderedJson ProfileJson(const std::string& userId) const;

    // An access token's text: header, payload {"sub", "login_category", "exp"},
    // random signature.
    static std::string MintAccessToken(const std::string& sub, int loginCategory,
                                       std::int64_t expiresAt);
    // The lower-case hex MD5 of a password, as the SDK sends it.
    static std::string PasswordDigest(const std::string& password);

private:
    struct AccessGrant {
        std::string userId;
        std::int64_t expiresAt = 0;
    };

    std::function<std::int64_t()> now_;
    mutable std::mutex mutex_;                    // guards the maps below (server threads, tests)
    std::map<std::string, DevAccount> accounts_;  // by user id
    std::map<std::string, std::string> refreshTokens_;  // refresh token -> user id
    std::map<std::string, AccessGrant> accessTokens_;   // access token -> grant
    std::map<std::string, std::string> providerLinks_;  // provider identity -> user id
    int nextUser_ = 1;
    int expireNext_ = 0;  // guarded by mutex_
};

}  // namespace devserver
