/*
 * Keeps developer accounts, provider links and login tokens in memory, and can save them to and
 * reload them from a JSON file. A login goes from CheckPassword or UserOfProvider to a user id,
 * then IssueTokens records an access and a refresh token that UserOfAccessToken and Refresh later
 * look up. The maps and counters share mutex_. Methods that touch them lock it themselves, so one
 * that builds on another locking method must not hold it during that call.
 */
#include "devserver/AccountStore.h"

#include <algorithm>
#include <chrono>

#include "platform/base/AtomicFile.h"
#include "platform/base/Crypto.h"
#include "platform/base/Json.h"
#include <fstream>
#include <sstream>

namespace devserver {
namespace {

// Turns standard Base64 into the URL form used in JWT segments. Padding occurs only at the end, so
// cutting from the first '=' loses no data: 32 bytes encode to 44 characters with one '=', leaving
// 43.
std::string Base64Url(const std::string& bytes) {
    std::string text = platform::Base64Encode(bytes);
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    text.erase(std::find(text.begin(), text.end(), '='), text.end());
    return text;
}

// Wall-clock seconds since the epoch, so expiry times written by SaveTo still mean the same after
// a restart.
std::int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// An empty function selects the system clock. The chosen clock decides both the expiry given to
// new tokens and when UserOfAccessToken stops accepting them.
AccountStore::AccountStore(std::function<std::int64_t()> nowSeconds)
    : now_(nowSeconds ? std::move(nowSeconds) : SystemSeconds) {}

// Stores the account under its own id, replacing an existing record with that id, or generates an
// id when none is given.
std::string AccountStore::AddAccount(DevAccount account) {
    std::lock_guard lock(mutex_);
    if (account.userId.empty()) {
        // Skips ids already taken by accounts added with an explicit id. With nextUser_ at 3 and
        // "u3" present, the new account becomes "u4" and nextUser_ ends at 5.
        do {
            account.userId = "u" + std::to_string(nextUser_++);
        } while (accounts_.count(account.userId) > 0);
    }
    // Copied first because the move on the next line may empty account.userId.
    const std::string id = account.userId;
    accounts_[id] = std::move(account);
    return id;
}

// The result is a copy made under the lock, so edits to it reach the store only through
// UpdateAccount.
std::optional<DevAccount> AccountStore::FindById(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(userId);
    return it == accounts_.end() ? std::nullopt : std::optional<DevAccount>(it->second);
}

std::optional<DevAccount> AccountStore::FindByAccount(const std::string& account) const {
    // Accounts may have no account name, as those created by UserOfProvider do, and an empty
    // search must not match one of them.
    if (account.empty())
        return std::nullopt;
    std::lock_guard lock(mutex_);
    for (const auto& [id, held] : accounts_) {
        if (held.account == account)
            return held;
    }
    return std::nullopt;
}

// Overwrites the whole record, including fields the caller left unchanged, so start from a fresh
// FindById copy. An unknown id is refused rather than added.
bool AccountStore::UpdateAccount(const DevAccount& account) {
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(account.userId);
    if (it == accounts_.end())
        return false;
    it->second = account;
    return true;
}

std::optional<DevAccount> AccountStore::CheckPassword(const std::string& account,
                                                      const std::string& passwordMd5) const {
    auto held = FindByAccount(account);
    // An empty stored digest means password login is impossible for that account, even if the
    // caller also passes an empty digest.
    if (!held || held->passwordMd5.empty() || held->passwordMd5 != passwordMd5)
        return std::nullopt;
    return held;
}

// Returns the user linked to providerKey, creating and linking a new account on first use; made
// tells the caller which happened. The inner scope releases mutex_ before AddAccount locks it
// again.
std::string AccountStore::UserOfProvider(const std::string& providerKey, int loginCategory,
                                         bool& made) {
    {
        std::lock_guard lock(mutex_);
        const auto it = providerLinks_.find(providerKey);
        made = it == providerLinks_.end();
        if (!made)
            return it->second;
    }
    DevAccount account;
    account.guest = loginCategory == 5;
    account.loginCategory = loginCategory;
    const std::string id = AddAccount(std::move(account));
    std::lock_guard lock(mutex_);
    providerLinks_[providerKey] = id;
    return id;
}

// The user must exist. A key that is already linked is moved to userId.
bool AccountStore::LinkProvider(const std::string& providerKey, const std::string& userId) {
    std::lock_guard lock(mutex_);
    if (accounts_.count(userId) == 0)
        return false;
    providerLinks_[providerKey] = userId;
    return true;
}

bool AccountStore::UnlinkProvider(const std::string& providerKey, const std::string& userId) {
    std::lock_guard lock(mutex_);
    const auto it = providerLinks_.find(providerKey);
    // The key must currently belong to userId, so one user cannot drop another's link.
    if (it == providerLinks_.end() || it->second != userId)
        return false;
    providerLinks_.erase(it);
    return true;
}

// Links are stored from key to user, so finding a user's keys takes a scan of the whole map.
std::vector<std::string> AccountStore::ProvidersOf(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    for (const auto& [key, user] : providerLinks_)
        if (user == userId)
            keys.push_back(key);
    return keys;
}

// userId must name a stored account, otherwise at() throws. A given loginCategory is saved on the
// account, so a later call without one reuses it.
DevTokenPair AccountStore::IssueTokens(const std::string& userId,
                                       std::optional<int> loginCategory) {
    std::lock_guard lock(mutex_);
    auto& account = accounts_.at(userId);
    if (loginCategory)
        account.loginCategory = *loginCategory;
    const std::int64_t expiresAt = now_() + kAccessTokenSeconds;
    DevTokenPair pair{MintAccessToken(userId, account.loginCategory, expiresAt),
                      platform::ToHex(platform::RandomBytes(24)), kAccessTokenSeconds};
    // Forced expiry changes only the server's record. If now_() is 1000 and the lifetime were 60,
    // the token still carries exp 1060 and the caller still sees 60, but the stored expiry is 0
    // and UserOfAccessToken rejects it.
    const bool expired = expireNext_ > 0;
    if (expired)
        --expireNext_;
    accessTokens_[pair.accessToken] = AccessGrant{userId, expired ? 0 : expiresAt};
    refreshTokens_[pair.refreshToken] = userId;
    return pair;
}

std::optional<std::string> AccountStore::UserOfAccessToken(const std::string& accessToken) const {
    std::lock_guard lock(mutex_);
    const auto it = accessTokens_.find(accessToken);
    // A token is already expired at its expiry second: one stored with 1060 works at 1059 and
    // fails at 1060.
    if (it == accessTokens_.end() || it->second.expiresAt <= now_())
        return std::nullopt;
    return it->second.userId;
}

// Trades a refresh token for a new pair. The old one is erased before issuing, so it works once;
// access tokens issued earlier stay valid until they expire.
std::optional<DevTokenPair> AccountStore::Refresh(const std::string& refreshToken,
                                                  std::optional<int> loginCategory) {
    std::string userId;
    {
        std::lock_guard lock(mutex_);
        const auto it = refreshTokens_.find(refreshToken);
        if (it == refreshTokens_.end())
            return std::nullopt;
        userId = it->second;
        refreshTokens_.erase(it);
    }
    return IssueTokens(userId, loginCategory);
}

// The entry stays in the map with expiry 0, which SaveTo preserves. Unknown tokens are ignored.
void AccountStore::ExpireAccessToken(const std::string& accessToken) {
    std::lock_guard lock(mutex_);
    if (auto it = accessTokens_.find(accessToken); it != accessTokens_.end())
        it->second.expiresAt = 0;
}

void AccountStore::ExpireNextAccessTokens(int count) {
    std::lock_guard lock(mutex_);
    // Replaces any count still pending instead of adding to it; zero or less turns forced expiry
    // off.
    expireNext_ = count;
}

namespace {

// The keys here must match those read by AccountFromJson, so a new account field has to be added
// in both places to survive a save and load.
platform::OrderedJson AccountJson(const DevAccount& a) {
    return platform::OrderedJson{
        {"user_id", a.userId},          {"account", a.account},
        {"password_md5", a.passwordMd5}, {"guest", a.guest},
        {"login_category", a.loginCategory}, {"display_name", a.displayName},
        {"picture_url", a.pictureUrl},  {"status_message", a.statusMessage},
        {"correlated_name", a.correlatedName}, {"mainland", a.mainland},
        {"delete_flag", a.deleteFlag},  {"deadline", a.deadline},
        {"unblocked_at", a.unblockedAt}, {"nppa_status", a.nppaStatus},
        {"adult", a.adult},             {"remain_time", a.remainTime},
        {"limit_code", a.limitCode},    {"limit_message", a.limitMessage}};
}

// Only user_id is required, and its absence throws into LoadFrom's handler. Other missing keys
// take the defaults below, so files without them still load.
DevAccount AccountFromJson(const platform::Json& j) {
    DevAccount a;
    a.userId = j.at("user_id").get<std::string>();
    a.account = j.value("account", "");
    a.passwordMd5 = j.value("password_md5", "");
    a.guest = j.value("guest", false);
    a.loginCategory = j.value("login_category", -1);
    a.displayName = j.value("display_name", "");
    a.pictureUrl = j.value("picture_url", "");
    a.statusMessage = j.value("status_message", "");
    a.correlatedName = j.value("correlated_name", "");
    a.mainland = j.value("mainland", true);
    a.deleteFlag = j.value("delete_flag", false);
    a.deadline = j.value("deadline", std::int64_t{0});
    a.unblockedAt = j.value("unblocked_at", std::int64_t{0});
    a.nppaStatus = j.value("nppa_status", 0);
    a.adult = j.value("adult", true);
    a.remainTime = j.value("remain_time", std::int64_t{-1});
    a.limitCode = j.value("limit_code", 1);
    a.limitMessage = j.value("limit_message", "");
    return a;
}

}  // namespace

// Copies the state into JSON under one lock, so the accounts, links and tokens agree with each
// other. The file is written after the lock is released, so other callers don't wait on the disk.
// The pending expireNext_ count is not saved.
void AccountStore::SaveTo(const std::string& path) const {
    platform::OrderedJson json = platform::OrderedJson::object();
    {
        std::lock_guard lock(mutex_);
        json["next_user"] = nextUser_;
        json["accounts"] = platform::OrderedJson::array();
        for (const auto& [id, account] : accounts_) json["accounts"].push_back(AccountJson(account));
        json["refresh_tokens"] = refreshTokens_;
        json["provider_links"] = providerLinks_;
        json["access_tokens"] = platform::OrderedJson::object();
        for (const auto& [token, grant] : accessTokens_)
            json["access_tokens"][token] = {{"user_id", grant.userId}, {"expires_at", grant.expiresAt}};
    }
    platform::WriteFileAtomically(path, json.dump(1));
}

// Merges the file into the current state: entries with the same key are overwritten and the rest
// stay. A file that can't be opened, parsed or read as an object returns false before anything
// changes.
bool AccountStore::LoadFrom(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    const auto json = platform::TryParseJson(text.str());
    if (!json || !json->is_object())
        return false;
    try {
        std::lock_guard lock(mutex_);
        // Never lowers the counter: with 7 in memory and 4 in the file, it stays 7.
        nextUser_ = std::max(nextUser_, json->value("next_user", 1));
        for (const auto& account : json->value("accounts", platform::Json::array())) {
            DevAccount held = AccountFromJson(account);
            // std::move is only a cast here, so userId is still intact when it is used as the key.
            accounts_[held.userId] = std::move(held);
        }
        // Held in a named variable because items() refers to the object, which must outlive the
        // loop.
        const auto refresh = json->value("refresh_tokens", platform::Json::object());
        for (const auto& [token, user] : refresh.items())
            refreshTokens_[token] = user.get<std::string>();
        const auto links = json->value("provider_links", platform::Json::object());
        for (const auto& [key, user] : links.items())
            providerLinks_[key] = user.get<std::string>();
        const auto access = json->value("access_tokens", platform::Json::object());
        for (const auto& [token, grant] : access.items())
            accessTokens_[token] = AccessGrant{grant.at("user_id").get<std::string>(),
                                               grant.at("expires_at").get<std::int64_t>()};
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// An unknown user gives JSON null. The password digest and the limit code and message are left out
// of the result.
platform::OrderedJson AccountStore::ProfileJson(const std::string& userId) const {
    const auto account = FindById(userId);
    if (!account)
        return nullptr;
    return platform::OrderedJson{{"user_id", account->userId},
                                 {"display_name", account->displayName},
                                 {"picture_url", account->pictureUrl},
                                 {"status_message", account->statusMessage},
                                 {"guest", account->guest},
                                 {"delete_flag", account->deleteFlag},
                                 {"deadline", account->deadline},
                                 {"unblocked_at", account->unblockedAt},
                                 {"account", account->account},
                                 {"correlated_name", account->correlatedName},
                                 {"mainland", account->mainland},
                                 {"login_category", account->loginCategory},
                                 {"nppa_status", account->nppaStatus},
                                 {"adult", account->adult},
                                 {"remain_time", account->remainTime}};
}

// Builds a three-part token whose last part is 32 random bytes, not a signature computed from the
// payload. Validity therefore rests on the lookup in accessTokens_, and the random part keeps
// tokens for the same user and second from sharing a map key.
std::string AccountStore::MintAccessToken(const std::string& sub, int loginCategory,
                                          std::int64_t expiresAt) {
    const platform::OrderedJson payload{
        {"sub", sub}, {"login_category", loginCategory}, {"exp", expiresAt}};
    return Base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64Url(payload.dump()) + "." +
           Base64Url(platform::RandomBytes(32));
}

// Gives 32 hex characters for the 16 MD5 bytes. CheckPassword compares digests as plain strings,
// so both sides need the same letter case.
std::string AccountStore::PasswordDigest(const std::string& password) {
    return platform::ToHex(platform::Md5(password));
}

}  // namespace devserver
