#pragma once
// The login window's fixture: the account UI's Player (manual clock,
// shipped resources, fixed font metrics, 1920x1080) with the SDK pieces the
// pages read: a settable configuration (target, server items, extra
// configurations) and the real localization with the account table loaded
// (language English) and a gmock handler behind a real LoginUI.
#include <gmock/gmock.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/InputField.h"
#include "platform/ui/UiDriver.h"
#include "sdk/account/Logger.h"
#include "sdk/account/ui/ILoginUIHandler.h"
#include "sdk/account/ui/LoginUI.h"
#include "sdk/account/ui/SDKUILoginController.h"
#include "sdk/account/ui/ToastProbe.h"
#include "sdk/core/InternalLocalization.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/Services.h"
#include "tests/sdk/account/ui/AccountUiFixture.h"
#include "tests/support/sdk/SdkFixture.h"

namespace accounttest {

class MockLoginHandler : public Quorvel::Sdk::Account::ILoginUIHandler {
public:
    using Page = Quorvel::Sdk::Account::LoginUIPage;
    MOCK_METHOD(void, PageChanged, (const Page&, const Page&), (override));
    MOCK_METHOD(void, LoginWithPassword, (const std::string&, const std::string&), (override));
    MOCK_METHOD(void, LoginWithCode, (const std::string&, const std::string&), (override));
    MOCK_METHOD(void, LoginWithProviderOptions, (Quorvel::Sdk::Account::LoginOptionsPtr, bool), (override));
    MOCK_METHOD(void, RegisterAndLogin, (const std::string&, const std::string&, const std::string&), (override));
    MOCK_METHOD(void, RetrievePassword,
                (const std::string&, const std::string&, const std::string&, Quorvel::Sdk::Account::CodeCategory),
                (override));
    MOCK_METHOD(void, SendVerificationCode,
                (const std::string&, Quorvel::Sdk::Account::CodeCategory, Quorvel::Sdk::Account::CodeAction,
                 std::function<void(Quorvel::Sdk::Account::SendCodeStatus)>),
                (override));
    MOCK_METHOD(void, RevokeDeleteAccount, (), (override));
    MOCK_METHOD(void, CloseUI, (), (override));
    MOCK_METHOD(void, SwitchOther, (), (override));
    MOCK_METHOD(void, OpenTermsOfUse, (), (override));
    MOCK_METHOD(void, OpenPrivacyPolicy, (), (override));
    MOCK_METHOD(void, OpenContactUs, (), (override));
    MOCK_METHOD(std::vector<std::string>, GetAccounts, (), (override));
    MOCK_METHOD(void, DeleteSelectedAccount, (const std::string&), (override));
    MOCK_METHOD(void, TryOpenMiniGame, (const Quorvel::Sdk::Account::IMiniGameConfig&), (override));
};

// The configuration module with every answer settable. Main thread.
class SettableConfiguration final : public Quorvel::Sdk::Core::IRegisterConfiguration {
public:
    std::string Identifier() const override { return Quorvel::Sdk::Core::ServiceIdentifier::Configuration; }
    int Level() const override { return Quorvel::Sdk::Core::ModuleLevel::Configuration; }
    void Setup() override {}
    std::string AppID() const override { return "app-42"; }
    std::string Channel() const override { return "official"; }
    Quorvel::Sdk::Core::ServiceTarget SdkServiceTarget() const override { return target; }
    Quorvel::Sdk::Core::ServiceEnvironment Environment() const override {
        return Quorvel::Sdk::Core::ServiceEnvironment::DevelopLocal;
    }
    std::string ServiceApiBaseURL() const override { return ""; }
    bool IsUpdated() const override { return serverConfig != nullptr; }
    Quorvel::Sdk::Core::AppServerConfigPtr ServerConfig() const override { return serverConfig; }
    std::vector<std::shared_ptr<Quorvel::Sdk::Core::IExtraConfig>> ExraConfigs() const override {
        return extraConfigs;
    }
    void FetchServerConfig(Quorvel::Sdk::Core::ResultCallable<Quorvel::Sdk::Core::AppServerConfigPtr>) override {}

    // Enabled items of these categories, then disabled ones.
    void SetItems(const std::vector<int>& enabled, const std::vector<int>& disabled = {}) {
        auto config = std::make_shared<Quorvel::Sdk::Core::AppServerConfig>();
        for (int c : enabled) config->AuthItems.push_back({c, true, false});
        for (int c : disabled) config->AuthItems.push_back({c, false, false});
        serverConfig = config;
    }

