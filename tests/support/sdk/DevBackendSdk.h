#pragma once
// The SDK started for real against an in-process development backend on
// loopback (header-only; for tests that link devserver_lib and the account
// module): the backend with the given options (its content folder, quiet,
// short keep-alive), the DevelopLocal gateway pointed at it, the core
// modules and the account module registered, ZeltoInitializer::Start on the
// target. Main thread. Its two halves serve tests that start another
// account module.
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
        DevBackendSdk sdk;
        sdk.server = StartBackend(contentFolder, std::move(options));
        sdk.service = std::make_shared<Quorvel::Sdk::Account::AccountService>();
        StartSdk(target, sdk.service);
        Quorvel::Sdk::Account::Logger::SetEnable(true);
        return sdk;
    }

    // The backend alone, with the DevelopLocal gateway pointed at it.
    static std::unique_ptr<devserver::DevServer> StartBackend(const std::filesystem::path& contentFolder,
                                                              devserver::DevServerOptions options = {}) {
        options.contentFolder = contentFolder;
        options.out = [](const std::string&) {};
        options.keepAliveSeconds = 1;
        auto server = std::make_unique<devserver::DevServer>(options);
        server->Start();
        Quorvel::Sdk::Core::ServiceApiSettings::SetDevelopLocal(server->BaseUrl(), server->BaseUrl());
        return server;
    }

    // The core modules and the given account module, started on the target.
    static void StartSdk(Quorvel::Sdk::Core::ServiceTarget target,
                         std::shared_ptr<Quorvel::Sdk::Core::IZeltoModule> account) {
        namespace Core = Quorvel::Sdk::Core;
        auto config = std::make_shared<Core::ZeltoConfiguration>("app-42", target);
        config->Environment = Core::ServiceEnvironment::DevelopLocal;
        config->Channel = "official";
        Core::RegisterCoreModules();
        Core::ModuleRegister::Service().Register(std::move(account));
        Core::ZeltoInitializer::Start(config);
    }
};

}  // namespace testsupport
