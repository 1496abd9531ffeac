#pragma once
// The wrappers' check of a callback handed over from the engine side: it
// must be there and implement the engine's callback interface.
#include <memory>
#include <string>

#include "platform/android/AndroidInvocable.h"
#include "platform/android/AndroidValue.h"

namespace host::android {

inline void CheckCallback(const std::shared_ptr<platform::android::AndroidProxy>& callback,
                          const char* method) {
    using platform::android::AndroidException;
    if (!callback)
        throw AndroidException(platform::android::java::kNullPointer,
                               std::string(method) + ": the callback is null");
    if (callback->InterfaceName() != platform::android::kEngineCallBackInterface) {
        throw AndroidException(platform::android::java::kIllegalArgument,
                               std::string(method) + ": " + callback->InterfaceName() + " is not " +
                                   platform::android::kEngineCallBackInterface);
    }
}

}  // namespace host::android
