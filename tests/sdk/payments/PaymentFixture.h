/*
 * Gives the payment tests their common ground: a log of observer steps, a sample order, and a
 * fixture that joins the payment module to the fake network. A test sets up the module, optionally
 * on its own bridge, signs in, executes an order and answers the recorded exchanges by index.
 * Results come back through the step log, the tagged log lines, the analytics file and the request
 * bodies. The log's callbacks point back into the log, so observers are removed before the fixture
 * goes away.
 */
#pragma once
// A Player with the network module on the fake HTTP service, a fake account
// service, and the payment module set up on a chosen bridge.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Crypto.h"
#include "platform/base/Json.h"
#include "sdk/payments/ZeltoIAP.h"
#include "tests/support/sdk/AnalyticsFile.h"
#include "tests/support/sdk/NetworkFixture.h"
#include "tests/support/sdk/RecordingPaymentBridge.h"

namespace paytest {

namespace Pay = Quorvel::Sdk::Payments;
namespace Core = Quorvel::Sdk::Core;

// One observer that records every step as "Create <id>", "Paying <id>",
// "Completed <id> <status>", "Failed <id> <code>", with the copies it got.
struct StepLog {
    std::vector<std::string> steps;
    // Grows with steps, one entry for each, so the same index fits both.
    std::vector<Pay::IAPOrderPtr> copies;
    // Filled by failures only, so its indexes do not follow those of steps.
    std::vector<Pay::ZeltoIAPErrorPtr> errors;

    // The callbacks capture this, so the log must stay at its address while the observer is
    // registered. An order without an id leaves two spaces in the text, as in "Failed  -2100".
    Pay::IAPObserverPtr Observer() {
        auto o = std::make_shared<Pay::IAPObserver>();
        o->OnPaymentCreatedOrderAction = [this](const Pay::IAPOrderPtr& order) {
            steps.push_back("Create " + order->ID());
            copies.push_back(order);
        };
        o->OnPaymentProcessingAction = [this](const Pay::IAPOrderPtr& order) {
            steps.push_back("Paying " + order->ID());
            copies.push_back(order);
        };
        o->OnPaymentCompletedAction = [this](const Pay::IAPOrderPtr& order) {
            steps.push_back("Completed " + order->ID() + " " + Pay::ToString(order->Status()));
            copies.push_back(order);
        };
        o->OnPaymentFailedAction = [this](const Pay::IAPOrderPtr& order,
                                          const Pay::ZeltoIAPErrorPtr& error) {
            steps.push_back("Failed " + order->ID() + " " + std::to_string(error->Code()));
            copies.push_back(order);
            errors.push_back(error);
        };
        return o;
    }
};

// The price of 600 is shown as 6.00 on the selection page. Each call gives a new order with an
// empty id.
inline Pay::IAPOrder GemOrder() {
    return Pay::IAPOrder(Pay::IAPProduct("gem_60", "60 宝石", 600),
                         Pay::IAPPayer("role-7", "Ann", "s1"));
}

class PaymentFixture : public testsupport::NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        Pay::ZeltoIAP::SetDebugLog(true);
    }
    void TearDown() override {
        // Observers are held statically, and their callbacks point into a log owned by the derived
        // fixture, so they are dropped while that log still exists.
        Pay::ZeltoIAP::RemoveAllPayObserver();
        NetworkFixture::TearDown();
    }
    // Sets the module up on `bridge` (null: the platform's bridge).
    void SetUpPayments(std::shared_ptr<Pay::IBridgeMethods> bridge = nullptr) {
        SetUpNetwork(true);
        Core::ModuleRegister::Service().Register(Core::NetworkService::Main());
        // The factory is in place before the modules are registered and the bridge is first asked
        // for, so the given object is the one used. The lambda shares ownership, and the test can
        // inspect the same instance through its own pointer.
        if (bridge)
            Pay::NativeBridgeService::SetBridgeFactory([bridge] { return bridge; });
        Pay::RegisterPaymentModules();
        Pay::ZeltoIAP::Bridge().Setup();
    }
    void SignIn(const std::string& userId) {
        // Changes the profile only. No login event is raised, so code waiting for a login is not
        // started by this.
        account_->profile = std::make_shared<testsupport::FakeProfile>(userId);
    }
    void SetInvitationGateway(const std::string& url) {
        auto addresses = Core::ServiceApiSettings::Get();
        // Both regions get the same address, so the result does not depend on the service target.
        addresses.MainlandInvitationServiceApiBaseURL = url;
        addresses.OverseasInvitationServiceApiBaseURL = url;
        Core::ServiceApiSettings::Set(addresses);
    }
    std::vector<std::string> PayLines() const { return TaggedLines("[ ZeltoIAP ]"); }
    bool HasPayLine(const std::string& line) const {
        for (const auto& l : PayLines())
            if (l == line)
                return true;
        return false;
    }
    std::vector<testsupport::AnalyticsEvent> Events(const std::string& name) const {
        return testsupport::AnalyticsEventsNamed(player_->DataFolder(), name);
    }
    // Answers exchange i with 200 and `body`, then lets the answer arrive.
    void Answer(std::size_t i, const std::string& body, std::int64_t status = 200) {
        http_->Respond(i, status, body);
        // The response is delivered while frames run, not inside Respond.
        P().RunFrames(2);
    }
    // The exchange's body; its "sign" checked against timestamp + nonce + body.
    platform::OrderedJson CheckedBody(std::size_t i) const {
        const auto envelope = http_->At(i).Json();
        const auto& headers = envelope.at("headers");
        // The signature covers the exact body text, so that text is hashed before parsing;
        // serializing the parsed value again could give different bytes. A mismatch is recorded as
        // a failure, and the body is still returned.
        const std::string body = envelope.at("body").get<std::string>();
        EXPECT_EQ(headers.at("sign").get<std::string>(),
                  platform::ToHex(platform::Sha256(headers.at("timestamp").get<std::string>() +
                                                   headers.at("nonce").get<std::string>() + body)));
        return platform::OrderedJson::parse(body);
    }
    std::string PathOf(std::size_t i) const {
        const std::string url = http_->At(i).Json().at("url").get<std::string>();
        // Adding 3 skips "/v1" and keeps the slash after it, so a URL ending in "/v1/pay/config"
        // gives "/pay/config".
        return url.substr(url.find("/v1/") + 3);
    }
};

}  // namespace paytest
