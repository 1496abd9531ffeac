#pragma once
// The login window of the login flow engine (resource
// "ZSDKLoginView/LoginController", one root object "ZeltoLoginView" per
// LoginUI): Open shows the selection page, JumpTo a page (loading the
// window first when none is open), Close destroys the window. Each call
// logs an account Info line "[LoginUI] ..." and runs on the main thread
// (UiThread: at once there, from another thread at the next frame, in call
// order). The members are virtual so that tests can record the calls.
#include <memory>

#include "sdk/account/ui/ILoginUIHandler.h"
#include "sdk/account/ui/LoginUIPage.h"

namespace Quorvel::Sdk::Account {

class SDKUILoginController;

class LoginUI {
public:
    explicit LoginUI(ILoginUIHandler& handler);
    virtual ~LoginUI();
    LoginUI(const LoginUI&) = delete;
    LoginUI& operator=(const LoginUI&) = delete;

    virtual void Open();
    virtual void JumpTo(const LoginUIPage& page);
    virtual void Close();
    // A window instance exists (main thread).
    virtual bool IsLoaded() const;
    // The loaded window's controller, or null (main thread).
    SDKUILoginController* Controller() const;

    static constexpr const char* kResource = "ZSDKLoginView/LoginController";
    static constexpr const char* kObjectName = "ZeltoLoginView";

    struct State;  // shared with the calls on their way to the main thread

protected:
    ILoginUIHandler& Handler() { return handler_; }

private:
    ILoginUIHandler& handler_;
    std::shared_ptr<State> state_;
};

}  // namespace Quorvel::Sdk::Account
