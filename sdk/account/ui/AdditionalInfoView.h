#pragma once
// The gender and birthday form (resource
// "ZeltoSDK/UI/AdditionalInfoView/AdditionalInfoView", one root object
// "ZeltoAdditionalInfoView"). Open shows it, preset with the values given
// ("MALE" or "FEMALE" switches that toggle on, anything else none; a
// non-empty date is written into the date label); a second Open reuses the
// form and presets again. Commit with a gender and a date (trimmed, not
// empty) calls OnCommitAction; "next time" calls OnNextTimeAction; the
// form stays open until Close. Open and Close run on the main thread
// (UiThread: at once there, from another thread at the next frame).
#include <functional>
#include <string>

#include "platform/engine/Scene.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace Quorvel::Sdk::Account {

class SDKUIAdditionalInfoView;

class AdditionalInfoView {
public:
    static void Open(const std::string& gender, const std::string& date);
    static void Close();
    // A form was made and not closed (main thread).
    static bool IsLoaded();
    // The shown form, or null (main thread).
    static SDKUIAdditionalInfoView* View();

    // The results (main thread; empty: nobody listens).
    static std::function<void(const std::string& gender, const std::string& date)> OnCommitAction;
    static std::function<void()> OnNextTimeAction;

    static constexpr const char* kResource = "ZeltoSDK/UI/AdditionalInfoView/AdditionalInfoView";
    static constexpr const char* kObjectName = "ZeltoAdditionalInfoView";
    static constexpr const char* kMale = "MALE";
    static constexpr const char* kFemale = "FEMALE";
};

class SDKUIAdditionalInfoView : public platform::Component {
public:
    platform::ComponentRef<platform::ui::Toggle> maleToggle;
    platform::ComponentRef<platform::ui::Toggle> femaleToggle;
    platform::ComponentRef<platform::ui::Button> dateButton;
    platform::ComponentRef<platform::ui::Text> dateText;  // the birthday shown
    platform::ComponentRef<platform::ui::Button> commitButton;
    platform::ComponentRef<platform::ui::Button> nextTimeButton;

    void Preset(const std::string& gender, const std::string& date);

    void Awake() override;
    void OnDestroy() override;

private:
    void OnDateClick();
    void OnCommitClick();
    void OnNextTimeClick();
};

// The form's component type (the name its resource uses); RegisterAccountUi
// calls it.
void RegisterAdditionalInfoTypes();

}  // namespace Quorvel::Sdk::Account
