#pragma once
// Linux implementation of com.quorvel.sdk.bridge.base.engine.Logger4Engine:
// the Android log sink, written to the engine log of the current player.
//   EnableLog(boolean): switches Info and Warning lines (process-wide; on
//     until switched off). Error lines are always written.
//   LogInfo / LogWarning / LogError(tag, message): one line "<tag> <message>"
//     at the matching level (the message alone when the tag is empty).
// Any thread.
#include <string>

#include "platform/android/AndroidInvocable.h"

namespace host::android {

class Logger4Engine : public platform::android::AndroidInstance {
public:
    Logger4Engine();

    static bool LogEnabled();
    // The line that LogInfo and the others write.
    static std::string Line(const std::string& tag, const std::string& message);
};

}  // namespace host::android
