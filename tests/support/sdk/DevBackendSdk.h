#pragma once
// The SDK started for real against an in-process development backend on
// loopback (header-only; for tests that link devserver_lib and the account
// module): the backend with the given options (its content folder, quiet,
// short keep-alive), the DevelopLocal gateway pointed at it, the core
// modules and the account module registered, ZeltoInitializer::Start on the
// target. Main thread.
#include <filesystem>
#include <memory>
#include <string>

#include "devserver/DevServer.h"
#include "sdk/account/AccountService.h"
#include "sdk/account/Logger.h"
#include "sdk/core/ZeltoSdk.h"

namespace testsupport {

struct DevBackendSdk {
    std::unique_ptr<devserver::DevServer> server;
    std::shared_ptr<Quorvel::Sdk::Account::AccountService> service;

    static DevBackendSdk Start(const std::filesystem::path& contentFolder, Quorvel::Sdk::Core::ServiceTarget target,
                               devserver::DevServerOptions options = {}) {
        namespace Core = Quorvel::Sdk::Core;
        DevBackendSdk sdk;
        options.contentFolder = contentFolder;
        options.out = [](const std::string&) {};
        options.keepAliveSeconds = 1;
        sdk.server = std::make_unique<devserver::DevServer>(options);
        sdk.server->Start();
        Core::ServiceApiSettings::SetDevelopLocal(sdk.server->BaseUrl(), sdk.server->BaseUrl());
        auto config = std::make_shared<Core::ZeltoConfiguration>("app-42", target);
        config->Environment = Core::ServiceEnvironment::DevelopLocal;
        config->Channel = "official";
        Core::RegisterCoreModules();
        sdk.service = std::make_shared<Quorvel::Sdk::Account::AccountService>();
        Core::ModuleRegister::Service().Register(sdk.service);
        Core::ZeltoInitializer::Start(config);
        Quorvel::Sdk::Account::Logger::SetEnable(true);
        return sdk;
    }
};

}  // namespace testsupport
