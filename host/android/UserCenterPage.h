#pragma once
// The Linux side of the web user centre. Linux has no web view: the
// account wrapper's OpenUserCenter(proxy) plays a short page instead, on
// the main thread, starting at the next frame:
//   "kUserCenterOpenMessage" posted (CoreWrapper::PostNotification);
//   GetUrl: the only address the page loads (logged);
//   GetCurrentTokenValue, asked for that page only: logged as received or
//     none, never shown;
//   GetWebConfig (logged);
//   UpdateUserProfile with the callback id "page-1", then the notify
//     manager's answer for it awaited (at most 10 s of real time);
//   Logout; "kUserCenterCloseMessage" posted.
// com.quorvel.sdk.core.engine.UserCenterNotifyManager (registered by
// RegisterAccountClasses) keeps onSuccess(id, data) and
// onFailure(id, code, message) for the page to read back: one log line
// each, without the data. Answers: any thread.
#include <memory>
#include <optional>
#include <string>

#include "platform/android/AndroidInvocable.h"

namespace host::android {

inline constexpr const char* kUserCenterInterface = "com.quorvel.sdk.core.interfaces.IEngineUserCenter";
inline constexpr const char* kUserCenterNotifyManager = "com.quorvel.sdk.core.engine.UserCenterNotifyManager";

struct UserCenterAnswer {
    bool success = false;
    std::string data;  // onSuccess
    int code = 0;      // onFailure
    std::string message;
};

// What the notify manager heard, by callback id (the latest answer wins).
class UserCenterAnswers {
public:
    static void Add(const std::string& callbackId, UserCenterAnswer answer);
    static std::optional<UserCenterAnswer> Find(const std::string& callbackId);
    static void Clear();
};

class UserCenterNotifyManager final : public platform::android::AndroidInstance {
public:
    UserCenterNotifyManager();
};

// Plays the page on `page` (a proxy of kUserCenterInterface; anything else
// throws AndroidException). Any thread; the page runs on the main thread.
void PlayUserCenterPage(std::shared_ptr<platform::android::AndroidProxy> page);

void RegisterUserCenterNotifyManager();

}  // namespace host::android
