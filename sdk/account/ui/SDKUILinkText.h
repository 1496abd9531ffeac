#pragma once
// The login pages' link label: the shared link text whose default action
// opens the account agreement pages ("usage", "privacy", "child"; any other
// link id does nothing). Main thread.
#include <string>

#include "platform/ui/LinkText.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UIEvent.h"

namespace Quorvel::Sdk::Account {

using platform::ui::HrefInfo_;

class SDKUILinkText final : public platform::ui::LinkText {
protected:
    void DefaultLinkAction(const std::string& id) override;
};

// A click on a link of the link label on the same object raises onLinkClick
// with the link's id (the first box that holds the point, once); a click
// beside every link raises nothing. The resource binds it to the page's
// operations. Main thread.
class SDKUILinkEvent : public platform::Component, public platform::ui::IPointerClickHandler {
public:
    platform::ui::UIEvent<std::string> onLinkClick;

    void OnPointerClick(const platform::ui::PointerEventData& event) override;
};

}  // namespace Quorvel::Sdk::Account
