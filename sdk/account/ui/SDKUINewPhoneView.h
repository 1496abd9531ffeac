#pragma once
// Step 2 of the forced phone binding: the masked number, the code typed
// into a hidden field and mirrored one character a box into the digit
// boxes (the field takes at most as many characters as there are boxes;
// nothing is written past the last box), submitted once the sixth
// character arrives; the wrong-code notice; the send button with its own
// 60 s countdown ("{0} 秒后可重新发送验证码") on real time, caught up after a
// focus loss while counting. The wake disables the send button; the first
// frame enables and binds it (a click before that does nothing). The
// request's status and failure actions reach the view on the main thread
// (UiThread) and do nothing once it is gone. Main thread.
#include <string>
#include <vector>

#include "platform/engine/Scene.h"
#include "platform/ui/Color.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEvent.h"
#include "sdk/account/ui/SmsCountdown.h"

namespace Quorvel::Sdk::Account {

class SDKUIBindView;

class SDKUINewPhoneView : public platform::Component {
public:
    platform::ComponentRef<SDKUIBindView> mainBindView;
    platform::ComponentRef<platform::ui::InputField> mainInputField;
    platform::ComponentRef<platform::ui::Text> contentText;
    platform::ObjectRef warnText;
    platform::ComponentRef<platform::ui::Button> sendCodeBtn;
    std::vector<platform::ComponentRef<platform::ui::Button>> numberBtn;

    platform::ui::Color enableTextColor;
    platform::ui::Color disableTextColor;
    static constexpr int timeSeconds = 60;
    static constexpr int kCodeLength = 6;
    static constexpr const char* kEnableColor = "#2F86F6";
    static constexpr const char* kDisableColor = "#BEBEBE";

    void SetContentPhoneNumber(const std::string& phone);
    void SendingStatus();
    void StartTimer();
    void ResetTimer();
    void WarnTips(bool show);
    // Bound by the resource: the digit boxes and the back button.
    void OnFocusNumberAction();
    void OnBackInputPhoneNumberAction();

    const std::string& PhoneNumber() const { return phoneNumber; }
    int CurrentSeconds() const { return timer.Seconds(); }

    void Awake() override;
    void Start() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnDestroy() override;

private:
    void OnSendCodeAction();
    void OnInputFieldValueChangedAction(const std::string& value);
    void OnAutoBindPhoneAction();
    void Tick();
    void SetSendButton(bool enabled);
    void SetSendLabel(const std::string& text);

    SmsCountdown timer;
    std::string phoneNumber;
    platform::ui::ListenerId valueListener_ = 0;
    platform::ui::ListenerId clickListener_ = 0;
};

}  // namespace Quorvel::Sdk::Account
