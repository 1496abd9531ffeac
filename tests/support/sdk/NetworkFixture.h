#pragma once
// A fixture for SDK modules that send requests: the fake HTTP service, fixed
// device facts and a configuration, with the network module set up on demand.
#include <memory>

#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/FakeHttpService.h"
#include "tests/support/sdk/FakeServices.h"
#include "tests/support/sdk/Outcome.h"
#include "tests/support/sdk/SdkFixture.h"

namespace testsupport {

// A Player with the Linux core classes, the fake HTTP service, fixed device
// facts and a configuration (not set up) registered; SetUpNetwork() then
// sets up the network module alone.
class NetworkFixture : public SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        http_ = std::make_unique<FakeHttpService>();
        config_ = std::make_shared<Quorvel::Sdk::Core::ZeltoConfiguration>(
            "app-42", Quorvel::Sdk::Core::ServiceTarget::Mainland);
        config_->Environment = Quorvel::Sdk::Core::ServiceEnvironment::DevelopLocal;
        config_->Channel = "official";
        Quorvel::Sdk::Core::ServiceApiSettings::SetDevelopLocal("http://127.0.0.1:9",
                                                                "http://127.0.0.1:10");
    }

    void SetUpNetwork(bool withAccount = false) {
        auto& registry = Quorvel::Sdk::Core::ModuleRegister::Service();
        configuration_ = std::make_shared<Quorvel::Sdk::Core::InternalConfiguration>(config_);
        registry.Register(configuration_);
        registry.Register(std::make_shared<FakePlatformInfo>());
        if (withAccount) {
            account_ = std::make_shared<FakeAccountService>();
            registry.Register(account_);
        }
        Quorvel::Sdk::Core::NetworkService::Main()->Setup();
    }

    Quorvel::Sdk::Core::NetworkService& Network() {
        return *Quorvel::Sdk::Core::NetworkService::Main();
    }

    std::unique_ptr<FakeHttpService> http_;
    std::shared_ptr<Quorvel::Sdk::Core::ZeltoConfiguration> config_;
    std::shared_ptr<Quorvel::Sdk::Core::InternalConfiguration> configuration_;
    std::shared_ptr<FakeAccountService> account_;
};

}  // namespace testsupport
