#pragma once
// The addresses and version of the three account agreement pages (user
// agreement, privacy policy, children's privacy policy): built-in defaults,
// what the server announced at the last start, and whether the announced
// version is newer than the one the user last saw (then the next plain
// login signs the current user out first). A server answer is stored and
// takes effect at the next start. Main thread.
#include <memory>
#include <string>

#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

// The built-in page addresses: settings with build defaults (https, paths
// ending in "user_agreement.html", "privacy_policy.html",
// "child_privacy.html", a "v" query). The setter refuses, with
// std::invalid_argument, an address that is neither https nor plain http to
// the loopback (platform::IsAllowedServerUrl). Any thread.
struct AgreementPageAddresses {
    std::string TermsOfUseURL;
    std::string PrivacyProtocolURL;
    std::string ChildProtocolURL;

    static AgreementPageAddresses BuildDefaults();
    // The three pages under `base` ("<base>/user_agreement.html?v=1", ...).
    static AgreementPageAddresses Under(const std::string& base);
};

class AgreementPageSettings {
public:
    static AgreementPageAddresses Get();
    static void Set(AgreementPageAddresses addresses);
};

class AccountAgreementManager {
public:
    static constexpr int DefaultVersionCode = 1;

    static AccountAgreementManager& Instance();  // created on first use
    // Tests make their own to model a start of the process; it must outlive
    // the answer of its server request.
    AccountAgreementManager() = default;

    // Once: looks up the modules, loads the stored data, fetches the
    // server's; a later call only logs "初始化本地账号条款".
    void Initialize();
    void UpdatePrivacyFromServerAsync();
    // The user has now been shown the announced version.
    void UpdatedPrivacyStatus();
    bool CheckIsAgreementUpdate() const { return isNeedUpdate_; }

    std::string GetTermsOfUseURL() const { return localTermsOfUseURL_; }
    std::string GetPrivacyProtocolURL() const { return localPrivacyProtocolURL_; }
    std::string GetChildProtocolURL() const { return localChildProtocolURL_; }

    int LocalVersionCode() const { return localVersionCode_; }
    int RemoteVersionCode() const { return remoteVersionCode_; }

private:
    void LoadLocalData();

    std::shared_ptr<Core::IRegisterConfiguration> configuration_;
    std::shared_ptr<Core::IRegisterDataStorage> dataStorage_;
    std::shared_ptr<Core::IRegisterNetwork> network_;
    std::shared_ptr<Core::IRegisterNativePlatformInfo> platformInfo_;  // looked up, not used
    std::string localVersionKey_;
    std::string remoteVersionKey_;
    std::string termsOfUseKey_;
    std::string childProtocolKey_;
    std::string privacyProtocolKey_;
    std::string isUpdateKey_;
    AgreementPageAddresses defaults_;
    std::string localTermsOfUseURL_;
    std::string localPrivacyProtocolURL_;
    std::string localChildProtocolURL_;
    int localVersionCode_ = 0;
    int remoteVersionCode_ = 0;
    bool isAccountPrivacyUpdated_ = false;
    bool isNeedUpdate_ = false;
    bool isInit_ = false;
};

enum class AgreementPage { TermsOfUse, PrivacyProtocol, ChildProtocol };

// Opens the page's current address (the manager's) with platform::OpenUrl
// when it is http or https; any other address is not opened: one warning
// and the build's default page instead. Every caller of the account module
// opens its agreement pages here. Main thread.
void OpenAgreementPage(AgreementPage page);

}  // namespace Quorvel::Sdk::Account
