/*
 * Keeps two capped lists, newest first: account names in the data storage, and login records of
 * token plus profile in a file. Initialize has to run first, since it sets the storage, key and
 * file that loading and saving use, and then loads both lists. A change edits the list in memory
 * and writes the whole list back; a failed write is only logged, so memory can be ahead of what is
 * stored. Records are matched by the token's subject, except that a profile update matches by
 * profile ID.
 */
#include "sdk/account/LoginHistoryRecord.h"

#include <algorithm>
#include <stdexcept>

#include "platform/base/Format.h"
#include "platform/engine/Player.h"
#include "sdk/account/AccountSettings.h"
#include "sdk/account/Logger.h"
#include "sdk/core/JsonCodec.h"

namespace Quorvel::Sdk::Account {
namespace {

// Works only inside a catch block, where current_exception is set; it lets the catch (...)
// handlers log the reason whatever was thrown.
std::string CurrentErrorText() {
    return Core::ExceptionMessage(std::current_exception());
}

}  // namespace

int LoginHistoryRecord::MaxAccountCount() {
    return AccountSettings::Instance().AccountRecordCount();
}

int LoginHistoryRecord::MaxRecordCount() {
    return AccountSettings::Instance().InputAccountRecordCount();
}

void LoginHistoryRecord::Initialize() {
    auto& registry = Core::ModuleRegister::Service();
    configuration_ =
        registry.Get<Core::IRegisterConfiguration>(Core::ServiceIdentifier::Configuration);
    dataStorage_ = registry.Get<Core::IRegisterDataStorage>(Core::ServiceIdentifier::DataStorage);
    // Stops before file_ is created: the key and file name come from the configuration, and the
    // account list goes through the storage.
    if (!configuration_ || !dataStorage_)
        throw std::logic_error("the login history needs the configuration and the storage");
    const std::string appId = configuration_->AppID();
    const std::string target = Core::ToString(configuration_->SdkServiceTarget());
    // The target is part of the key and of the file name, so the same app keeps separate histories
    // for each target. Changing either format would leave existing data unfound.
    accountsKey_ = platform::Format("{0}-{1}-LoginAccounts", appId, target);
    file_.emplace(platform::Player::Current().DataFolder() /
                  platform::Format("ZSDKRecord_{0}_{1}.json", target, appId));
    LoadAccounts();
    LoadRecords();
}

void LoginHistoryRecord::LoadAccounts() {
    // The nullopt default tells a missing entry from a stored empty list.
    auto stored =
        dataStorage_->Get<std::optional<std::vector<std::string>>>(accountsKey_, std::nullopt);
    if (stored)
        loginAccounts_ = std::move(*stored);
}

void LoginHistoryRecord::LoadRecords() {
    try {
        const LoginRecordFile::Content content = file_->Read();
        if (content.json.empty())
            return;
        std::vector<LoginRecordPtr> records;
        // The inner try covers parsing only. An unreadable file is copied before the error goes on
        // to the outer handler, because the next SaveRecords would overwrite it. The outer handler
        // logs and lets Initialize finish with no records loaded.
        try {
            const auto json = platform::ParseJson(content.json);
            if (!json.is_null())
                records = json.get<std::vector<LoginRecordPtr>>();
        } catch (...) {
            file_->KeepUnreadableCopy();
            throw;
        }
        // The code below and the lookups dereference records without a null check, so null entries
        // must go before the list is taken over.
        std::erase(records, nullptr);
        loginRecords_ = std::move(records);
        bool upgraded = false;
        for (const auto& record : loginRecords_) {
            // Fills in a category only where the profile has none (-1) and a token can supply it.
            // A claim of 2 marks the list for saving; a claim of -1 changes nothing and triggers
            // no write.
            if (!record->Profile || record->Profile->LoginCategory != -1 || !record->Token)
                continue;
            const int category = record->Token->Category();
            record->Profile->UpdateLoginCategory(category);
            upgraded = upgraded || category != -1;
        }
        if (upgraded || content.plain)
            SaveRecords();
    } catch (...) {
        Logger::Warning(platform::Format("读取登录记录失败: {0}", CurrentErrorText()));
    }
}

void LoginHistoryRecord::SaveAccounts() {
    try {
        dataStorage_->SetText(accountsKey_, Core::EncodeJson(loginAccounts_));
    } catch (...) {
        Logger::Warning(platform::Format("保存登录账号失败: {0}", CurrentErrorText()));
    }
}

void LoginHistoryRecord::SaveRecords() {
    try {
        platform::OrderedJson json = platform::OrderedJson::array();
        for (const auto& record : loginRecords_) json.push_back(*record);
        // The replace handler keeps one badly encoded string from making dump throw and losing the
        // save of the whole list.
        file_->Write(json.dump(2, ' ', false, platform::OrderedJson::error_handler_t::replace));
    } catch (...) {
        Logger::Warning(platform::Format("保存登录记录失败: {0}", CurrentErrorText()));
    }
}

void LoginHistoryRecord::AddAccount(const std::string& account) {
    const int max = MaxAccountCount();
    if (account.empty() || max <= 0)
        return;
    // Makes room by dropping index max - 1, which exists because the size is at least max and max
    // is above zero. With max 3, adding d to [a, b, c] drops c and ends as [d, a, b].
    if (loginAccounts_.size() >= static_cast<std::size_t>(max))
        loginAccounts_.erase(loginAccounts_.begin() + (max - 1));
    // Removing the old entry turns the insert below into a move to the front, so a name is not
    // listed twice: adding b to [a, b] gives [b, a].
    if (auto it = std::find(loginAccounts_.begin(), loginAccounts_.end(), account);
        it != loginAccounts_.end()) {
        loginAccounts_.erase(it);
    }
    loginAccounts_.insert(loginAccounts_.begin(), account);
    SaveAccounts();
}

void LoginHistoryRecord::RemoveAccount(const std::string& account) {
    if (account.empty())
        return;
    if (auto it = std::find(loginAccounts_.begin(), loginAccounts_.end(), account);
        it != loginAccounts_.end()) {
        loginAccounts_.erase(it);
    }
    SaveAccounts();
}

// Returns a new vector, so a caller can walk it while records are added or removed here.
std::vector<LoginHistoryRecord::RecordView> LoginHistoryRecord::GetLoginRecords() const {
    return std::vector<RecordView>(loginRecords_.begin(), loginRecords_.end());
}

void LoginHistoryRecord::RemoveLoginRecord(const std::string& sub) {
    // A record without a token has the subject "", so an empty sub removes those records. The file
    // is rewritten only if something was removed.
    const auto removed = std::erase_if(
        loginRecords_, [&](const LoginRecordPtr& record) { return record->Sub() == sub; });
    if (removed > 0)
        SaveRecords();
}

bool LoginHistoryRecord::TryGetGuestLoginRecord(RecordView& record) const {
    // New records go to the front, so the first guest found is the one added last. On failure the
    // output is set to null, not left as it was.
    const auto it = std::find_if(loginRecords_.begin(), loginRecords_.end(),
                                 [](const LoginRecordPtr& r) { return r->IsGuest(); });
    record = it == loginRecords_.end() ? nullptr : *it;
    return record != nullptr;
}

void LoginHistoryRecord::SaveOrUpdateLoginRecord(const InnerTokenPtr& innerToken,
                                                 const UserProfilePtr& userProfile) {
    const int max = MaxRecordCount();
    if (max <= 0 || !userProfile || !innerToken)
        return;
    if (loginRecords_.size() >= static_cast<std::size_t>(max))
        loginRecords_.erase(loginRecords_.begin() + (max - 1));
    const std::string sub = innerToken->Sub();
    // Drops the account's earlier record, so the insert below replaces it and moves the account to
    // the front.
    std::erase_if(loginRecords_,
                  [&](const LoginRecordPtr& record) { return record->Sub() == sub; });
    // A category already set is kept. The record shares the profile pointer, so this updates the
    // caller's object too.
    if (userProfile->LoginCategory == -1)
        userProfile->UpdateLoginCategory(innerToken->Category());
    loginRecords_.insert(loginRecords_.begin(),
                         std::make_shared<LoginRecord>(innerToken, userProfile));
    SaveRecords();
}

void LoginHistoryRecord::SaveOrUpdateInnerToken(const InnerTokenPtr& innerToken) {
    if (!innerToken)
        return;
    const std::string sub = innerToken->Sub();
    const auto it =
        std::find_if(loginRecords_.begin(), loginRecords_.end(),
                     [&](const LoginRecordPtr& record) { return record->Sub() == sub; });
    // A token refresh only updates an existing record, in its place in the list; an unknown
    // subject creates nothing and writes nothing.
    if (it == loginRecords_.end())
        return;
    (*it)->Token = innerToken;
    SaveRecords();
}

void LoginHistoryRecord::SaveOrUpdateUserProfile(const UserProfilePtr& userProfile) {
    if (!userProfile)
        return;
    // No token comes with the profile, so the match is by ID. A record without a profile counts as
    // ID "".
    const auto it = std::find_if(
        loginRecords_.begin(), loginRecords_.end(),
        [&](const LoginRecordPtr& record) { return record->UId() == userProfile->ID; });
    if (it == loginRecords_.end())
        return;
    // The missing category comes from the token already stored in the record, and has to be filled
    // in before the save below.
    if (userProfile->LoginCategory == -1 && (*it)->Token)
        userProfile->UpdateLoginCategory((*it)->Token->Category());
    (*it)->Profile = userProfile;
    SaveRecords();
}

}  // namespace Quorvel::Sdk::Account
