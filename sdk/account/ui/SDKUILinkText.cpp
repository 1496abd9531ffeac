/*
 * Finds which link of a label lies under a click by hit-testing its boxes, and maps three link ids
 * to agreement pages.
 */
#include "sdk/account/ui/SDKUILinkText.h"

#include "sdk/account/AccountAgreementManager.h"

namespace Quorvel::Sdk::Account {

void SDKUILinkText::DefaultLinkAction(const std::string& id) {
    if (id == "usage")
        OpenAgreementPage(AgreementPage::TermsOfUse);
    else if (id == "privacy")
        OpenAgreementPage(AgreementPage::PrivacyProtocol);
    else if (id == "child")
        OpenAgreementPage(AgreementPage::ChildProtocol);
}

void SDKUILinkEvent::OnPointerClick(const platform::ui::PointerEventData& event) {
    auto* label = Owner().GetComponent<platform::ui::LinkText>();
    auto* rect = Owner().GetComponent<platform::ui::RectTransform>();
    platform::ui::Vector2 local;
    // The link boxes are tested against a point in the rectangle's local space, so the screen
    // position is converted first; a missing component or a failed conversion ends the click
    // without an event.
    if (!label || !rect || !platform::ui::ScreenPointToLocalPointInRectangle(*rect, event.position, local))
        return;
    if (const HrefInfo_* link = platform::ui::linkmarkup::HitTest(label->m_HrefInfos, local)) {
        const std::string name = link->name;  // the handler may rebuild the label
        onLinkClick.Invoke(name);
    }
}

}  // namespace Quorvel::Sdk::Account
