/*
 * Test code reaches the network module from both ends: it registers a class definition that the
 * SDK instantiates by name, and it registers fake modules before network setup runs. Each
 * SendRequest lands in a state block shared by the fake and its instances, and stays there until
 * the test picks it by index and invokes its callback. Nothing is answered on its own, so a
 * request stays pending until Respond, RespondRaw or FailExchange is called. NetworkFixture::SetUp
 * must run before SetUpNetwork, which builds on the configuration made there.
 */
#pragma once
// Fakes and a fixture for the request and network tests: a recording
// HttpManager4Engine whose exchanges the test answers, fixed device facts,
// and an account service with a scripted token refresh.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/android/AndroidBridge.h"
#include "platform/base/Json.h"
#include "sdk/core/AndroidPlatformNetwork.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace testsupport {

// com.quorvel.sdk.bridge.base.engine.HttpManager4Engine: records every
// SendRequest(envelope, callback) and answers only when the test says so.
class FakeHttpService {
public:
    // One SendRequest call. Copies share the callback, and nothing marks an exchange as answered,
    // so the same index can be answered twice when a test wants to see how a repeated answer is
    // handled.
    struct Exchange {
        std::string envelope;
        std::shared_ptr<platform::android::AndroidProxy> callback;
        platform::OrderedJson Json() const { return platform::OrderedJson::parse(envelope); }
    };

