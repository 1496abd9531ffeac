/*
 * Opens and closes the single payment selection page. Prepare instantiates the resource, finds its
 * UIPayController, passes the handler on and fills the page; Close destroys the whole object tree.
 * The handler is a raw pointer that is not owned, so its owner must call ForgetHandler before it
 * goes away.
 */
#include "sdk/payments/ui/PaymentSelectUI.h"

#include <exception>

#include "platform/engine/Player.h"
#include "platform/ui/TypeRegistry.h"
#include "platform/ui/UIResource.h"
#include "sdk/payments/Logger.h"
#include "sdk/payments/ui/UIPayController.h"

namespace Quorvel::Sdk::Payments {

PaymentSelectUI& PaymentSelectUI::Instance() {
    static auto* instance = new PaymentSelectUI();  // lives until the process ends
    return *instance;
}

void PaymentSelectUI::Prepare() {
    if (isLoaded_)
        return;
    std::shared_ptr<platform::GameObject> object;
    // isLoaded_ is set only after every step has worked, so after a failure a later Open tries
    // again.
    try {
        object = platform::ui::UIResource::Instantiate(kResourcePath);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("支付方式选择页面加载失败 - ") + e.what());
        return;
    }
    object->SetName(kObjectName);
    auto* controller = object->GetComponentInChildren<UIPayController>(true);
    if (!controller) {
        // Without a controller nothing could close this object later, so it is destroyed right
        // away.
        platform::Player::Current().Destroy(*object);
        Logger::LogError(std::string("支付方式选择页面加载失败 - ") + kResourcePath + " has no UIPayController");
        return;
    }
    controller_ = controller;
    // Must precede ReLoadUI, which reads the handler to get the options and the product.
    controller->Handler = Handler;
    controller->ReLoadUI();
    isLoaded_ = true;
}

void PaymentSelectUI::Close() {
    if (!isLoaded_)
        return;
    // The page object may already be gone; the fields below are reset either way, so the page can
    // be opened again.
    if (UIPayController* controller = controller_.Get()) {
        // The controller may sit on a child object, so this climbs to the topmost parent.
        platform::GameObject* root = &controller->Owner();
        while (root->Parent()) root = root->Parent();
        platform::Player::Current().Destroy(*root);
    }
    controller_ = nullptr;
    isLoaded_ = false;
}

void PaymentSelectUI::ForgetHandler(const IPaymentUIHandler* handler) {
    if (Handler == handler)
        Handler = nullptr;
    if (UIPayController* controller = controller_.Get(); controller && controller->Handler == handler)
        controller->Handler = nullptr;
}

void RegisterPaymentUiTypes() {
    using platform::ui::RegisterType;
    using C = UIPayController;
    RegisterType<C>("UIPayController")
        .Required("priceText", &C::priceText)
        .Required("productNameText", &C::productNameText)
        .Required("sandboxToggle", &C::sandboxToggle)
        .Required("wechatToggle", &C::wechatToggle)
        .Required("alipayToggle", &C::alipayToggle)
        .Required("commitButton", &C::commitButton)
        .Required("closeButton", &C::closeButton)
        .Method("OnClosePageAction", &C::OnClosePageAction)
        .Method("OnCommotAction", &C::OnCommotAction);
}

}  // namespace Quorvel::Sdk::Payments
