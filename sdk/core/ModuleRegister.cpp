/*
 * Keeps the SDK modules in a list behind one mutex, finds them by identifier and sets them up in
 * order of level. Registration belongs before Setup, which walks a sorted copy of the list and
 * then posts the notification. A module registered after that is found by Get, but Setup here no
 * longer reaches it.
 */
#include "sdk/core/ModuleRegister.h"

#include <algorithm>

#include "sdk/core/InnerAgreementService.h"
#include "sdk/core/NotificationCenter.h"

namespace Quorvel::Sdk::Core {

ModuleRegister& ModuleRegister::Service() {
    static auto* registry = new ModuleRegister();  // lives until the process ends
    return *registry;
}

void ModuleRegister::Register(std::shared_ptr<IZeltoModule> module) {
    if (!module)
        return;
    std::string id = module->Identifier();
    if (id.empty())
        return;
    std::lock_guard lock(mutex_);
    for (const auto& [key, _] : registered_) {
        if (key == id)
            return;
    }
    registered_.emplace_back(std::move(id), std::move(module));
}

std::shared_ptr<IZeltoModule> ModuleRegister::Get(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    for (const auto& [key, module] : registered_) {
        if (key == identifier)
            return module;
    }
    return nullptr;
}

void ModuleRegister::UnRegister(const IZeltoModule& module) {
    UnRegister(module.Identifier());
}

void ModuleRegister::UnRegister(const std::string& identifier) {
    if (identifier.empty())
        return;
    std::lock_guard lock(mutex_);
    std::erase_if(registered_, [&](const auto& entry) { return entry.first == identifier; });
}

std::vector<std::shared_ptr<IZeltoModule>> ModuleRegister::Modules() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<IZeltoModule>> modules;
    modules.reserve(registered_.size());
    for (const auto& entry : registered_) modules.push_back(entry.second);
    return modules;
}

void ModuleRegister::Setup() {
    if (setup_.load())
        return;
    struct Entry {
        int level;
        std::shared_ptr<IZeltoModule> module;
    };
    std::vector<Entry> order;
    // Modules() returns a copy and releases the mutex, which the loop below depends on: a module's
    // Setup calls Get, and locking the same std::mutex twice on one thread is undefined behaviour.
    // By level, Configuration (999) runs before Localization (980).
    for (auto& module : Modules()) {
        const int level = module->Level();
        order.push_back({level, std::move(module)});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Entry& a, const Entry& b) { return a.level > b.level; });
    for (const auto& entry : order) entry.module->Setup();
    // Set between the loop and the post: an exception above leaves it false, and receivers of the
    // notification already see SetupDone() as true.
    setup_.store(true);
    NotificationCenter::Default().Post(NotificationSdkKeys::Initialize);
}

void ModuleRegister::CheckAggreementSetup(const std::string& termsOfUseURL,
                                          const std::string& privacyProtocolURL,
                                          const std::string& childProtocolURL) {
    // An agreement service that is already registered wins, and the three addresses are then
    // dropped.
    if (Get(ServiceIdentifier::AgreementService))
        return;
    auto service = std::make_shared<InnerAgreementService>();
    service->TermsOfUseURL = termsOfUseURL;
    service->PrivacyProtocolURL = privacyProtocolURL;
    service->ChildProtocolURL = childProtocolURL;
    Register(std::move(service));
}

}  // namespace Quorvel::Sdk::Core
