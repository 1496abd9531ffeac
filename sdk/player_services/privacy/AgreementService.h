#pragma once
// The agreement-consent service: the user's consent flag, the three
// agreement versions (the game's temporary one in memory, the accepted
// local one and the server's remote one in storage) and the addresses of
// the three agreement pages. Also the SDK module
// "quorvel.sdk.internal.agreement.service" (level 500, empty Setup).
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "sdk/core/Services.h"
#include "sdk/player_services/privacy/AgreementUI.h"

namespace Quorvel::Sdk::Privacy {

class InnerDataStorage;
class InnerNetwork;

class AgreementService final : public Core::IRegisterAgreementService,
                               public std::enable_shared_from_this<AgreementService> {
public:
    static constexpr const char* kZeltoSDKAgreement = "zeltosdk.protocol.agreement";
    static constexpr const char* kZeltoSDKAgreementLocalVersion = "zeltosdk.agreement.version.local";
    static constexpr const char* kZeltoSDKAgreementRemoteVersion = "zeltosdk.agreement.version.remote";
    static constexpr const char* kTermsOfUseKey = "zeltosdk.agreement.u.url";
    static constexpr const char* kPrivacyProtocolKey = "zeltosdk.agreement.p.url";
    static constexpr const char* kChildProtocolKey = "zeltosdk.agreement.child.url";

    // The process's service (created on first use, with the process's
    // storage and network).
    static std::shared_ptr<AgreementService> Instance();
    AgreementService(InnerDataStorage& storage, InnerNetwork& network);

    AgreementUI UI;
    std::optional<std::string> DefaultTermsOfUseURL;
    std::optional<std::string> DefaultPrivacyProtocolURL;
    std::optional<std::string> DefaultChildProtocolURL;
    bool IsAgreementAccepted = false;
    int TempVersion = 0;
    bool IsUpdate() const { return isUpdate_; }
    bool IsInitialized() const { return isInitialized_; }

    // Once per service; later calls return at once.
    void Initialize();
    void SetVersion(int version);
    void SetTermsOfUseURL(const std::string& url);
    void SetPrivacyProtocolURL(const std::string& url);
    void SetChildProtocolURL(const std::string& url);
    // The page addresses in effect ("" when there is none).
    std::string TermsOfUseURL() const;
    std::string PrivacyProtocolURL() const;
    std::string ChildProtocolURL() const;
    int LocalVersion() const;
    int RemoteVersion() const;
    void ResetAgreement();
    // Opens the consent dialog; `onComfirmAction` runs once after agree or
    // disagree.
    void OpenUI(std::function<void()> onComfirmAction);

    // IZeltoModule, IRegisterAgreementService.
    std::string Identifier() const override { return Core::ServiceIdentifier::AgreementService; }
    int Level() const override { return Core::ModuleLevel::AgreementService; }
    void Setup() override {}
    std::string GetTermsOfUseURL() override;
    std::string GetPrivacyProtocolURL() override;
    std::string GetChildProtocolURL() override;

private:
    int MaxVersion() const;  // max(TempVersion, local version)
    void CheckUpdateVersion();
    void TryUpdateAgreement();
    void UpdateVersionFromServer();
    void ApplyServerVersion(const platform::Json& object);
    void SyncLocalFromRemoteVersion();
    void OnAgree(const std::function<void()>& onComfirmAction);
    void OnDisagree(const std::function<void()>& onComfirmAction);
    std::string AddressInEffect(const char* key, const std::optional<std::string>& fallback) const;

    InnerDataStorage& storage_;
    InnerNetwork& network_;
    bool isUpdate_ = false;
    bool isInitialized_ = false;
};

}  // namespace Quorvel::Sdk::Privacy
