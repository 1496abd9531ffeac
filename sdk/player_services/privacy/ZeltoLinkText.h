#pragma once
// The dialog's link label: the shared link text whose default action opens
// the agreement pages in effect ("usage", "privacy", "child"; other ids do
// nothing) through OpenUrl. Main thread only.
#include <string>

#include "platform/ui/LinkText.h"

namespace Quorvel::Sdk::Privacy {

using platform::ui::HrefInfo_;

class ZeltoLinkText final : public platform::ui::LinkText {
protected:
    void DefaultLinkAction(const std::string& id) override;
};

}  // namespace Quorvel::Sdk::Privacy
