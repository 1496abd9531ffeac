#pragma once
// The web user centre for the game: opens the page hosted by the Android
// side (through the user centre's bridge) with the game's observer, which
// hears the page's events until a later opening replaces it. Main thread.
#include "sdk/account/usercenter/UserCenterObserver.h"

namespace Quorvel::Sdk::UserCenter {

class ZeltoUserCenter {
public:
    ZeltoUserCenter() = delete;

    static bool DebugLog();
    static void SetDebugLog(bool enable);
    // Without an observer only the error line "UserCenterObserver is null".
    static void OpenUserCenter(UserCenterObserverPtr observer);
};

}  // namespace Quorvel::Sdk::UserCenter
