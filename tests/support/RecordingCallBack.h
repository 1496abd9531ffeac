#pragma once
// The SDK's callback object (ZeltoSdkEngineCallBack) as the Android side
// sees it: records each answer with whether it ran on the main thread and in
// which frame. Thread-safe.
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/android/AndroidInvocable.h"
#include "platform/engine/Player.h"

namespace testsupport {

class RecordingCallBack : public platform::android::AndroidProxy {
public:
    struct Call {
        bool success = false;
        std::string json;
        int code = 0;
        std::string message;
        bool onMainThread = false;
        std::int64_t frame = 0;
    };

    explicit RecordingCallBack(bool throws = false)
        : platform::android::AndroidProxy(platform::android::kEngineCallBackInterface), throws_(throws) {
        On("InvokeSuccessHandler", [this](const std::string& json) { Add({true, json, 0, {}}); });
        On("InvokeFailureHandler", [this](int code, const std::string& message) {
            Add({false, {}, code, message});
        });
    }
    std::vector<Call> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::size_t Count() const { return Calls().size(); }

private:
    void Add(Call call) {
        auto& player = platform::Player::Current();
        call.onMainThread = player.MainThread().IsMainThread();
        call.frame = player.FrameCount();
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
        }
        if (throws_) {
            throw std::runtime_error("callback broke");
        }
    }
    bool throws_;
    mutable std::mutex mutex_;  // calls_: written by the answering thread, read by the test
    std::vector<Call> calls_;
};

}  // namespace testsupport
