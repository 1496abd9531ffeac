#pragma once
// com.quorvel.sdk.compliance.engine.ZeltoSdkComplianceWrapper4Engine: the
// Linux compliance wrapper. Every notification goes through
// CoreWrapper::PostNotification (main thread, next frame).
// - "ShowComplianceDialog"(title, content, button, key): a dialog
//   ("ZeltoHost/ComplianceDialog", above the SDK's windows; several may be
//   open); a press closes it and posts "SDK.Compliance.OnOk" with its key.
// - "UpdateCountdown4Compliance"(s): s >= 0 (re)starts the countdown at s
//   seconds of unscaled real time, -1 stops it. Running, it posts
//   "SDK.Compliance.TimeLeft" (the mark as text) when it crosses a warning
//   mark not yet posted (a mark not below the start is skipped) and
//   "SDK.Compliance.TimeUp" once at 0, then stops.
// - "ResetWarning4Compliance": forgets the posted marks.
// - "GetCountdown4Compliance": whole seconds left, 0 when none runs.
// Calls may come from any thread; the countdown and the dialogs run on the
// main thread (calls from elsewhere are posted there).
#include <vector>

#include "platform/android/AndroidInvocable.h"

namespace host::android {

inline constexpr const char* kComplianceWrapper4Engine =
    "com.quorvel.sdk.compliance.engine.ZeltoSdkComplianceWrapper4Engine";

// The warning marks in seconds (default 300 and 60). Any thread.
class ComplianceWrapperSettings {
public:
    static std::vector<int> WarningMarks();
    static void SetWarningMarks(std::vector<int> marks);
    static void Reset();
};

class ComplianceWrapper4Engine final : public platform::android::AndroidInstance {
public:
    static constexpr const char* kDialogResource = "ZeltoHost/ComplianceDialog";
    static constexpr const char* kDialogName = "ComplianceDialog";
    ComplianceWrapper4Engine();
    ~ComplianceWrapper4Engine() override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Registers the class (after RegisterCoreClasses, like the core classes).
void RegisterComplianceClasses();

}  // namespace host::android
