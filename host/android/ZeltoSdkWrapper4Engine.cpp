/*
 * Maps the method names of the core wrapper class to calls on the one CoreWrapper, which the
 * handlers capture by reference, so the objects hold no state of their own. Only SetupNotification
 * does more than forward, as it checks its listener first.
 */
#include "host/android/ZeltoSdkWrapper4Engine.h"

#include <memory>
#include <optional>
#include <string>

#include "host/android/ClassNames.h"
#include "host/android/CoreWrapper.h"

namespace host::android {

using platform::android::AndroidException;
using platform::android::AndroidProxy;

ZeltoSdkWrapper4Engine::ZeltoSdkWrapper4Engine() : AndroidInstance(kZeltoSdkWrapper4Engine) {
    auto& core = CoreWrapper::Instance();
    On("SetupNotification", [&core](std::shared_ptr<AndroidProxy> listener) {
        // A null listener passes the check and is handed on; a proxy of another interface is
        // refused before CoreWrapper sees it, so the refused call changes nothing there.
        if (listener && listener->InterfaceName() != platform::android::kEngineListenerInterface) {
            throw AndroidException(platform::android::java::kIllegalArgument,
                                   "SetupNotification: " + listener->InterfaceName() + " is not " +
                                       platform::android::kEngineListenerInterface);
        }
        core.SetupNotification(std::move(listener));
    });
    On("StorageSet", [&core](const std::string& key, const std::optional<std::string>& value) {
        core.StorageSet(key, value);
    });
    On("StorageGet", [&core](const std::string& key) { return core.StorageGet(key); });
    On("StorageHasKey", [&core](const std::string& key) { return core.StorageHasKey(key); });
    On("StorageDeleteKey", [&core](const std::string& key) { core.StorageDeleteKey(key); });
    On("DeviceInfos", [&core] { return core.DeviceInfos(); });
    On("CurrentLanguage", [&core] { return core.CurrentLanguage(); });
    On("DeivceUniqueIdentifier", [&core] { return core.DeviceUniqueIdentifier(); });
}

}  // namespace host::android