    Quorvel::Sdk::Core::ServiceTarget target = Quorvel::Sdk::Core::ServiceTarget::Overseas;
    Quorvel::Sdk::Core::AppServerConfigPtr serverConfig;
    std::vector<std::shared_ptr<Quorvel::Sdk::Core::IExtraConfig>> extraConfigs;
};

class LoginWindowFixture : public AccountUiFixture {
protected:
    // The shipped resources copied into the test's own assets folder, so a
    // test can add resources of its own.
    platform::PlayerOptions MakeOptions() override {
        auto options = AccountUiFixture::MakeOptions();
        const auto to = assetsDir_.Path() / "Resources";
        if (!std::filesystem::exists(to))
            std::filesystem::copy(std::filesystem::path(QUORVEL_ACCOUNT_UI_ASSETS) / "Resources", to,
                                  std::filesystem::copy_options::recursive);
        options.assetsFolder = assetsDir_.Path();
        return options;
    }
    void SetUp() override {
        AccountUiFixture::SetUp();
        host::android::RegisterCoreClasses();
        Quorvel::Sdk::Account::Logger::SetEnable(true);
        auto& registry = Quorvel::Sdk::Core::ModuleRegister::Service();
        registry.Register(configuration_);
        auto localization = Quorvel::Sdk::Core::InternalLocalization::Service();
        registry.Register(localization);
        localization->LoadStringsFromResources("account_ui_i18n");
        localization->SetLanguage(Quorvel::Sdk::Core::PlatformLanguage::English);
        configuration_->SetItems({6, 5});
        ON_CALL(handler_, GetAccounts()).WillByDefault(testing::Return(std::vector<std::string>{}));
        EXPECT_CALL(handler_, PageChanged).Times(testing::AnyNumber());
        EXPECT_CALL(handler_, GetAccounts).Times(testing::AnyNumber());
    }
    // The registry outlives the test: the next test in this process
    // registers its own configuration.
    void TearDown() override {
        Quorvel::Sdk::Core::ModuleRegister::Service().UnRegister(*configuration_);
        AccountUiFixture::TearDown();
    }

    // The English text of an account key.
    static std::string Text(const std::string& key) {
        return Quorvel::Sdk::Core::InternalLocalization::Service()->GetLocalizedString(key);
    }

    // Opens the window on `page` (the selection page by default) and runs a frame.
    void OpenOn(const Quorvel::Sdk::Account::LoginUIPage& page =
                    Quorvel::Sdk::Account::LoginUIPage::SelectPage()) {
        if (page.PageState == Quorvel::Sdk::Account::UILoginPageState::LoginSelectPage)
            ui_.Open();
        else
            ui_.JumpTo(page);
        Frames(1);
    }
    Quorvel::Sdk::Account::SDKUILoginController& Controller() { return *ui_.Controller(); }

    platform::GameObject* Object(const std::string& below) {
        return platform::ui::UiDriver::Find(windowRoot_ + "/" + below);
    }
    bool Visible(const std::string& below) {
        auto* o = Object(below);
        return o && platform::ui::UiDriver::IsVisible(*o);
    }
    // A click through the real input on the object's centre, then a frame.
    void Click(const std::string& below) {
        std::string error;
        ASSERT_TRUE(platform::ui::UiDriver::Click(windowRoot_ + "/" + below, &error)) << error;
        Frames(1);
    }
    platform::ui::InputField& Field(const std::string& below) {
        return *Object(below)->GetComponent<platform::ui::InputField>();
    }
    void Type(const std::string& below, const std::string& text) { Field(below).SetText(text); }
    // Texts of the live toasts of the account windows.
    static std::vector<std::string> FailToasts() {
        std::vector<std::string> out;
        for (const auto& t : Quorvel::Sdk::Account::LiveToasts())
            if (t.object == "ZSDKToast")
                out.push_back(t.icon + " " + t.text);
        return out;
    }

    // The root object the helpers' paths start from.
    std::string windowRoot_ = Quorvel::Sdk::Account::LoginUI::kObjectName;
    std::shared_ptr<SettableConfiguration> configuration_ = std::make_shared<SettableConfiguration>();
    testing::NiceMock<MockLoginHandler> handler_;
    Quorvel::Sdk::Account::LoginUI ui_{handler_};
};

}  // namespace accounttest
