/*
 * Provides a compliance module that treats the user as an adult and passes alerts on to the
 * account module. The register function creates one instance and hands it to the module register,
 * under the real module's identifier and level.
 */
#include "apps/sample_game/scenarios/ComplianceStandIn.h"

#include <memory>
#include <optional>
#include <string>

#include "sdk/account/ui/Alert.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/Services.h"

namespace sample {
namespace {

namespace Core = Quorvel::Sdk::Core;

class ComplianceStandIn final : public Core::IRegisterCompliance {
public:
    std::string Identifier() const override { return Core::ServiceIdentifier::ComplianceService; }
    int Level() const override { return Core::ModuleLevel::ComplianceService; }
    void Setup() override {}
    // Callers that ask get the adult answer whoever is signed in.
    bool IsAdults() override { return true; }
    void OpenAlert(const std::string& title, const std::string& content, const std::string& buttonText,
                   std::function<void()> onClick) override {
        // The nullopt leaves out the other action, so the alert has a single button that runs
        // onClick.
        Quorvel::Sdk::Account::Alert::Show(title, content, std::nullopt,
                                           Quorvel::Sdk::Account::AlertActionItem(buttonText, std::move(onClick)));
    }
};

}  // namespace

void RegisterComplianceStandIn() {
    Core::ModuleRegister::Service().Register(std::make_shared<ComplianceStandIn>());
}

}  // namespace sample
