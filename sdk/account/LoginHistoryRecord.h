#pragma once
// The login history on the device: the accounts typed into the login pages
// (the SDK storage, "{AppID}-{Target}-LoginAccounts") and one login record
// per account that signed in here (the file "ZSDKRecord_{Target}_{AppID}.json"
// in the data folder, kept sealed: LoginRecordFile). Both newest first,
// bounded by AccountSettings (read at every insertion). Records match by the
// token's JWT subject. Failures are Warning lines and never reach callers;
// the lists in memory stay as they are. Main thread, no locks.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/account/InnerToken.h"
#include "sdk/account/LoginRecordFile.h"
#include "sdk/account/UserProfile.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

class LoginHistoryRecord {
public:
    using RecordView = std::shared_ptr<const LoginRecord>;

    // Looks up the configuration and the storage (throws std::logic_error
    // without them) and loads both lists.
    void Initialize();

    std::vector<std::string> GetAccounts() const { return loginAccounts_; }
    void AddAccount(const std::string& account);
    void RemoveAccount(const std::string& account);

    std::vector<RecordView> GetLoginRecords() const;
    void RemoveLoginRecord(const std::string& sub);
    bool TryGetGuestLoginRecord(RecordView& record) const;
    void SaveOrUpdateLoginRecord(const InnerTokenPtr& innerToken,
                                 const UserProfilePtr& userProfile);
    void SaveOrUpdateInnerToken(const InnerTokenPtr& innerToken);
    void SaveOrUpdateUserProfile(const UserProfilePtr& userProfile);

    const std::string& AccountsKey() const { return accountsKey_; }
    // Empty before Initialize.
    std::string RecordPath() const { return file_ ? file_->Path().string() : ""; }

private:
    static int MaxAccountCount();
    static int MaxRecordCount();
    void LoadAccounts();
    void LoadRecords();
    void SaveAccounts();
    void SaveRecords();

    std::shared_ptr<Core::IRegisterConfiguration> configuration_;
    std::shared_ptr<Core::IRegisterDataStorage> dataStorage_;
    std::string accountsKey_;
    std::optional<LoginRecordFile> file_;
    std::vector<std::string> loginAccounts_;    // newest first
    std::vector<LoginRecordPtr> loginRecords_;  // newest first
};

}  // namespace Quorvel::Sdk::Account
