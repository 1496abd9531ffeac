#pragma once
// A bridge that records the account module's calls to the phone as text
// ("Method(arg, ...)"), for the classes that take a bridge to report through.
// Main thread. Authorize and AccelerateLoginPage keep their callables
// for the test to answer.
#include <string>
#include <vector>

#include "sdk/account/NativeBridge.h"

namespace testsupport {

class RecordingBridge final : public Quorvel::Sdk::Account::INativeBridgeService {
public:
    using Callable = Quorvel::Sdk::Core::ResultCallable<Quorvel::Sdk::Account::ProviderAuthorizePtr>;

    void Initialize() override { calls.push_back("Initialize()"); }
    void Authorize(const Quorvel::Sdk::Account::ILoginOptions& options, Callable callable) override {
        calls.push_back("Authorize(" + options.ToString() + ")");
        held.push_back(std::move(callable));
    }
    void Authorize(Quorvel::Sdk::Account::AccountProviders provider, Callable callable) override {
        calls.push_back("Authorize(" + std::to_string(static_cast<int>(provider)) + ")");
        held.push_back(std::move(callable));
    }
    void RegenerateGuestId() override { calls.push_back("RegenerateGuestId()"); }
    void AccelerateLoginPage(
        Quorvel::Sdk::Core::ResultCallable<Quorvel::Sdk::Account::MoblieCarrierAuthResult> callable)
        override {
        calls.push_back("AccelerateLoginPage()");
        carrierHeld.push_back(std::move(callable));
    }
    void TryOpenMiniGame(const Quorvel::Sdk::Account::IMiniGameConfig& config) override {
        calls.push_back("TryOpenMiniGame(" + config.Name() + ")");
    }
    void OpenConsumerService(const std::string& url) override {
        calls.push_back("OpenConsumerService(" + url + ")");
    }
    void Toast(const std::string& message) override { calls.push_back("Toast(" + message + ")"); }
    void EnableAnalysis(const std::string& accessKeyId, const std::string& accessKeySecret,
                        const std::string& endPoint) override {
        calls.push_back("EnableAnalysis(" + accessKeyId + ", " + accessKeySecret + ", " + endPoint +
                        ")");
    }
    void ReportAnalysisEvent(const std::string& eventName, const std::string& jsonParams) override {
        calls.push_back("ReportAnalysisEvent(" + eventName + ", " + jsonParams + ")");
    }
    void ContinueAuthorizeProcess(const std::string& nativeData) override {
        calls.push_back("ContinueAuthorizeProcess(" + nativeData + ")");
        continued.push_back(nativeData);
    }

    std::vector<std::string> calls;
    std::vector<std::string> continued;  // the texts handed to ContinueAuthorizeProcess
    std::vector<Callable> held;          // the Authorize callables, not answered
    std::vector<Quorvel::Sdk::Core::ResultCallable<Quorvel::Sdk::Account::MoblieCarrierAuthResult>>
        carrierHeld;  // the AccelerateLoginPage callables, not answered
};

}  // namespace testsupport
