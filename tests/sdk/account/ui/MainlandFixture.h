#pragma once
// The login window on the Mainland target: the window's fixture plus the
// real reporter (InnerAnalysis over the recording bridge), the account
// agreement manager on the SDK's storage (its children's page stored as a
// "javascript:" address, which is never opened) and a recording
// platform::OpenUrl.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/OpenUrl.h"
#include "sdk/account/AccountAgreementManager.h"
#include "sdk/account/InnerAnalysis.h"
#include "sdk/account/ui/SDKUINewLoginView.h"
#include "sdk/core/ZeltoDataStorage.h"
#include "tests/sdk/account/ui/LoginWindowFixture.h"
#include "tests/support/sdk/RecordingAccountBridge.h"

namespace accounttest {

// A network module that sends nothing (the agreement manager's fetch).
class SilentNetwork final : public Quorvel::Sdk::Core::IRegisterNetwork {
public:
    std::string Identifier() const override { return Quorvel::Sdk::Core::ServiceIdentifier::Network; }
    int Level() const override { return Quorvel::Sdk::Core::ModuleLevel::Network; }
    void Setup() override {}
    void SendErased(std::shared_ptr<Quorvel::Sdk::Core::ZeltoRequestBase>,
                    Quorvel::Sdk::Core::ErasedResultCallable) override {}
};

class MainlandFixture : public LoginWindowFixture {
protected:
    static constexpr const char* kRefusedChildPage = "javascript:alert(1)";

    void SetUp() override {
        LoginWindowFixture::SetUp();
        configuration_->target = Quorvel::Sdk::Core::ServiceTarget::Mainland;
        configuration_->SetItems({});
        auto& registry = Quorvel::Sdk::Core::ModuleRegister::Service();
        const auto storage = Quorvel::Sdk::Core::ZeltoDataStorage::Service();
        registry.Register(storage);
        registry.Register(std::make_shared<SilentNetwork>());
        storage->Set("zeltoaccountsdk.agreement.child.url-app-42", std::string(kRefusedChildPage));
        Quorvel::Sdk::Account::AccountAgreementManager::Instance().Initialize();
        Quorvel::Sdk::Account::InnerAnalysis::SetBridge(&bridge_);
        Quorvel::Sdk::Account::InnerAnalysis::TempParams() = platform::OrderedJson::object();
        platform::SetUrlOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        platform::SetUrlOpener({});
        Quorvel::Sdk::Account::InnerAnalysis::SetBridge(nullptr);
        LoginWindowFixture::TearDown();
    }

    static std::string PageUrl(Quorvel::Sdk::Account::AgreementPage page) {
        using Quorvel::Sdk::Account::AgreementPage;
        const auto& m = Quorvel::Sdk::Account::AccountAgreementManager::Instance();
        return page == AgreementPage::TermsOfUse        ? m.GetTermsOfUseURL()
               : page == AgreementPage::PrivacyProtocol ? m.GetPrivacyProtocolURL()
                                                        : m.GetChildProtocolURL();
    }

    // The reported events as "page_show <page>" and "button_click <page>/<button>".
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        const std::string prefix = "ReportAnalysisEvent(";
        for (const auto& c : bridge_.calls) {
            if (c.rfind(prefix, 0) != 0)
                continue;
            const auto comma = c.find(", ", prefix.size());
            const std::string name = c.substr(prefix.size(), comma - prefix.size());
            const auto json = platform::Json::parse(c.substr(comma + 2, c.size() - comma - 3));
            std::string line = name + " " + json.value("curr_page", "");
            if (json.contains("click_button"))
                line += "/" + json.value("click_button", "");
            out.push_back(line);
        }
        return out;
    }
    void ClearEvents() { bridge_.calls.clear(); }
    // The pending click record's post data ("" when none is kept).
    static std::string SavedPostData() {
        const auto& temp = Quorvel::Sdk::Account::InnerAnalysis::TempParams();
        return temp.contains("post_data") ? temp["post_data"].get<std::string>() : std::string();
    }
    static std::string SavedButton() {
        const auto& temp = Quorvel::Sdk::Account::InnerAnalysis::TempParams();
        return temp.contains("click_button") ? temp["click_button"].get<std::string>() : std::string();
    }
    Quorvel::Sdk::Account::SDKUINewLoginView& Page() { return *Controller().newLoginView.Get(); }
    // The live toasts of the account windows: "<look> <text>" (ShowWarning
    // is the second look).
    static std::vector<std::string> Toasts() {
        std::vector<std::string> out;
        for (const auto& t : Quorvel::Sdk::Account::LiveToasts())
            if (t.object == "ZSDKToast")
                out.push_back(t.look + " " + t.text);
        return out;
    }

    testsupport::RecordingBridge bridge_;
    std::vector<std::string> opened_;
};

}  // namespace accounttest
