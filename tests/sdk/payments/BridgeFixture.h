#pragma once
// The payment module on the Android payment bridge, against the development
// backend on 127.0.0.1 through the real transport, with the recording fake
// of the payment SDK (tests/support/sdk/FakePaySdk.h), a signed-in fake
// account and, when asked, a recording compliance module.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "sdk/core/ZeltoSdk.h"
#include "sdk/payments/AndroidBridge.h"
#include "sdk/payments/AndroidBridgeV2.h"
#include "tests/sdk/payments/PaymentFixture.h"
#include "tests/support/sdk/FakePaySdk.h"

namespace paytest {

// An AppServerConfig whose "app_pay_item" lists these categories.
inline std::string PayItemsConfig(const std::vector<int>& categories) {
    platform::OrderedJson items = platform::OrderedJson::array();
    for (int c : categories) items.push_back({{"category", c}, {"enable", true}});
    return platform::OrderedJson{{"app_pay_item", items}}.dump();
}

// A success of the payment SDK with a receipt the Linux SDK would mint.
inline testsupport::FakePaySdk::Reply PaidReply(const std::string& productId = "gem_60") {
    return testsupport::FakePaySdk::Reply::Success(
        platform::OrderedJson{{"receipt", "rcpt-" + std::string(64, 'a')}, {"tx_id", "tx-1"}, {"product_id", productId}}
            .dump());
}

struct BridgeSetup {
    Core::ServiceTarget target = Core::ServiceTarget::Overseas;
    std::vector<int> payItems{2};
    bool compliance = false;
    bool firstGeneration = false;  // AndroidBridge instead of AndroidBridgeV2
    int initInfoFailures = 0;      // the SDK's own fetches at start fail
};

class BridgeFixture : public testsupport::SdkFixture {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto options = SdkFixture::MakeOptions();
        options.manualClock = false;  // answers come from the transport's threads
        return options;
    }
    void SetUp() override {
        SdkFixture::SetUp();
        sdk_ = std::make_unique<testsupport::FakePaySdk>();  // over the Linux class
    }
    void TearDown() override {
        Pay::ZeltoIAP::RemoveAllPayObserver();
        DestroyPlayer();
        server_.reset();
        SdkFixture::TearDown();
    }

    void Start(const BridgeSetup& setup) {
        devserver::DevServerOptions options;
        options.contentFolder = assetsDir_.Path();
        options.appServerConfig = PayItemsConfig(setup.payItems);
        options.out = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            printed_.push_back(line);
        };
        options.keepAliveSeconds = 1;
        if (setup.initInfoFailures > 0)
            options.failFirst[devserver::RequestKind::InitInfo] = setup.initInfoFailures;
        server_ = std::make_unique<devserver::DevServer>(options);
        server_->SetPaySimulate(false);
        server_->Start();
        Core::ServiceApiSettings::SetDevelopLocal(server_->BaseUrl(), server_->BaseUrl());
        auto config = std::make_shared<Core::ZeltoConfiguration>("app-42", setup.target);
        config->Environment = Core::ServiceEnvironment::DevelopLocal;
        Core::RegisterCoreModules();
        account_ = std::make_shared<testsupport::FakeAccountService>();
        account_->profile = std::make_shared<testsupport::FakeProfile>("u-1");
        Core::ModuleRegister::Service().Register(account_);
        if (setup.compliance) {
            compliance_ = std::make_shared<testsupport::RecordingCompliance>();
            Core::ModuleRegister::Service().Register(compliance_);
        }
        if (setup.firstGeneration)
            Pay::NativeBridgeService::SetBridgeFactory([] { return std::make_shared<Pay::AndroidBridge>(); });
        Pay::RegisterPaymentModules();
        Pay::ZeltoIAP::SetDebugLog(true);
        Core::ZeltoInitializer::Start(config);
        Pay::ZeltoIAP::AddPayObserver(log_.Observer());
        if (setup.initInfoFailures == 0) {
            EXPECT_TRUE(P().RunUntil([&] { return configuration()->IsUpdated(); }, 10000, 2));
        }
    }
    std::shared_ptr<Core::IRegisterConfiguration> configuration() const {
        return Core::ModuleRegister::Service().Get<Core::IRegisterConfiguration>(
            Core::ServiceIdentifier::Configuration);
    }
    Pay::AndroidBridgeCore& Bridge() {
        return dynamic_cast<Pay::AndroidBridgeCore&>(Pay::ZeltoIAP::Bridge().BridgeMethods());
    }
    // Frames until an observer heard one more end than `ends` (10 s at most).
    bool WaitForEnd(std::size_t ends = 0) {
        return P().RunUntil([&] { return Ends() > ends; }, 10000, 2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) P().RunFrame(16);
    }
    // Frames until the predicate holds (10 s at most).
    bool WaitFor(const std::function<bool()>& pred) { return P().RunUntil(pred, 10000, 2); }
    std::size_t Ends() const {
        std::size_t n = 0;
        for (const auto& s : log_.steps)
            n += s.rfind("Completed", 0) == 0 || s.rfind("Failed", 0) == 0 ? 1 : 0;
        return n;
    }
    // The payment routes asked, in order.
    std::vector<std::string> PayRoutes() const {
        std::vector<std::string> out;
        for (const auto& r : server_->ApiRequests())
            if (r.path.rfind("/v1/pay/", 0) == 0)
                out.push_back(r.path);
        return out;
    }
    std::vector<devserver::ReceivedApiRequest> Requests(const std::string& path) const {
        std::vector<devserver::ReceivedApiRequest> out;
        for (const auto& r : server_->ApiRequests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }
    std::vector<std::string> Printed() const {
        std::lock_guard lock(mutex_);
        return printed_;
    }
    std::vector<std::string> PayLines() const { return TaggedLines("[ ZeltoIAP ]"); }
    bool HasPayLine(const std::string& line) const {
        for (const auto& l : PayLines())
            if (l == line)
                return true;
        return false;
    }
    // The index of the first pay line that starts with `prefix` (npos when none).
    std::size_t PayLineAt(const std::string& prefix) const {
        const auto lines = PayLines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0)
                return i;
        return std::string::npos;
    }
    std::vector<testsupport::AnalyticsEvent> Events(const std::string& name) const {
        return testsupport::AnalyticsEventsNamed(player_->DataFolder(), name);
    }
    static testsupport::FakePaySdk::Reply Paid(const std::string& productId = "gem_60") {
        return PaidReply(productId);
    }

    std::unique_ptr<testsupport::FakePaySdk> sdk_;
    std::unique_ptr<devserver::DevServer> server_;
    std::shared_ptr<testsupport::FakeAccountService> account_;
    std::shared_ptr<testsupport::RecordingCompliance> compliance_;
    StepLog log_;
    mutable std::mutex mutex_;  // printed_: the backend's threads and the test
    std::vector<std::string> printed_;
};

}  // namespace paytest