    FakeHttpService() {
        // The factory captures this copy of the shared pointer and not `this`. The registry keeps
        // the definition and nothing here takes it out again, so the state has to live as long as
        // whichever holder goes last.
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

    // Returns a copy taken under the lock, so a test can walk the list while another thread is
    // still sending.
    std::vector<Exchange> Exchanges() const {
        std::lock_guard lock(state_->mutex);
        return state_->exchanges;
    }
    std::size_t Count() const { return Exchanges().size(); }
    Exchange At(std::size_t i) const {
        // The range check and the element use the same snapshot. Calling Exchanges() twice would
        // cost a second copy and compare against a different list.
        auto all = Exchanges();
        if (i >= all.size())
            throw std::out_of_range("no exchange " + std::to_string(i));
        return all[i];
    }
    // With nothing recorded, Count() - 1 wraps round to the largest size_t and At throws
    // out_of_range. Count and At take separate snapshots, which is harmless because the list only
    // grows.
    Exchange Last() const { return At(Count() - 1); }
    int Constructions() const {
        std::lock_guard lock(state_->mutex);
        return state_->constructions;
    }

    // Answers exchange i with an HTTP response.
    void Respond(std::size_t i, std::int64_t status, const std::string& body,
                 const std::string& headersText = "{}") const {
        // The headers travel as a text inside the JSON, not as a nested object. Respond(0, 200,
        // "ok") yields the members statusCode 200, headers "{}" and body "ok", where "{}" is a
        // string of two characters.
        const platform::OrderedJson response{
            {"statusCode", status}, {"headers", headersText}, {"body", body}};
        RespondRaw(i, response.dump());
    }
    void RespondRaw(std::size_t i, const std::string& text) const {
        // At returns a copy and has released the mutex by the time the callback runs. A success
        // handler that sends the next request can therefore lock the state again; holding the lock
        // across this call would deadlock.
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
    // Shared by the fake, the registered factory and every Instance, so requests from several
    // engine instances end up in one list in the order they took the lock.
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
            // The handler holds a raw `this`, so it must not outlive the instance whose state it
            // writes.
            On("SendRequest", [this](const std::string& envelope,
                                     std::shared_ptr<platform::android::AndroidProxy> callback) {
                std::lock_guard lock(state_->mutex);
                state_->exchanges.push_back({envelope, std::move(callback)});
            });
        }

    private:
        std::shared_ptr<State> state_;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Fixed device facts.
class FakePlatformInfo final : public Quorvel::Sdk::Core::IRegisterNativePlatformInfo {
public:
    std::string Identifier() const override {
        return Quorvel::Sdk::Core::ServiceIdentifier::NativePlatformInfo;
    }
    int Level() const override { return Quorvel::Sdk::Core::ModuleLevel::NativePlatformInfo; }
    void Setup() override {}
    std::string PackageName() override { return "com.quorvel.sample"; }
    std::string DeivceUniqueIdentifier() override { return "dev-1234"; }
    std::string DeviceModel() override { return "Pixel 8 Pro"; }
};

class FakeInnerToken final : public Quorvel::Sdk::Core::IModelInnerToken {
public:
    explicit FakeInnerToken(std::string value) : value_(std::move(value)) {}
    std::string Value() const override { return value_; }
    // Derived from the value, so a test can tell which token a refresh used: "fresh-token" gives
    // "refresh-fresh-token".
    std::string RefreshValue() const override { return "refresh-" + value_; }

private:
    std::string value_;
};

// An account service whose refresh the test scripts: by default it stores
// `nextToken` and answers success at once.
class FakeAccountService final : public Quorvel::Sdk::Core::IRegisterAccountService {
public:
    std::string Identifier() const override {
        return Quorvel::Sdk::Core::ServiceIdentifier::AccountService;
    }
    int Level() const override { return Quorvel::Sdk::Core::ModuleLevel::AccountService; }
    void Setup() override {}
    Quorvel::Sdk::Core::Event<>& OnLoginEvent() override { return login_; }
    Quorvel::Sdk::Core::Event<>& OnLogoutEvent() override { return logout_; }
    // Hands out the current token object. A refresh replaces the pointer and does not change the
    // old token, so a caller that kept the earlier one still reads the earlier value.
    std::shared_ptr<const Quorvel::Sdk::Core::IModelInnerToken> InnerToken() const override {
        return token;
    }
    std::shared_ptr<const Quorvel::Sdk::Core::IModelProfile> Profile() const override {
        return nullptr;
    }
    // Runs the callable before returning. The attempt is counted first, so failed refreshes count
    // too, and a failure leaves the token as it was. On success the new token is stored before
    // InvokeSuccess, because a success handler that reads InnerToken() must find the fresh value.
    void RefreshInnerToken(Quorvel::Sdk::Core::ResultCallable<> callable) override {
        ++refreshes;
        if (refreshError) {
            callable.InvokeFailure(*refreshError);
            return;
        }
        token = std::make_shared<FakeInnerToken>(nextToken);
        callable.InvokeSuccess();
    }
    platform::Json ExtraData() const override { return platform::Json::object(); }

    std::shared_ptr<const Quorvel::Sdk::Core::IModelInnerToken> token;  // null: signed out
    std::string nextToken = "fresh-token";
    // While this holds a value every refresh fails with it; reset it to let the next refresh
    // succeed.
    std::optional<Quorvel::Sdk::Core::ServiceError> refreshError;
    int refreshes = 0;

private:
    Quorvel::Sdk::Core::Event<> login_;
    Quorvel::Sdk::Core::Event<> logout_;
};

// What a callable received.
template <class T>
struct Outcome {
    int successes = 0;
    int failures = 0;
    int finallies = 0;
    T result{};
    Quorvel::Sdk::Core::ServiceError error;

    Quorvel::Sdk::Core::ResultCallable<T> Callable() {
        return Quorvel::Sdk::Core::ResultCallable<T>(
            [this](const T& r) {
                ++successes;
                result = r;
            },
            [this](const Quorvel::Sdk::Core::ServiceError& e) {
                ++failures;
                error = e;
            },
            [this] { ++finallies; });
    }
    // Leaves `finallies` out so the two can be compared: one completed call gives 1, a call still
    // pending gives 0, and 2 means the callable was answered twice.
    int Answers() const { return successes + failures; }
};

// A Player with the Linux core classes, the fake HTTP service, fixed device
// facts and a configuration (not set up) registered; SetUpNetwork() then
// sets up the network module alone.
class NetworkFixture : public SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        http_ = std::make_unique<FakeHttpService>();
        config_ = std::make_shared<Quorvel::Sdk::Core::ZeltoConfiguration>(
            "app-42", Quorvel::Sdk::Core::ServiceTarget::Mainland);
        config_->Environment = Quorvel::Sdk::Core::ServiceEnvironment::DevelopLocal;
        config_->Channel = "official";
        // Loopback addresses keep any request that is not caught by the fake on this machine.
        Quorvel::Sdk::Core::ServiceApiSettings::SetDevelopLocal("http://127.0.0.1:9",
                                                                "http://127.0.0.1:10");
    }

    // Needs the config_ made in SetUp. The modules go into the registry before Setup() is called
    // on the network service, so they are in place when it starts. account_ stays null unless
    // withAccount is true, so tests without an account must not dereference it.
    void SetUpNetwork(bool withAccount = false) {
        auto& registry = Quorvel::Sdk::Core::ModuleRegister::Service();
        configuration_ = std::make_shared<Quorvel::Sdk::Core::InternalConfiguration>(config_);
        registry.Register(configuration_);
        registry.Register(std::make_shared<FakePlatformInfo>());
        if (withAccount) {
            account_ = std::make_shared<FakeAccountService>();
            registry.Register(account_);
        }
        Quorvel::Sdk::Core::NetworkService::Main()->Setup();
    }

    Quorvel::Sdk::Core::NetworkService& Network() {
        return *Quorvel::Sdk::Core::NetworkService::Main();
    }

    std::unique_ptr<FakeHttpService> http_;
    std::shared_ptr<Quorvel::Sdk::Core::ZeltoConfiguration> config_;
    std::shared_ptr<Quorvel::Sdk::Core::InternalConfiguration> configuration_;
    std::shared_ptr<FakeAccountService> account_;
};

}  // namespace testsupport
