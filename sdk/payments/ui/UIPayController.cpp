/*
 * Drives the selection page: it shows the offered payment methods and the product, remembers the
 * last chosen method, and passes the buttons to the handler. Awake connects the controls and hides
 * the toggles, ReLoadUI shows what the handler offers, and OnDestroy disconnects the listeners.
 * The page does not pay or close itself; both are left to the handler.
 */
#include "sdk/payments/ui/UIPayController.h"

#include <memory>

#include "sdk/core/ModuleRegister.h"
#include "sdk/core/Services.h"
#include "sdk/payments/AnalysisReport.h"

namespace Quorvel::Sdk::Payments {
namespace {

std::shared_ptr<Core::IRegisterDataStorage> Storage() {
    return Core::ModuleRegister::Service().Get<Core::IRegisterDataStorage>(
        Core::ServiceIdentifier::DataStorage);
}

void Show(const platform::ComponentRef<platform::ui::Toggle>& toggle, bool shown) {
    if (toggle)
        toggle->Owner().SetActive(shown);
}

bool IsOn(const platform::ComponentRef<platform::ui::Toggle>& toggle) { return toggle && toggle->IsOn(); }

}  // namespace

void UIPayController::Awake() {
    // Without a storage service recordSelected keeps its initial value.
    if (auto storage = Storage())
        recordSelected = storage->Get<int>(kRecordSelectedKey, 0);
    if (closeButton)
        closeButton->onClick.AddListener([this] { OnClosePageAction(); });
    if (commitButton)
        commitButton->onClick.AddListener([this] { OnCommotAction(); });
    if (wechatToggle) {
        // Only the toggle being switched on stores a value; the one going off is ignored.
        wechatToggle->onValueChanged.AddListener([this](bool on) {
            if (on)
                StoreSelected(0);
        });
    }
    if (alipayToggle) {
        alipayToggle->onValueChanged.AddListener([this](bool on) {
            if (on)
                StoreSelected(1);
        });
    }
    // Must happen before ReLoadUI, which only switches toggles on.
    Show(sandboxToggle, false);
    Show(wechatToggle, false);
    Show(alipayToggle, false);
    // 0 selects WeChat and any other value Alipay. For example, choosing Alipay stores 1, and the
    // next page reads 1 here and switches alipayToggle on.
    auto& chosen = recordSelected != 0 ? alipayToggle : wechatToggle;
    if (chosen)
        chosen->SetIsOn(true);
}

void UIPayController::Start() { AnalysisReport::PageShow("支付方式选择"); }

void UIPayController::OnDestroy() {
    if (closeButton)
        closeButton->onClick.RemoveAllListeners();
    if (commitButton)
        commitButton->onClick.RemoveAllListeners();
    if (wechatToggle)
        wechatToggle->onValueChanged.RemoveAllListeners();
    if (alipayToggle)
        alipayToggle->onValueChanged.RemoveAllListeners();
}

// Writes to storage only; recordSelected keeps the value read in Awake.
void UIPayController::StoreSelected(int value) {
    if (auto storage = Storage())
        storage->Set<int>(kRecordSelectedKey, value);
}

void UIPayController::ReLoadUI() {
    IPaymentUIHandler* handler = Handler;
    if (handler) {
        // The option's concrete type picks the toggle; a type without one here is skipped.
        for (const auto& option : handler->LoadUIPaymentOptions()) {
            if (dynamic_cast<const WeChatPaymentOption*>(option.get()))
                Show(wechatToggle, true);
            else if (dynamic_cast<const AliPaymentOption*>(option.get()))
                Show(alipayToggle, true);
        }
    }
    // With no handler or no product the page shows "0.00" and "unknown"; a product with an empty
    // name also shows "unknown".
    const IAPProductPtr product = handler ? handler->SelectProduct() : nullptr;
    if (priceText)
        priceText->text = product ? product->DisplayPrice() : "0.00";
    if (productNameText)
        productNameText->text = product && !product->Name().empty() ? product->Name() : "unknown";
}

void UIPayController::OnClosePageAction() {
    IPaymentUIHandler* handler = Handler;  // the handler closes (destroys) the page
    if (handler)
        handler->OnCancelledFromUI();
}

void UIPayController::OnCommotAction() {
    IPaymentUIHandler* handler = Handler;
    if (!handler)
        return;
    // WeChat is tested first, so it wins if both are on; with neither on, the button does nothing.
    if (IsOn(wechatToggle))
        handler->OnPaymentExecuted(std::make_shared<WeChatPaymentOption>());
    else if (IsOn(alipayToggle))
        handler->OnPaymentExecuted(std::make_shared<AliPaymentOption>());
}

}  // namespace Quorvel::Sdk::Payments
