/*
 * Maps a clicked link's id to one of the three agreement URLs and opens it.
 */
#include "sdk/player_services/privacy/ZeltoLinkText.h"

#include "platform/engine/OpenUrl.h"
#include "sdk/player_services/privacy/PrivacyLogger.h"
#include "sdk/player_services/privacy/ZeltoPrivacy.h"

namespace Quorvel::Sdk::Privacy {

void ZeltoLinkText::DefaultLinkAction(const std::string& id) {
    // Filtering here means the last branch of the choice below can only be "child".
    if (id != "usage" && id != "privacy" && id != "child")
        return;
    std::string url;
    try {
        const AgreementService& agreement = ZeltoPrivacy::Agreement();
        url = id == "usage" ? agreement.TermsOfUseURL()
              : id == "privacy" ? agreement.PrivacyProtocolURL()
                                : agreement.ChildProtocolURL();
    } catch (const std::exception& e) {
        // Before Initialize, Agreement() throws; the click is then logged and opens nothing.
        Logger::Warning(e.what());
        return;
    }
    platform::OpenUrl(url);
}

}  // namespace Quorvel::Sdk::Privacy
