#pragma once
// A recording fake of the Android side's payment SDK
// (com.quorvel.sdk.pay.core.bridge.ZeltoSdkPayWrapper4Engine), registered
// over the Linux class for new objects. It records every call with its
// arguments in order; a call with a callback takes the next scripted reply
// of its method, given at the next frame on the main thread, or is held
// until the test releases it. Missed receipts are posted on demand through
// the core wrapper's listener (at the next frame). Thread-safe.
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/android/ClassNames.h"
#include "host/android/CoreWrapper.h"
#include "platform/android/AndroidBridge.h"
#include "platform/engine/Player.h"

namespace testsupport {

class FakePaySdk {
public:
    struct Call {
        std::string method;
        int type = 0;      // ExecutePayment, HasPayment
        std::string text;  // the id list, the order JSON or the receipt
    };
    struct Reply {
        bool success = true;
        std::string json;
        int code = 0;
        std::string message;
        static Reply Success(std::string json) { return {true, std::move(json), 0, {}}; }
        static Reply Failure(int code, std::string message) { return {false, {}, code, std::move(message)}; }
        void GiveTo(platform::android::AndroidProxy& callback) const {
            if (success) {
                platform::android::InvokeChecked(callback, "InvokeSuccessHandler",
                                                 {platform::android::AndroidValue(json)});
            } else {
                platform::android::InvokeChecked(
                    callback, "InvokeFailureHandler",
                    {platform::android::AndroidValue(code), platform::android::AndroidValue(message)});
            }
        }
    };

    FakePaySdk() {
        auto state = state_;
        platform::android::AndroidClassDefinition definition;
        definition.construct = [state](const platform::android::AndroidArgs&) {
            state->Record({"<init>", 0, {}});
            return std::shared_ptr<platform::android::AndroidInstance>(std::make_shared<Instance>(state));
        };
        platform::android::AndroidClassRegistry::Instance().Register(host::android::kPayWrapper4Engine,
                                                                     std::move(definition));
    }

    // The next call of `method` ("FetchProductList", "ExecutePayment") is
    // answered with `reply` (replies queue up in order).
    void Script(const std::string& method, Reply reply) {
        std::lock_guard lock(state_->mutex);
        state_->scripts[method].push_back(std::move(reply));
    }
    std::size_t HeldCount(const std::string& method) const {
        std::lock_guard lock(state_->mutex);
        const auto it = state_->held.find(method);
        return it == state_->held.end() ? 0 : it->second.size();
    }
    // Answers the oldest held callback of `method` now; false when none is held.
    bool Release(const std::string& method, const Reply& reply) {
        std::shared_ptr<platform::android::AndroidProxy> callback;
        {
            std::lock_guard lock(state_->mutex);
            auto& queue = state_->held[method];
            if (queue.empty())
                return false;
            callback = queue.front();
            queue.pop_front();
        }
        reply.GiveTo(*callback);
        return true;
    }
    // Posts "com.zelto.iap.miss.receipt" with `payload` (at the next frame).
    static bool PostMissedReceipts(const std::string& payload) {
        return host::android::CoreWrapper::Instance().PostNotification("com.zelto.iap.miss.receipt",
                                                                      payload);
    }
    // InitSdk posts this payload when it is not empty.
    void SetMissedAtInit(std::string payload) {
        std::lock_guard lock(state_->mutex);
        state_->missedAtInit = std::move(payload);
    }

    std::vector<Call> Calls() const {
        std::lock_guard lock(state_->mutex);
        return state_->calls;
    }
    std::vector<Call> CallsOf(const std::string& method) const {
        std::vector<Call> out;
        for (auto& c : Calls()) {
            if (c.method == method)
                out.push_back(c);
        }
        return out;
    }
    std::vector<std::string> Methods() const {
        std::vector<std::string> out;
        for (const auto& c : Calls()) out.push_back(c.method);
        return out;
    }
    void ClearCalls() {
        std::lock_guard lock(state_->mutex);
        state_->calls.clear();
    }

private:
    struct State {
        void Record(Call call) {
            std::lock_guard lock(mutex);
            calls.push_back(std::move(call));
        }
        // A scripted reply is posted; otherwise the callback is held.
        void Answer(const std::string& method, std::shared_ptr<platform::android::AndroidProxy> callback) {
            std::lock_guard lock(mutex);
            auto& queue = scripts[method];
            if (queue.empty()) {
                held[method].push_back(std::move(callback));
                return;
            }
            Reply reply = queue.front();
            queue.pop_front();
            platform::Player::Current().MainThread().Post(
                [callback = std::move(callback), reply] { reply.GiveTo(*callback); });
        }
        mutable std::mutex mutex;  // any thread
        std::vector<Call> calls;
        std::map<std::string, std::deque<Reply>> scripts;
        std::map<std::string, std::deque<std::shared_ptr<platform::android::AndroidProxy>>> held;
        std::string missedAtInit;
    };

    class Instance final : public platform::android::AndroidInstance {
    public:
        explicit Instance(std::shared_ptr<State> state)
            : AndroidInstance(host::android::kPayWrapper4Engine), state_(std::move(state)) {
            On("InitSdk", [this] {
                state_->Record({"InitSdk", 0, {}});
                std::string payload;
                {
                    std::lock_guard lock(state_->mutex);
                    payload = state_->missedAtInit;
                }
                if (!payload.empty())
                    PostMissedReceipts(payload);
            });
            On("FetchProductList",
               [this](const std::string& ids, std::shared_ptr<platform::android::AndroidProxy> callback) {
                   state_->Record({"FetchProductList", 0, ids});
                   state_->Answer("FetchProductList", std::move(callback));
               });
            On("ExecutePayment", [this](int type, const std::string& order,
                                        std::shared_ptr<platform::android::AndroidProxy> callback) {
                state_->Record({"ExecutePayment", type, order});
                state_->Answer("ExecutePayment", std::move(callback));
            });
            On("FinishOrderStatus",
               [this](const std::string& receipt) { state_->Record({"FinishOrderStatus", 0, receipt}); });
            On("HasPayment", [this](int type) {
                state_->Record({"HasPayment", type, {}});
                return type == 2 || type == 3 || type == 4;
            });
        }

    private:
        std::shared_ptr<State> state_;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace testsupport
