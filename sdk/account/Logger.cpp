#include "sdk/account/Logger.h"

namespace Quorvel::Sdk::Account {

LogManager& Logger::Manager() {
    static auto* manager = new LogManager();  // lives until the process ends
    return *manager;
}

}  // namespace Quorvel::Sdk::Account
