/*
 * Two independent loaders of the login window, each keeping a reference to one controller and
 * loading only while that reference is empty. LoginView keeps it in a function-local static,
 * shared by the whole process; UILoginManager keeps it as a member, next to a resource loaded once
 * in its constructor. Closing drops the reference, so the next Open loads a window again.
 */
#include "sdk/account/ui/OlderLoginLoaders.h"

#include "platform/ui/UIResource.h"
#include "sdk/account/Logger.h"
#include "sdk/account/ui/LoginUI.h"
#include "sdk/account/ui/SDKUILoginController.h"
#include "sdk/account/ui/ViewLoader.h"

namespace Quorvel::Sdk::Account {
namespace {

// LoginView's controller. Main thread.
platform::ComponentRef<SDKUILoginController>& StaticController() {
    static platform::ComponentRef<SDKUILoginController> controller;
    return controller;
}

}  // namespace

void LoginView::Prepare() {
    if (StaticController())
        return;
    StaticController() = InstantiateView<SDKUILoginController>(LoginUI::kResource, LoginUI::kObjectName);
}

void LoginView::Open() {
    Prepare();
}

void LoginView::JumpTo(UILoginPageState, const std::string&) {
    Prepare();
}

void LoginView::Close() {
    StaticController() = nullptr;
}

SDKUILoginController* LoginView::Controller() {
    return StaticController().Get();
}

UILoginManager::UILoginManager(platform::GameObject* container)
    : container_(container), resource_(LoadView(kResource)) {}

void UILoginManager::Prepare() {
    // With no resource every call returns here, because only the constructor loads it.
    if (controller_ || !resource_)
        return;
    try {
        auto object = resource_->Instantiate(container_.Get());
        object->SetName(kObjectName);
        controller_ = object->GetComponentInChildren<SDKUILoginController>(true);
    } catch (const std::exception& e) {
        // After a failure controller_ is still empty, so the next Open or JumpTo tries again.
        Logger::Error(e.what());
    }
}

void UILoginManager::CloseView() {
    controller_ = nullptr;
    // The sink is dropped without a call; only OnUserCloseView tells it about a close.
    sink_.reset();
}

void UILoginManager::OnUserCloseView(UILoginPageState state) {
    controller_ = nullptr;
    // The exchange empties sink_ before the call, so a sink set from inside OnCloseView is kept
    // and a second close notifies nobody twice.
    if (auto sink = std::exchange(sink_, nullptr))
        sink->OnCloseView(state);
}

SDKUILoginController* UILoginManager::Controller() const {
    return controller_.Get();
}

}  // namespace Quorvel::Sdk::Account
