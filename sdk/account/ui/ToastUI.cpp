/*
 * Turns each toast request into a task for the UI thread that makes a new view and starts its
 * show. The calls return no result: when the view cannot be made, the error is logged by the
 * loader and no toast appears.
 */
#include "sdk/account/ui/ToastUI.h"

#include "sdk/account/ui/SDKUIToast.h"
#include "sdk/account/ui/UiThread.h"
#include "sdk/account/ui/ViewLoader.h"
#include "sdk/account/ui/XUIToast.h"

namespace Quorvel::Sdk::Account {

void ToastUI::Show(const std::string& message, float duration, ToastStyle style) {
    // The message is captured by value, because from another thread the task runs after the
    // caller's string may be gone.
    UiThread::Run([message, duration, style] {
        if (auto* toast = InstantiateView<SDKUIToast>(kResource, kObjectName))
            toast->Init(message, duration, platform::ui::TextAnchor::MiddleCenter, style);
    });
}

// Goes through the virtual Show, so an override of Show also receives the success and fail toasts.
void ToastUI::ShowSuccess(const std::string& message, float duration) {
    Show(message, duration, ToastStyle::Success);
}

void ToastUI::ShowFail(const std::string& message, float duration) {
    Show(message, duration, ToastStyle::Fail);
}

// Does not pass through Show: the second look starts with InitNew, which takes no style.
void ToastUI::ShowWarning(const std::string& message, float duration) {
    UiThread::Run([message, duration] {
        if (auto* toast = InstantiateView<SDKUIToast>(kResource, kObjectName))
            toast->InitNew(message, duration);
    });
}

void ZeltoUIToast::Show(const std::string& message, float duration) {
    UiThread::Run([message, duration] {
        if (auto* toast = InstantiateView<XUIToast>(kResource, kObjectName))
            toast->Show(message, duration);
    });
}

void ZeltoUIToast::ShowWarning(const std::string& message, float duration) {
    UiThread::Run([message, duration] {
        if (auto* toast = InstantiateView<XUIToast>(kResource, kObjectName))
            toast->ShowWarning(message, duration);
    });
}

}  // namespace Quorvel::Sdk::Account
