#pragma once
// The fallback agreement service, registered by ZeltoInitializer::Start when
// no privacy module is: it answers with the game's temporary addresses.
#include <string>

#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Core {

class InnerAgreementService final : public IRegisterAgreementService {
public:
    std::string Identifier() const override { return ServiceIdentifier::AgreementService; }
    int Level() const override { return ModuleLevel::AgreementService; }
    // Logs that the built-in service is used, and a warning per empty address.
    void Setup() override;

    std::string GetTermsOfUseURL() override { return TermsOfUseURL; }
    std::string GetPrivacyProtocolURL() override { return PrivacyProtocolURL; }
    std::string GetChildProtocolURL() override { return ChildProtocolURL; }

    // Set once, before registration (main thread).
    std::string TermsOfUseURL;
    std::string PrivacyProtocolURL;
    std::string ChildProtocolURL;
};

}  // namespace Quorvel::Sdk::Core
