/*
 * Creates the one storage module of the process over the platform kit on first use; Setup only
 * logs, so reads and writes do not depend on it.
 */
#include "sdk/core/ZeltoDataStorage.h"

namespace Quorvel::Sdk::Core {

const std::shared_ptr<ZeltoDataStorage>& ZeltoDataStorage::Service() {
    static auto* service = new std::shared_ptr<ZeltoDataStorage>(std::make_shared<ZeltoDataStorage>(
        NativePlatformKit::Service()));  // lives until the process ends
    return *service;
}

void ZeltoDataStorage::Setup() {
    Logger::Info("存储模块初始化成功");
}

}  // namespace Quorvel::Sdk::Core
