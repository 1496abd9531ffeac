/*
 * Ties a page view's life to its window: waking resolves the controller and runs the page's Init,
 * and handler calls then go through that controller.
 */
#include "sdk/account/ui/SDKUILoginBase.h"

#include "sdk/account/ui/ILoginUIHandler.h"
#include "sdk/account/ui/PageWidgets.h"
#include "sdk/account/ui/SDKUILoginController.h"

namespace Quorvel::Sdk::Account {

void SDKUILoginBase::Show() {
    Owner().SetActive(true);
}

void SDKUILoginBase::Hide() {
    Owner().SetActive(false);
}

void SDKUILoginBase::Awake() {
    controller_ = Owner().GetComponentInParent<SDKUILoginController>();
    Init();
}

void SDKUILoginBase::Start() {
    FirstShow();
}

void SDKUILoginBase::OnDestroy() {
    DeInit();
}

ILoginUIHandler* SDKUILoginBase::Handler() const {
    const auto* controller = Controller();
    return controller ? controller->UIHandler : nullptr;
}

void SDKUILoginBase::BindHandler(const platform::ComponentRef<platform::ui::Button>& button,
                                 void (ILoginUIHandler::*operation)()) {
    // The handler is looked up at each click, not at binding, so one set after the view woke is
    // still reached, and a click without one does nothing.
    PageWidgets::Bind(button, [this, operation] {
        if (auto* h = Handler())
            (h->*operation)();
    });
}

}  // namespace Quorvel::Sdk::Account
