#pragma once
// The payment-method selection page: opens the resource
// "ZeltoIAP/PayUIController" as "PaySelectPage" and closes it. The page is
// closed by its own button handlers (through the bridge): the destroy is
// deferred to the end of the frame (Player::Destroy). Main thread only.
#include "platform/engine/Scene.h"
#include "sdk/payments/ui/IPaymentUIHandler.h"

namespace Quorvel::Sdk::Payments {

class UIPayController;

class PaymentSelectUI {
public:
    static constexpr const char* kResourcePath = "ZeltoIAP/PayUIController";
    static constexpr const char* kObjectName = "PaySelectPage";

    static PaymentSelectUI& Instance();  // created on first use

    // Opens the page with `Handler` when it is not open (open: nothing, not
    // even the handler changes). A resource that cannot be made is one
    // Error line and no page.
    void Prepare();
    void Open(IPaymentUIHandler* handler) {
        Handler = handler;
        Prepare();
    }
    // Destroys the open page (at the end of the frame).
    void Close();
    // A handler going away is no handler of the next or the open page.
    void ForgetHandler(const IPaymentUIHandler* handler);

    bool IsLoaded() const { return isLoaded_; }
    UIPayController* Controller() const { return controller_.Get(); }

    IPaymentUIHandler* Handler = nullptr;  // handed to the next opening

private:
    bool isLoaded_ = false;
    platform::ComponentRef<UIPayController> controller_;
};

// Registers the page's component types (the player calls it with the other
// UI registrations; tests before they open the page).
void RegisterPaymentUiTypes();

}  // namespace Quorvel::Sdk::Payments
