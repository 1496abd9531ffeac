#pragma once
// The login window of the login flow engine: Open shows the selection page,
// JumpTo a page (loading the window when it is not open), Close destroys
// it. This one is headless: it keeps whether a window would be open and
// which page it would show, and logs each call (account Info lines
// "[LoginUI] ..."); the window's views replace it. Calls come on the main
// thread. The members are virtual so that tests can record the calls.
#include <optional>

#include "sdk/account/ui/ILoginUIHandler.h"
#include "sdk/account/ui/LoginUIPage.h"

namespace Quorvel::Sdk::Account {

class LoginUI {
public:
    explicit LoginUI(ILoginUIHandler& handler) : handler_(handler) {}
    virtual ~LoginUI() = default;
    LoginUI(const LoginUI&) = delete;
    LoginUI& operator=(const LoginUI&) = delete;

    virtual void Open();
    virtual void JumpTo(const LoginUIPage& page);
    virtual void Close();
    virtual bool IsLoaded() const { return isLoaded_; }

protected:
    ILoginUIHandler& Handler() { return handler_; }

private:
    // The controller's page change: a request for the current state does nothing.
    void OpenPage(const LoginUIPage& page);

    ILoginUIHandler& handler_;
    bool isLoaded_ = false;
    LoginUIPage currentPage_ = LoginUIPage::UnknownPage();
};

}  // namespace Quorvel::Sdk::Account
