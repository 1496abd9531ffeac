/*
 * Building the fake registers a class definition whose instances append each request to a state
 * block shared with the fake. The test then picks an exchange by index and answers it through its
 * stored callback, with either a success text or a failure code and message. Entries are never
 * removed, so an index stays valid, and answering an exchange does not consume it.
 */
#pragma once
// A recording fake of the Android side's HTTP service, whose exchanges the
// test answers itself. Thread-safe.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/android/AndroidBridge.h"
#include "platform/base/Json.h"
#include "sdk/core/AndroidPlatformNetwork.h"

namespace testsupport {

// com.quorvel.sdk.bridge.base.engine.HttpManager4Engine: records every
// SendRequest(envelope, callback) and answers only when the test says so.
class FakeHttpService {
public:
    struct Exchange {
        std::string envelope;
        std::shared_ptr<platform::android::AndroidProxy> callback;
        platform::OrderedJson Json() const { return platform::OrderedJson::parse(envelope); }
    };

    FakeHttpService() {
        // Captures the shared state rather than this, so a factory or an instance that outlives
        // the fake still has a valid mutex and list.
        auto state = state_;
        platform::android::AndroidClassDefinition definition;
        definition.construct = [state](const platform::android::AndroidArgs&) {
            {
                std::lock_guard lock(state->mutex);
                ++state->constructions;
            }
            return std::shared_ptr<platform::android::AndroidInstance>(
                std::make_shared<Instance>(state));
        };
        platform::android::AndroidClassRegistry::Instance().Register(
            Quorvel::Sdk::Core::kHttpManager4EngineClass, std::move(definition));
    }

    std::vector<Exchange> Exchanges() const {
        std::lock_guard lock(state_->mutex);
        return state_->exchanges;
    }
    std::size_t Count() const { return Exchanges().size(); }
    Exchange At(std::size_t i) const {
        auto all = Exchanges();
        if (i >= all.size())
            throw std::out_of_range("no exchange " + std::to_string(i));
        return all[i];
    }
    // With no exchanges, Count() - 1 wraps to the largest std::size_t, so At throws
    // std::out_of_range instead of reading past the end.
    Exchange Last() const { return At(Count() - 1); }
    int Constructions() const {
        std::lock_guard lock(state_->mutex);
        return state_->constructions;
    }

    // Answers exchange i with an HTTP response.
    void Respond(std::size_t i, std::int64_t status, const std::string& body,
                 const std::string& headersText = "{}") const {
        // The headers travel as JSON text in a string, not as a nested object: Respond(0, 200,
        // "ok") delivers statusCode 200, headers "{}" and body "ok".
        const platform::OrderedJson response{
            {"statusCode", status}, {"headers", headersText}, {"body", body}};
        RespondRaw(i, response.dump());
    }
    void RespondRaw(std::size_t i, const std::string& text) const {
        // At returns a copy and has released the mutex by now, so a handler that sends a follow-up
        // request at once does not deadlock on the non-recursive lock in SendRequest.
        platform::android::InvokeChecked(*At(i).callback, "InvokeSuccessHandler",
                                         {platform::android::AndroidValue(text)});
    }
    // Answers exchange i with "no response".
    void FailExchange(std::size_t i, int code, const std::string& message) const {
        platform::android::InvokeChecked(
            *At(i).callback, "InvokeFailureHandler",
            {platform::android::AndroidValue(code), platform::android::AndroidValue(message)});
    }

private:
    struct State {
        mutable std::mutex mutex;  // SendRequest may come from any thread
        std::vector<Exchange> exchanges;
        int constructions = 0;
    };
    class Instance final : public platform::android::AndroidInstance {
    public:
        explicit Instance(std::shared_ptr<State> state)
            : AndroidInstance(Quorvel::Sdk::Core::kHttpManager4EngineClass),
              state_(std::move(state)) {
            On("SendRequest", [this](const std::string& envelope,
                                     std::shared_ptr<platform::android::AndroidProxy> callback) {
                std::lock_guard lock(state_->mutex);
                // The order of arrival under the lock sets the index: the first request is
                // exchange 0.
                state_->exchanges.push_back({envelope, std::move(callback)});
            });
        }

    private:
        std::shared_ptr<State> state_;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace testsupport
