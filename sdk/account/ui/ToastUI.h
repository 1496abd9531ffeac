#pragma once
// The toasts. Every call makes a new toast object from its resource (loaded
// on every call) and runs on the main thread (UiThread: from another thread
// at the next frame, in call order). A toast destroys itself once faded
// out: about 2 x 0.3 s + the duration + two frames, on game time (it stands
// still while the time scale is 0).
//
// ToastUI, the account windows' toast ("ZSDK/Toast", object "ZSDKToast"):
// Show in the first look with an icon by style, children aligned
// middle-centre; ShowWarning in the second look. ZeltoUIToast, the public
// toast ("CoreUI/Toast", object "ZeltoUIToast"): the message, with the
// warning icon for ShowWarning.
#include <string>

#include "sdk/account/ui/ToastStyle.h"

namespace Quorvel::Sdk::Account {

// Its members are virtual so that tests can record the calls.
class ToastUI {
public:
    virtual ~ToastUI() = default;
    virtual void Show(const std::string& message, float duration, ToastStyle style);
    virtual void ShowSuccess(const std::string& message, float duration);
    virtual void ShowFail(const std::string& message, float duration);
    virtual void ShowWarning(const std::string& message, float duration);

    static constexpr const char* kResource = "ZSDK/Toast";
    static constexpr const char* kObjectName = "ZSDKToast";
};

class ZeltoUIToast {
public:
    static void Show(const std::string& message, float duration);
    static void ShowWarning(const std::string& message, float duration);

    static constexpr const char* kResource = "CoreUI/Toast";
    static constexpr const char* kObjectName = "ZeltoUIToast";
};

}  // namespace Quorvel::Sdk::Account
