#pragma once
// Puts the consent dialog on screen and takes it down. Owned by the
// agreement service. Main thread only.
#include <functional>

#include "platform/engine/Scene.h"

namespace Quorvel::Sdk::Privacy {

class SDKUIAgreementMainlandView;
class SDKUIAgreementView;

class AgreementUI {
public:
    static constexpr const char* kResourcePath = "ZSDKPrivacy/Mainland_AgreementView";
    static constexpr const char* kObjectName = "ZeltoAgreementView";

    bool IsLoaded = false;
    platform::ComponentRef<SDKUIAgreementView> ViewScript;  // never set here; only cleared
    platform::ComponentRef<SDKUIAgreementMainlandView> ViewScriptMainland;
    std::function<void()> OnAgreeHandler;
    std::function<void()> OnDisagreeHandler;

    // Instantiates the dialog and hands it copies of the two handlers;
    // nothing while one is loaded. A resource that cannot be made is one
    // error line and no dialog.
    void Prepare();
    void Open() { Prepare(); }
    // Deactivates and destroys the dialog (at the end of the frame).
    void Close();
};

}  // namespace Quorvel::Sdk::Privacy
