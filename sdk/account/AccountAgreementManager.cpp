/*
 * Keeps the agreement page addresses and version numbers in per-app storage and decides from them
 * whether the user must be shown a newer agreement. Initialize loads what an earlier run stored
 * into the members, then sends a request whose answer goes to storage alone, so the getters keep
 * their values for the rest of the run. UpdatedPrivacyStatus raises the local version to the
 * loaded remote one, which ends the pending update. The built-in addresses sit behind a mutex of
 * their own and serve as defaults while loading and as the fallback when a page is opened.
 */
#include "sdk/account/AccountAgreementManager.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "platform/base/Format.h"
#include "platform/base/ServerUrl.h"
#include "platform/engine/OpenUrl.h"
#include "sdk/account/AccountModels.h"
#include "sdk/account/AccountRequests.h"
#include "sdk/account/Logger.h"

#ifndef QUORVEL_ACCOUNT_AGREEMENT_BASE_URL
#define QUORVEL_ACCOUNT_AGREEMENT_BASE_URL "https://agreement.quorvel.example/account"
#endif

namespace Quorvel::Sdk::Account {
namespace {

// A function-local static is constructed on first use, so the settings can be used even from
// another file's static initialisation.
std::mutex& SettingsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Returns a reference to the shared object, so the caller must hold the lock until it has finished
// copying or assigning.
AgreementPageAddresses& Settings() {  // guarded by SettingsMutex()
    static AgreementPageAddresses addresses = AgreementPageAddresses::BuildDefaults();
    return addresses;
}

void CheckAddress(const std::string& address) {
    if (!platform::IsAllowedServerUrl(address)) {
        throw std::invalid_argument("agreement page address \"" + address +
                                    "\" is not https (plain http only to the loopback)");
    }
}

const char* kInitLine = "AccountAgreementManager=>初始化本地账号条款 - ";

// The answer as the log shows it (addresses and version, nothing secret).
std::string AnswerJson(const AccountAgreementModel& model) {
    // The ordered type keeps the keys in insertion order, so the log line always reads version
    // first, then the addresses.
    platform::OrderedJson json = platform::OrderedJson::object();
    json["login_version"] = model.Version;
    json["used_url"] = model.TermsUseURL;
    json["secret_url"] = model.PrivacyProtocolURL;
    json["child_url"] = model.ChildProtocolURL;
    // An indent of -1 keeps the JSON on one line. The replace handler substitutes invalid UTF-8 in
    // a server string; the default strict handler would throw from inside the answer callback.
    return json.dump(-1, ' ', false, platform::OrderedJson::error_handler_t::replace);
}

}  // namespace

AgreementPageAddresses AgreementPageAddresses::BuildDefaults() {
    return Under(QUORVEL_ACCOUNT_AGREEMENT_BASE_URL);
}

AgreementPageAddresses AgreementPageAddresses::Under(const std::string& base) {
    // All trailing slashes go, so "x/account//" and "x/account" both give
    // "x/account/user_agreement.html?v=1".
    std::string root = base;
    while (!root.empty() && root.back() == '/') root.pop_back();
    return AgreementPageAddresses{root + "/user_agreement.html?v=1",
                                  root + "/privacy_policy.html?v=1",
                                  root + "/child_privacy.html?v=1"};
}

AgreementPageAddresses AgreementPageSettings::Get() {
    std::lock_guard lock(SettingsMutex());
    return Settings();
}

void AgreementPageSettings::Set(AgreementPageAddresses addresses) {
    // All three are checked before anything is assigned: one bad address throws and leaves the
    // previous set whole, never a mix of old and new.
    CheckAddress(addresses.TermsOfUseURL);
    CheckAddress(addresses.PrivacyProtocolURL);
    CheckAddress(addresses.ChildProtocolURL);
    std::lock_guard lock(SettingsMutex());
    Settings() = std::move(addresses);
}

AccountAgreementManager& AccountAgreementManager::Instance() {
    static auto* manager = new AccountAgreementManager();  // lives until the process ends
    return *manager;
}

void AccountAgreementManager::Initialize() {
    Logger::Info("初始化本地账号条款");
    if (isInit_)
        return;
    // The flag is set only at the end, so if a required module is absent and this throws, a later
    // call runs the whole set-up again.
    auto& registry = Core::ModuleRegister::Service();
    configuration_ =
        registry.Get<Core::IRegisterConfiguration>(Core::ServiceIdentifier::Configuration);
    dataStorage_ = registry.Get<Core::IRegisterDataStorage>(Core::ServiceIdentifier::DataStorage);
    network_ = registry.Get<Core::IRegisterNetwork>(Core::ServiceIdentifier::Network);
    platformInfo_ = registry.Get<Core::IRegisterNativePlatformInfo>(
        Core::ServiceIdentifier::NativePlatformInfo);
    if (!configuration_ || !dataStorage_ || !network_)
        throw std::logic_error("the agreement manager needs the configuration, storage and network");
    // The app ID ends every key, so apps sharing one storage keep separate versions and addresses.
    // Changing a key's text would orphan the values already stored under it.
    const std::string appId = configuration_->AppID();
    localVersionKey_ = "zeltoaccountsdk.agreement.version.local-" + appId;
    remoteVersionKey_ = "zeltoaccountsdk.agreement.version.remote-" + appId;
    termsOfUseKey_ = "zeltoaccountsdk.agreement.u.url-" + appId;
    privacyProtocolKey_ = "zeltoaccountsdk.agreement.p.url-" + appId;
    childProtocolKey_ = "zeltoaccountsdk.agreement.child.url-" + appId;
    isUpdateKey_ = "zeltoaccountsdk.agreement.is.update-" + appId;
    // A snapshot: a later AgreementPageSettings::Set does not change the defaults this manager
    // loads with.
    defaults_ = AgreementPageSettings::Get();
    // Needs the keys and defaults set above, and runs before the request so that the members
    // reflect the previous run's answer.
    LoadLocalData();
    UpdatePrivacyFromServerAsync();
    isInit_ = true;
}

void AccountAgreementManager::LoadLocalData() {
    localTermsOfUseURL_ = dataStorage_->Get<std::string>(termsOfUseKey_, defaults_.TermsOfUseURL);
    localPrivacyProtocolURL_ =
        dataStorage_->Get<std::string>(privacyProtocolKey_, defaults_.PrivacyProtocolURL);
    localChildProtocolURL_ =
        dataStorage_->Get<std::string>(childProtocolKey_, defaults_.ChildProtocolURL);
    localVersionCode_ = dataStorage_->Get<int>(localVersionKey_, DefaultVersionCode);
    remoteVersionCode_ = dataStorage_->Get<int>(remoteVersionKey_, 0);
    // The local version counts as at least DefaultVersionCode. With nothing stored, 1 < 0 is
    // false; local 1 and remote 3 flag an update; a stored local 0 with remote 1 does not, as 1 <
    // 1 is false.
    isAccountPrivacyUpdated_ = std::max(localVersionCode_, DefaultVersionCode) < remoteVersionCode_;
    if (isAccountPrivacyUpdated_)
        isNeedUpdate_ = true;
    // The default passed to Get covers a missing key; this covers a key stored with an empty
    // address, which a server answer can leave behind.
    if (localTermsOfUseURL_.empty())
        localTermsOfUseURL_ = defaults_.TermsOfUseURL;
    if (localPrivacyProtocolURL_.empty())
        localPrivacyProtocolURL_ = defaults_.PrivacyProtocolURL;
    if (localChildProtocolURL_.empty())
        localChildProtocolURL_ = defaults_.ChildProtocolURL;
    Logger::Info(platform::Format(
        std::string(kInitLine) + "DefaultVersionCode: {0}, LocalVersionCode: {1},RemoteVersionCode: {2}",
        DefaultVersionCode, localVersionCode_, remoteVersionCode_));
    Logger::Info(platform::Format(std::string(kInitLine) + "IsAccountPrivacyUpdated: {0}, IsNeedUpdate: {1}",
                                  isAccountPrivacyUpdated_, isNeedUpdate_));
    Logger::Info(std::string(kInitLine) + "LocalTermsOfUseURL: " + localTermsOfUseURL_);
    Logger::Info(std::string(kInitLine) + "LocalPrivacyProtocolURL: " + localPrivacyProtocolURL_);
    Logger::Info(std::string(kInitLine) + "LocalChildProtocolURL: " + localChildProtocolURL_);
}

void AccountAgreementManager::UpdatePrivacyFromServerAsync() {
    Logger::Info("AccountAgreementManager=>获取服务端账号条款信息中...");
    // The manager lives for the process.
    network_->Send<AccountAgreementModelPtr>(
        std::make_shared<GetAccountAgreementRequest>(),
        Core::ResultCallable<AccountAgreementModelPtr>(
            [this](const AccountAgreementModelPtr& model) {
                Logger::Info(std::string("AccountAgreementManager=>获取服务端账号条款信息成功 - ") +
                             (model ? "账号条款信息：" + AnswerJson(*model) : "没有数据"));
                // Without a model, as after a failed request, storage stays as it was and the next
                // start uses the older values.
                if (!model)
                    return;
                dataStorage_->Set(termsOfUseKey_, model->TermsUseURL);
                dataStorage_->Set(privacyProtocolKey_, model->PrivacyProtocolURL);
                dataStorage_->Set(childProtocolKey_, model->ChildProtocolURL);
                // remoteVersionCode_ is deliberately not touched here. If 2 was loaded and the
                // server now answers 3, UpdatedPrivacyStatus still records 2, and the next start
                // finds 2 < 3 and asks again.
                dataStorage_->Set(remoteVersionKey_, model->Version);
                dataStorage_->Set(isUpdateKey_, localVersionCode_ < model->Version);
            },
            [](const Core::ServiceError& error) {
                Logger::Error(platform::Format(
                    "AccountAgreementManager=>获取服务端账号条款信息失败 - {0}",
                    platform::Format("[code = {0}, message = {1}]", error.Code(), error.Message())));
            }));
}

void AccountAgreementManager::UpdatedPrivacyStatus() {
    isNeedUpdate_ = false;
    // Prevents the local version from going down: local 3 with remote 2 stays 3, and remote 0,
    // meaning no answer stored yet, changes nothing.
    if (remoteVersionCode_ >= std::max(localVersionCode_, DefaultVersionCode)) {
        localVersionCode_ = remoteVersionCode_;
        if (dataStorage_)
            dataStorage_->Set(localVersionKey_, localVersionCode_);
    }
}

void OpenAgreementPage(AgreementPage page) {
    const auto& manager = AccountAgreementManager::Instance();
    // Read afresh, so the fallback follows the latest Set even after the manager has taken its
    // snapshot.
    const AgreementPageAddresses defaults = AgreementPageSettings::Get();
    std::string url, fallback;
    switch (page) {
        case AgreementPage::TermsOfUse:
            url = manager.GetTermsOfUseURL();
            fallback = defaults.TermsOfUseURL;
            break;
        case AgreementPage::PrivacyProtocol:
            url = manager.GetPrivacyProtocolURL();
            fallback = defaults.PrivacyProtocolURL;
            break;
        case AgreementPage::ChildProtocol:
            url = manager.GetChildProtocolURL();
            fallback = defaults.ChildProtocolURL;
            break;
    }
    // The manager's address may come from a stored server answer, which does not pass through
    // CheckAddress, and is empty before Initialize; both cases are caught here.
    if (platform::IsWebUrl(url)) {
        platform::OpenUrl(url);
        return;
    }
    Logger::Warning("协议页面地址不是 http(s) 地址，改为打开默认页面：" + platform::UrlForLog(url));
    platform::OpenUrl(fallback);
}

}  // namespace Quorvel::Sdk::Account
