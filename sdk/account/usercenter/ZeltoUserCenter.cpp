/*
 * Forwards user centre calls to the native bridge and switches the module's own logger; the
 * observer is checked for null before the bridge sees it.
 */
#include "sdk/account/usercenter/ZeltoUserCenter.h"

#include "sdk/account/usercenter/UserCenterBridge.h"
#include "sdk/account/usercenter/UserCenterLogger.h"

namespace Quorvel::Sdk::Account {
// An explicit instantiation must appear in a namespace that encloses the template, hence this
// separate Account block.
template class TaggedLogger<UserCenter::LogManager>;
}  // namespace Quorvel::Sdk::Account

namespace Quorvel::Sdk::UserCenter {

bool ZeltoUserCenter::DebugLog() {
    return Logger::Enable();
}

void ZeltoUserCenter::SetDebugLog(bool enable) {
    Logger::SetEnable(enable);
}

void ZeltoUserCenter::OpenUserCenter(UserCenterObserverPtr observer) {
    if (!observer) {
        Logger::Error("UserCenterObserver is null");
        return;
    }
    Logger::Info("Open User Center");
    NativeBridge::Instance().OpenUserCenter(std::move(observer));
}

}  // namespace Quorvel::Sdk::UserCenter
