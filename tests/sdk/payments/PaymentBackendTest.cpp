// The sandbox and simulated paths against the development backend on
// 127.0.0.1, through the real transport.
#include <gtest/gtest.h>

#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "sdk/core/ZeltoSdk.h"
#include "sdk/payments/PaymentOptions.h"
#include "tests/sdk/payments/PaymentFixture.h"

namespace {

using namespace paytest;
using namespace Quorvel::Sdk::Payments;

// Builds on SdkFixture and not on PaymentFixture, since requests here travel through the real
// transport to a local DevServer. Start wires the backend, the SDK and the payment modules
// together; tests then execute an order, pump frames until it ends, and compare the steps with the
// routes the backend saw.
class PaymentBackendTest : public testsupport::SdkFixture {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto options = SdkFixture::MakeOptions();
        options.manualClock = false;  // answers come from the transport's threads
        return options;
    }
    void Start(Core::ServiceEnvironment environment) {
        devserver::DevServerOptions options;
        options.contentFolder = assetsDir_.Path();
        // Runs on the backend's threads and captures this, hence the lock and the explicit server
        // shutdown in TearDown.
        options.out = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            printed_.push_back(line);
        };
        options.keepAliveSeconds = 1;
        server_ = std::make_unique<devserver::DevServer>(options);
        // The server is running before its base URL is handed to the service settings below.
        server_->Start();
        Core::ServiceApiSettings::SetDevelopLocal(server_->BaseUrl(), server_->BaseUrl());
        // Read, changed and written back, so the addresses just set for local development are
        // kept. The invitation addresses serve the sandbox test, which runs in the Invitation
        // environment.
        auto addresses = Core::ServiceApiSettings::Get();
        addresses.MainlandInvitationServiceApiBaseURL = server_->BaseUrl();
        addresses.OverseasInvitationServiceApiBaseURL = server_->BaseUrl();
        Core::ServiceApiSettings::Set(addresses);
        auto config =
            std::make_shared<Core::ZeltoConfiguration>("app-42", Core::ServiceTarget::Mainland);
        // Picks the path under test: Invitation leads to the sandbox routes, while the simulated
        // payments run under DevelopLocal.
        config->Environment = environment;
        // The core modules, the account service and the payment modules are registered before the
        // initializer starts, so that it finds them in place.
        Core::RegisterCoreModules();
        account_ = std::make_shared<testsupport::FakeAccountService>();
        Core::ModuleRegister::Service().Register(account_);
        RegisterPaymentModules();
        ZeltoIAP::SetDebugLog(true);
        Core::ZeltoInitializer::Start(config);
        ZeltoIAP::AddPayObserver(log_.Observer());
    }
    void TearDown() override {
        ZeltoIAP::RemoveAllPayObserver();
        DestroyPlayer();
        // The player goes first, so nothing is still calling the backend. The server has to go
        // here and not in the destructor: it is declared before mutex_ and printed_, so it would
        // be destroyed after them while its output callback still uses both.
        server_.reset();
        SdkFixture::TearDown();
    }
    // True once the newest step is Completed or Failed, false when the limit runs out first. It
    // looks at the log as it stands, so a finished payment left in the log would end the wait at
    // once.
    bool WaitForEnd() {
        return P().RunUntil(
            [&] {
                return !log_.steps.empty() && (log_.steps.back().rfind("Completed", 0) == 0 ||
                                               log_.steps.back().rfind("Failed", 0) == 0);
            },
            10000, 2);
    }
    // Keeps only the payment routes, so other calls made by the SDK's start do not disturb the
    // comparison.
    std::vector<std::string> PayRoutes() const {
        std::vector<std::string> out;
        for (const auto& r : server_->ApiRequests())
            if (r.path.rfind("/v1/pay/", 0) == 0)
                out.push_back(r.path);
        return out;
    }
    std::vector<std::string> Printed() const {
        // Returns a copy made under the lock, so the caller can walk it while the backend goes on
        // printing.
        std::lock_guard lock(mutex_);
        return printed_;
    }

    std::unique_ptr<devserver::DevServer> server_;
    std::shared_ptr<testsupport::FakeAccountService> account_;
    StepLog log_;
    mutable std::mutex mutex_;  // printed_: the backend's threads and the test
    std::vector<std::string> printed_;
};

