#pragma once
// The binding window (resource "ZSDKBindView/BindView", one root object
// "ZeltoBindView" per BindViewUI), as the binding service drives it: the
// forced phone binding, the phone form (Mainland), the e-mail form
// (Overseas), Close. Each call loads the window when none is loaded and
// runs on the main thread (UiThread: at once there, from another thread at
// the next frame, in call order). The members are virtual so that tests
// can record the calls.
#include <memory>

#include "sdk/account/IBindViewUIHandler.h"

namespace Quorvel::Sdk::Account {

class SDKUIBindView;

class BindViewUI {
public:
    explicit BindViewUI(IBindViewUIHandler& handler);
    virtual ~BindViewUI();
    BindViewUI(const BindViewUI&) = delete;
    BindViewUI& operator=(const BindViewUI&) = delete;

    virtual void OpenForedPhoneUI();
    virtual void OpenPhoneUI();
    virtual void OpenEmailUI();
    virtual void Close();
    // A window instance exists (main thread).
    bool IsLoaded() const;
    // The loaded window's form, or null (main thread).
    SDKUIBindView* View() const;

    static constexpr const char* kResource = "ZSDKBindView/BindView";
    static constexpr const char* kObjectName = "ZeltoBindView";

    IBindViewUIHandler& Handler;

    struct State;  // shared with the calls on their way to the main thread

private:
    std::shared_ptr<State> state_;
};

}  // namespace Quorvel::Sdk::Account
