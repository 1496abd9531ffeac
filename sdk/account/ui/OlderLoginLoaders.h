#pragma once
// Two older loaders of the login window that nothing calls any more:
// LoginView (static; loads "ZSDKLoginView/LoginController" as
// "ZeltoLoginView" without setting a handler; Open and JumpTo only load,
// Close forgets the controller) and UILoginManager (loads
// "ZeltoSDK/UI/LoginView/LoginController" once under its container as
// "LoginController"; Open and JumpTo only load, the timer operations do
// nothing). Main thread.
#include <memory>
#include <string>

#include "platform/engine/Scene.h"
#include "sdk/account/ui/LoginUIPage.h"

namespace platform::ui {
class UIResource;
}

namespace Quorvel::Sdk::Account {

class SDKUILoginController;

class LoginView {
public:
    static void Open();
    static void JumpTo(UILoginPageState state, const std::string& extra);
    static void Close();
    static SDKUILoginController* Controller();

private:
    static void Prepare();
};

// What the older manager tells about the window (nothing implements it).
class ILoginViewEvent {
public:
    virtual ~ILoginViewEvent() = default;
    virtual void OnCloseView(UILoginPageState state) = 0;
};

class IServiceLoginView {
public:
    virtual ~IServiceLoginView() = default;
    virtual void SetupLoginConfig(std::shared_ptr<ILoginViewEvent> sink) = 0;
    virtual void Open() = 0;
    virtual void CloseView() = 0;
    virtual void JumpTo(UILoginPageState state) = 0;
    virtual void TimerSending() = 0;
    virtual void TimerStart() = 0;
    virtual void TimerReset() = 0;
};

class UILoginManager final : public IServiceLoginView {
public:
    explicit UILoginManager(platform::GameObject* container);

    void SetupLoginConfig(std::shared_ptr<ILoginViewEvent> sink) override { sink_ = std::move(sink); }
    void Open() override { Prepare(); }
    void CloseView() override;
    void JumpTo(UILoginPageState) override { Prepare(); }
    void TimerSending() override {}
    void TimerStart() override {}
    void TimerReset() override {}
    void OnUserCloseView(UILoginPageState state);

    SDKUILoginController* Controller() const;
    const std::shared_ptr<ILoginViewEvent>& Sink() const { return sink_; }

    static constexpr const char* kResource = "ZeltoSDK/UI/LoginView/LoginController";
    static constexpr const char* kObjectName = "LoginController";

private:
    void Prepare();

    platform::ObjectRef container_;
    std::shared_ptr<const platform::ui::UIResource> resource_;
    platform::ComponentRef<SDKUILoginController> controller_;
    std::shared_ptr<ILoginViewEvent> sink_;
};

}  // namespace Quorvel::Sdk::Account
