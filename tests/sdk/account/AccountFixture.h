#pragma once
// The account tests' fixture: the network fixture's Player, fake HTTP
// service, device facts and configuration, plus the SDK storage; the
// account module's own lines read by its tag.
#include <memory>
#include <string>
#include <vector>

#include "sdk/account/Logger.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/NetworkFixture.h"

namespace accounttest {

class AccountFixture : public testsupport::NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        Quorvel::Sdk::Core::ModuleRegister::Service().Register(
            Quorvel::Sdk::Core::ZeltoDataStorage::Service());
        Quorvel::Sdk::Account::Logger::SetEnable(true);
    }

    // Registers the configuration (and the rest of the network fixture's
    // modules) without a network: enough for the history.
    void RegisterConfiguration() {
        auto& registry = Quorvel::Sdk::Core::ModuleRegister::Service();
        configuration_ = std::make_shared<Quorvel::Sdk::Core::InternalConfiguration>(config_);
        registry.Register(configuration_);
    }

    // The network module set up and registered, as the account classes find it.
    void SetUpRegisteredNetwork(bool withAccount = false) {
        SetUpNetwork(withAccount);
        Quorvel::Sdk::Core::ModuleRegister::Service().Register(
            Quorvel::Sdk::Core::NetworkService::Main());
    }

    std::vector<std::string> AccountLines() const { return TaggedLines("[ ZeltoAccount ]"); }
    std::vector<std::string> AccountLinesWith(const std::string& part) const {
        std::vector<std::string> out;
        for (const auto& line : AccountLines()) {
            if (line.find(part) != std::string::npos)
                out.push_back(line);
        }
        return out;
    }
};

}  // namespace accounttest
