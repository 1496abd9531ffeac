/*
 * Gives the service enums their names and replaces a same-named extra configuration when another
 * is added.
 */
#include "sdk/core/Configuration.h"

#include <algorithm>

namespace Quorvel::Sdk::Core {

std::string ToString(ServiceTarget target) {
    switch (target) {
        case ServiceTarget::Mainland:
            return "Mainland";
        case ServiceTarget::Overseas:
            return "Overseas";
    }
    // Reached by a value without an enumerator, such as 7 cast to the enum, which gives "7".
    return std::to_string(static_cast<int>(target));
}

std::string ToString(ServiceEnvironment environment) {
    switch (environment) {
        case ServiceEnvironment::Release:
            return "Release";
        case ServiceEnvironment::Internal:
            return "Internal";
        case ServiceEnvironment::Invitation:
            return "Invitation";
        case ServiceEnvironment::Preview:
            return "Preview";
        case ServiceEnvironment::DevelopLocal:
            return "DevelopLocal";
    }
    return std::to_string(static_cast<int>(environment));
}

void ZeltoConfiguration::AddExtraConfig(std::shared_ptr<IExtraConfig> config) {
    // Null entries in the list are skipped, and the default Equals matches nothing against a null
    // config.
    auto same = std::find_if(ExtraConfigs.begin(), ExtraConfigs.end(),
                             [&](const auto& c) { return c && c->Equals(config.get()); });
    // The replacement does not take the old position: A, B plus a new A gives B, A.
    if (same != ExtraConfigs.end())
        ExtraConfigs.erase(same);
    ExtraConfigs.push_back(std::move(config));
}

}  // namespace Quorvel::Sdk::Core
