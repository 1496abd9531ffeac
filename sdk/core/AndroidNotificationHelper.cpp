/*
 * Registers two handlers under the one name Post, told apart by their arguments, and passes both
 * on to the default notification center.
 */
#include "sdk/core/AndroidNotificationHelper.h"

#include <optional>
#include <string>

#include "sdk/core/NotificationCenter.h"

namespace Quorvel::Sdk::Core {

AndroidNotificationHelper::AndroidNotificationHelper()
    : AndroidProxy(platform::android::kEngineListenerInterface) {
    On("Post",
       [](const std::string& identifier) { NotificationCenter::Default().Post(identifier); });
    // Null becomes a default-constructed payload, while an empty text is still passed on as a
    // text.
    On("Post", [](const std::string& identifier, const std::optional<std::string>& rawValue) {
        NotificationCenter::Default().Post(
            identifier, rawValue ? NotificationPayload(*rawValue) : NotificationPayload());
    });
}

}  // namespace Quorvel::Sdk::Core
