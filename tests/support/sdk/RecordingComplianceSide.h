#pragma once
// The compliance wrapper's class as a recording fake (calls journaled, the
// countdown's seconds scripted), and its three notifications posted on
// demand the way the Linux side posts them (through CoreWrapper, run at
// the next frame). Main thread, but posts may come from any thread.
#include <string>

#include "host/android/CoreWrapper.h"
#include "sdk/core/PlatformKit.h"
#include "tests/support/sdk/RecordingAndroidSide.h"

namespace testsupport {

class RecordingComplianceSide {
public:
    static constexpr const char* kClass = "com.quorvel.sdk.compliance.engine.ZeltoSdkComplianceWrapper4Engine";

    RecordingComplianceSide() {
        Quorvel::Sdk::Core::NativePlatformKit::Service();  // the kit's listener receives the posts
        side.Register(kClass);
        SetCountdown(0);
    }
    void SetCountdown(int seconds) { side.Answer(kClass, "GetCountdown4Compliance", seconds); }

    void PostTimeLeft(const std::string& text) const {
        host::android::CoreWrapper::Instance().PostNotification("SDK.Compliance.TimeLeft", text);
    }
    void PostTimeUp() const { host::android::CoreWrapper::Instance().PostNotification("SDK.Compliance.TimeUp"); }
    void PostOk(const std::string& key) const {
        host::android::CoreWrapper::Instance().PostNotification("SDK.Compliance.OnOk", key);
    }

    // The compliance calls as "method(args)", without the construction and
    // without the dialogs' keys (DialogKeys).
    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        for (const auto& c : side.Calls()) {
            if (c.className != kClass || c.method == "<init>")
                continue;
            std::string text = c.method + "(";
            const std::size_t shown = c.method == "ShowComplianceDialog" ? 3 : c.args.size();
            for (std::size_t i = 0; i < shown && i < c.args.size(); ++i) {
                if (i)
                    text += ", ";
                text += c.args[i].Kind() == platform::android::AndroidValueKind::Int
                            ? std::to_string(c.args[i].As<int>())
                            : c.args[i].As<std::string>();
            }
            out.push_back(text + ")");
        }
        return out;
    }
    // The keys of the dialogs shown, in order.
    std::vector<std::string> DialogKeys() const {
        std::vector<std::string> out;
        for (const auto& c : side.CallsOf("ShowComplianceDialog")) out.push_back(c.args.at(3).As<std::string>());
        return out;
    }
    void Clear() { side.ClearCalls(); }

    RecordingAndroidSide side;
};

}  // namespace testsupport
