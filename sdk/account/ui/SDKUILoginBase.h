#pragma once
// The base of every login page view: the window's controller (found among
// the parents when the view wakes), then Init; FirstShow before the view's
// first frame (a page with a start step of its own overrides it); DeInit
// when the window is destroyed. Show and Hide switch the view's object.
// Main thread.
#include "platform/engine/Scene.h"
#include "platform/ui/Selectable.h"

namespace Quorvel::Sdk::Account {

class ILoginUIHandler;
class SDKUILoginController;

class SDKUILoginBase : public platform::Component {
public:
    virtual void Show();
    virtual void Hide();

    void Awake() final;
    void Start() final;
    void OnDestroy() final;

protected:
    virtual void Init() = 0;
    virtual void DeInit() {}
    virtual void FirstShow() {}

    // Null before the view woke, or once the window is gone.
    SDKUILoginController* Controller() const { return controller_.Get(); }
    // The window's handler; null when none is set.
    ILoginUIHandler* Handler() const;
    // Binds the button's click to an operation of the handler.
    void BindHandler(const platform::ComponentRef<platform::ui::Button>& button,
                     void (ILoginUIHandler::*operation)());

private:
    platform::ComponentRef<SDKUILoginController> controller_;
};

}  // namespace Quorvel::Sdk::Account
