#pragma once
// Linux implementation of com.quorvel.sdk.bridge.base.engine.ZeltoSdkWrapper4Engine.
// Every object forwards to the process-wide CoreWrapper, so the objects
// that the SDK creates share one store and one listener. Any thread.
//   SetupNotification(listener proxy)
//   StorageSet(key, value), StorageGet(key) -> String or null,
//   StorageHasKey(key) -> boolean, StorageDeleteKey(key)
//   DeviceInfos() -> JSON text, CurrentLanguage() -> tag,
//   DeivceUniqueIdentifier() -> id
#include "platform/android/AndroidInvocable.h"

namespace host::android {

class ZeltoSdkWrapper4Engine : public platform::android::AndroidInstance {
public:
    ZeltoSdkWrapper4Engine();
};

}  // namespace host::android
