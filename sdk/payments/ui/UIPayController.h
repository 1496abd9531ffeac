#pragma once
// The selection page's component: the remembered pick ("iap.selected.type"
// in the SDK storage: 0 WeChat Pay, 1 Alipay, written whenever one of the
// two toggles is turned on), the toggles shown per offered option, the
// product's price and name, confirm and close. Main thread only.
#include "platform/engine/Scene.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "sdk/payments/ui/IPaymentUIHandler.h"

namespace Quorvel::Sdk::Payments {

class UIPayController final : public platform::Component {
public:
    static constexpr const char* kRecordSelectedKey = "iap.selected.type";

    platform::ComponentRef<platform::ui::Text> priceText;
    platform::ComponentRef<platform::ui::Text> productNameText;
    platform::ComponentRef<platform::ui::Toggle> sandboxToggle;
    platform::ComponentRef<platform::ui::Toggle> wechatToggle;
    platform::ComponentRef<platform::ui::Toggle> alipayToggle;
    platform::ComponentRef<platform::ui::Button> commitButton;
    platform::ComponentRef<platform::ui::Button> closeButton;
    int recordSelected = 0;
    IPaymentUIHandler* Handler = nullptr;

    // The creation step: the pick read, buttons and toggles bound, the
    // toggles hidden, the remembered one turned on.
    void Awake() override;
    // The first frame: "page_show" {"curr_page": "支付方式选择"}.
    void Start() override;
    // Every listener of both buttons and both toggles removed.
    void OnDestroy() override;

    void ReLoadUI();
    void OnClosePageAction();
    void OnCommotAction();

private:
    void StoreSelected(int value);
};

}  // namespace Quorvel::Sdk::Payments
