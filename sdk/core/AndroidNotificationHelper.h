#pragma once
// The listener through which the Android side posts notifications
// ("com.quorvel.sdk.base.engine.listener.ZeltoSdkEngineListener"):
//   Post(identifier)            -> NotificationCenter::Default().Post(identifier) (null payload)
//   Post(identifier, rawValue)  -> the same with the text (null stays null)
// Handlers run on the thread on which the Android side calls.
#include "platform/android/AndroidInvocable.h"

namespace Quorvel::Sdk::Core {

class AndroidNotificationHelper final : public platform::android::AndroidProxy {
public:
    AndroidNotificationHelper();
};

}  // namespace Quorvel::Sdk::Core
