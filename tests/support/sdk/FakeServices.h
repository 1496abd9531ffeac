#pragma once
// Fakes of SDK services for module tests: fixed device facts, an inner token
// and an account service whose token refresh the test scripts, a recording
// compliance module. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/core/ZeltoSdk.h"

namespace testsupport {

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
    std::string RefreshValue() const override { return "refresh-" + value_; }

private:
    std::string value_;
};

// A signed-in user's profile.
class FakeProfile final : public Quorvel::Sdk::Core::IModelProfile {
public:
    explicit FakeProfile(std::string userId) : userId_(std::move(userId)) {}
    std::string UserID() const override { return userId_; }
    std::string UserName() const override { return "Guest " + userId_; }
    bool IsGuest() const override { return true; }
    std::string LoginOptionName() const override { return "Guest"; }

private:
    std::string userId_;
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
    std::shared_ptr<const Quorvel::Sdk::Core::IModelInnerToken> InnerToken() const override {
        return token;
    }
    std::shared_ptr<const Quorvel::Sdk::Core::IModelProfile> Profile() const override {
        return profile;
    }
    void RefreshInnerToken(Quorvel::Sdk::Core::ResultCallable<> callable) override {
        ++refreshes;
        if (refreshError) {
            callable.InvokeFailure(*refreshError);
            return;
        }
        token = std::make_shared<FakeInnerToken>(nextToken);
        callable.InvokeSuccess();
    }
    std::shared_ptr<platform::Json> ExtraData() const override { return extraData; }

    std::shared_ptr<const Quorvel::Sdk::Core::IModelInnerToken> token;  // null: signed out
    std::shared_ptr<const Quorvel::Sdk::Core::IModelProfile> profile;   // null: nobody signed in
    std::string nextToken = "fresh-token";
    std::optional<Quorvel::Sdk::Core::ServiceError> refreshError;
    int refreshes = 0;
    std::shared_ptr<platform::Json> extraData = std::make_shared<platform::Json>(platform::Json::object());

private:
    Quorvel::Sdk::Core::Event<> login_;
    Quorvel::Sdk::Core::Event<> logout_;
};

// A compliance module that records the alerts it is asked to open and
// presses their button when the test says so. Main thread.
class RecordingCompliance final : public Quorvel::Sdk::Core::IRegisterCompliance {
public:
    struct Alert {
        std::string title;
        std::string content;
        std::string buttonText;
        std::function<void()> onClick;
    };
    std::string Identifier() const override {
        return Quorvel::Sdk::Core::ServiceIdentifier::ComplianceService;
    }
    int Level() const override { return Quorvel::Sdk::Core::ModuleLevel::ComplianceService; }
    void Setup() override {}
    bool IsAdults() override { return true; }
    void OpenAlert(const std::string& title, const std::string& content, const std::string& buttonText,
                   std::function<void()> onClick) override {
        alerts.push_back({title, content, buttonText, std::move(onClick)});
    }
    // Presses the button of the last alert (a copy of its action runs).
    void Press() {
        const auto action = alerts.back().onClick;
        if (action)
            action();
    }

    std::vector<Alert> alerts;
};

}  // namespace testsupport
