#pragma once
// The binding window's loader, as the binding service drives it: the forced
// phone page, the e-mail page (overseas), the phone page (mainland), close.
// Headless here (nothing opens the window in this system); the members are
// virtual so that tests can record the calls. Main thread.
#include "sdk/account/IBindViewUIHandler.h"

namespace Quorvel::Sdk::Account {

class BindViewUI {
public:
    explicit BindViewUI(IBindViewUIHandler& handler) : Handler(handler) {}
    virtual ~BindViewUI() = default;

    virtual void OpenForedPhoneUI() {}
    virtual void OpenEmailUI() {}
    virtual void OpenPhoneUI() {}
    virtual void Close() {}

    IBindViewUIHandler& Handler;
};

}  // namespace Quorvel::Sdk::Account