TEST_F(PaymentBackendTest, SandboxPaymentAtTheBackend) {
    Start(Core::ServiceEnvironment::Invitation);
    account_->profile = std::make_shared<testsupport::FakeProfile>("u-1");
    ZeltoIAP::Service().Execute(GemOrder());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(log_.steps,
              (std::vector<std::string>{"Create sb-1", "Paying sb-1", "Completed sb-1 Success"}));
    EXPECT_EQ(PayRoutes(), (std::vector<std::string>{"/v1/pay/create_order_sandbox",
                                                     "/v1/pay/verify_order_sandbox"}));
    // Adds one for each printed line that has both a payment route and an accepted signature: one
    // for create and one for verify.
    std::size_t valid = 0;
    for (const auto& line : Printed())
        valid += line.find("/v1/pay/") != std::string::npos &&
                 line.find("-> 200 (signature valid)") != std::string::npos;
    EXPECT_EQ(valid, 2u);
}

TEST_F(PaymentBackendTest, SimulatedPaymentByTheBackendsSwitches) {
    struct Case {
        bool simulate;
        int payStatus;
        std::vector<std::string> steps;
    };
    // The backend numbers its orders across the cases, hence sim-1 to sim-3. Pay status 5 ends as
    // Failure and 2 as Success. With simulation off for the user, the payment fails with -1 before
    // any Create step.
    const std::vector<Case> cases = {
        {true, 5, {"Create sim-1", "Paying sim-1", "Completed sim-1 Failure"}},
        {true, 2, {"Create sim-2", "Paying sim-2", "Completed sim-2 Success"}},
        {false, 2, {"Failed sim-3 -1"}},
    };
    Start(Core::ServiceEnvironment::DevelopLocal);
    account_->profile = std::make_shared<testsupport::FakeProfile>("u-2");
    for (const auto& c : cases) {
        // Without this, WaitForEnd would see the previous case's last step and return before the
        // new payment had run.
        log_.steps.clear();
        server_->SetPaySimulateFor("u-2", c.simulate);
        server_->SetPayStatus(c.payStatus);
        // Set on each pass; after the refused last case the flag is found off again.
        IAPConfigSettings::SetEnableSimulate(true);
        ZeltoIAP::Service().Execute(GemOrder());
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(log_.steps, c.steps) << c.payStatus;
    }
    EXPECT_FALSE(IAPConfigSettings::EnableSimulate());
}

TEST_F(PaymentBackendTest, TheBackendRefusesABadSignatureAndInjectsFailures) {
    Start(Core::ServiceEnvironment::DevelopLocal);
    // A plain HTTP client bypasses the SDK's signing, so a wrong "sign" can be sent.
    httplib::Client client("127.0.0.1", server_->Port());
    const std::string body = R"({"user_id":"u"})";
    httplib::Headers headers = {{"timestamp", "1"}, {"nonce", "n"}, {"sign", "00"}};
    auto res = client.Post("/v1/pay/config", headers, body, "application/json");
    // An empty result means the transport failed, and the checks below would dereference it.
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(res->body, R"({"code":400,"message":"invalid signature"})");

    // The next order request alone is made to fail. No order id was handed out, so the step shows
    // an empty id and code 500.
    server_->SetFailFirst(devserver::RequestKind::PayOrder, 1);
    IAPConfigSettings::SetEnableSimulate(true);
    ZeltoIAP::Service().Execute(GemOrder());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(log_.steps, (std::vector<std::string>{"Failed  500"}));
}

}  // namespace
