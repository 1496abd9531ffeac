/*
 * Drives one binding window through a state block that each posted task co-owns, so a task stays
 * valid after the BindViewUI is gone. The open calls go through Prepare, which yields the window's
 * form or null, and then pick the form to load. The handler pointer in the state doubles as the
 * sign that the owner is still alive.
 */
#include "sdk/account/ui/BindViewUI.h"

#include "sdk/account/ui/SDKUIBindView.h"
#include "sdk/account/ui/UiThread.h"
#include "sdk/account/ui/WindowSlot.h"

namespace Quorvel::Sdk::Account {

// Main thread only: the calls from other threads reach it posted.
struct BindViewUI::State {
    IBindViewUIHandler* handler = nullptr;  // null once the BindViewUI is gone
    WindowSlot<SDKUIBindView> window;

    SDKUIBindView* Prepare() {
        // An open call posted from another thread can run after the destructor has cleared the
        // handler; it then opens no window.
        if (!handler)
            return nullptr;
        // Capturing the raw this is enough here, since the calling task holds the state.
        return window.Prepare(kResource, kObjectName, [this](SDKUIBindView& made) { made.Handler = handler; });
    }
};

BindViewUI::BindViewUI(IBindViewUIHandler& handler) : Handler(handler), state_(std::make_shared<State>()) {
    state_->handler = &Handler;
}

BindViewUI::~BindViewUI() {
    // The window may outlive this object: it forgets the handler.
    UiThread::Run([state = state_] {
        state->handler = nullptr;
        if (auto* v = state->window.view.Get())
            v->Handler = nullptr;
    });
}

void BindViewUI::OpenForedPhoneUI() {
    UiThread::Run([state = state_] {
        if (auto* v = state->Prepare())
            v->RoloadBindPhoneUI(true);
    });
}

void BindViewUI::OpenPhoneUI() {
    UiThread::Run([state = state_] {
        if (auto* v = state->Prepare())
            v->RoloadBindPhoneUI(false);
    });
}

void BindViewUI::OpenEmailUI() {
    UiThread::Run([state = state_] {
        if (auto* v = state->Prepare())
            v->ReloadBindEmailUI();
    });
}

void BindViewUI::Close() {
    UiThread::Run([state = state_] { state->window.Close(); });
}

bool BindViewUI::IsLoaded() const {
    return state_->window.isLoaded;
}

SDKUIBindView* BindViewUI::View() const {
    return state_->window.view.Get();
}

}  // namespace Quorvel::Sdk::Account
