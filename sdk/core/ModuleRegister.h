#pragma once
// The module registry: one instance of each SDK module for the life of the
// process, under its identifier, enumerated in registration order.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::Sdk::Core {

// One SDK module. Modules look up the other modules they need in Setup or
// later, never in their constructors.
class IZeltoModule {
public:
    virtual ~IZeltoModule() = default;
    virtual std::string Identifier() const = 0;
    // Set-up priority: higher levels are set up first.
    virtual int Level() const = 0;
    // One-time initialisation, called by ModuleRegister::Setup.
    virtual void Setup() = 0;
};

// Identifiers of the core services.
struct ServiceIdentifier {
    static constexpr const char* Configuration = "quorvel.sdk.internal.configuration";
    static constexpr const char* Localization = "quorvel.sdk.internal.localization";
    static constexpr const char* DataStorage = "quorvel.sdk.internal.data.storage";
    static constexpr const char* Network = "quorvel.sdk.internal.network";
    static constexpr const char* NativePlatformInfo = "quorvel.sdk.internal.native.platform.info";
    static constexpr const char* AgreementService = "quorvel.sdk.internal.agreement.service";
    static constexpr const char* AccountService = "quorvel.sdk.internal.account.service";
    static constexpr const char* ComplianceService = "quorvel.sdk.internal.compliance.service";
};

// Levels of the modules of the system.
struct ModuleLevel {
    static constexpr int Configuration = 999;
    static constexpr int Localization = 980;
    static constexpr int DataStorage = 910;
    static constexpr int Network = 900;
    static constexpr int NativePlatformInfo = 800;
    static constexpr int AgreementService = 500;
    static constexpr int AccountService = 110;
    static constexpr int Payments = 100;
    static constexpr int CustomerService = 1;
    static constexpr int ComplianceService = 0;
};

class ModuleRegister {
public:
    static ModuleRegister& Service();  // created on first use, lives until the process ends

    // Adds the module under its Identifier(). Ignored, silently, for a null
    // module, an empty identifier or an identifier already taken (the first
    // registration wins).
    void Register(std::shared_ptr<IZeltoModule> module);
    // The module under exactly that identifier, or null.
    std::shared_ptr<IZeltoModule> Get(const std::string& identifier) const;
    // The module cast to its service interface; null when absent or of
    // another type (a module that is not integrated).
    template <class I>
    std::shared_ptr<I> Get(const std::string& identifier) const {
        return std::dynamic_pointer_cast<I>(Get(identifier));
    }
    void UnRegister(const IZeltoModule& module);
    void UnRegister(const std::string& identifier);

    bool SetupDone() const { return setup_.load(); }
    // Once: Setup() of every registered module by descending level (stable:
    // equal levels in registration order), then posts "quorvel.sdk.initialize".
    // A module's exception leaves this call; the registry stays open and a
    // later call runs the whole sequence again.
    void Setup();
    // Registers the fallback agreement service with the three addresses when
    // no agreement service is registered.
    void CheckAggreementSetup(const std::string& termsOfUseURL,
                              const std::string& privacyProtocolURL,
                              const std::string& childProtocolURL);

    // The registered modules in registration order.
    std::vector<std::shared_ptr<IZeltoModule>> Modules() const;

private:
    mutable std::mutex mutex_;  // guards registered_ (registration and set-up run on the main
                                // thread, look-ups on any)
    std::vector<std::pair<std::string, std::shared_ptr<IZeltoModule>>> registered_;
    std::atomic<bool> setup_{false};
};

}  // namespace Quorvel::Sdk::Core
