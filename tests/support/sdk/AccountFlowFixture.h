#pragma once
// A fixture for the login flows: the SDK started for real (core modules,
// the account module, ZeltoInitializer::Start) on the manual clock, with
// the fake HTTP service (the test answers each exchange by its path), the
// recording bridge of the account module (login and binding), and the
// recording login and binding windows, toasts and indicators sharing one
// journal. The account string table is copied
// into the assets. Main thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Crypto.h"
#include "platform/base/Json.h"
#include "sdk/account/AccountService.h"
#include "sdk/account/InnerAnalysis.h"
#include "sdk/account/Logger.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/NetworkFixture.h"
#include "tests/support/sdk/RecordingAccountBridge.h"
#include "tests/support/sdk/RecordingLoginUi.h"

namespace testsupport {

class AccountFlowFixture : public NetworkFixture {
public:
    // A server configuration with the guest and phone login items.
    static constexpr const char* kGuestAndPhoneConfig =
        R"({"app_auth_item":[{"category":5,"enable":true},{"category":9,"enable":true}],"app_pay_item":[]})";

protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        Quorvel::Sdk::Account::Logger::SetEnable(true);
#ifdef QUORVEL_ACCOUNT_UI_ASSETS
        const std::filesystem::path rel = "Resources/ZSDK/Localization/account_ui_i18n.csv";
        std::filesystem::create_directories((assetsDir_.Path() / rel).parent_path());
        std::filesystem::copy_file(std::filesystem::path(QUORVEL_ACCOUNT_UI_ASSETS) / rel,
                                   assetsDir_.Path() / rel);
#endif
    }
    void TearDown() override {
        Quorvel::Sdk::Account::InnerAnalysis::SetBridge(nullptr);
        NetworkFixture::TearDown();
    }

    // The game's configuration of the target; the account module made and
    // registered with the recording seam and bridge; the SDK started. The
    // server configuration is answered with `serverConfig` unless empty
    // (then the fetch stays pending).
    void StartSdk(Quorvel::Sdk::Core::ServiceTarget target, const std::string& serverConfig) {
        namespace Core = Quorvel::Sdk::Core;
        config_ = std::make_shared<Core::ZeltoConfiguration>("app-42", target);
        config_->Environment = Core::ServiceEnvironment::DevelopLocal;
        config_->Channel = "official";
        Core::RegisterCoreModules();
        service_ = std::make_shared<Quorvel::Sdk::Account::AccountService>();
        Core::ModuleRegister::Service().Register(service_);
        auto& engine = Engine();
        engine.ReplaceUi(std::make_shared<RecordingLoginUI>(engine, journal_),
                         std::make_shared<RecordingToastUI>(journal_),
                         std::make_shared<RecordingLoader>(journal_));
        engine.SetBridge(&bridge_);
        auto& binding = service_->Manager.bindService;
        binding.ReplaceUi(std::make_shared<RecordingBindViewUI>(binding, journal_),
                          std::make_shared<RecordingToastUI>(journal_),
                          std::make_shared<RecordingLoader>(journal_));
        binding.SetBridge(&bridge_);
        Quorvel::Sdk::Account::InnerAnalysis::SetBridge(&bridge_);
        Core::ZeltoInitializer::Start(config_);
        if (!serverConfig.empty())
            Answer("/app/init_info", 200, serverConfig);
    }

    Quorvel::Sdk::Account::LoginService& Engine() { return service_->Manager.loginService; }
    Quorvel::Sdk::Account::AccountManager& Manager() { return service_->Manager; }

    // Index of the first unanswered exchange whose URL holds `path`; -1 when none.
    int Pending(const std::string& path) const {
        const auto all = http_->Exchanges();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (answered_.count(i) == 0 &&
                all[i].Json()["url"].get<std::string>().find(path) != std::string::npos)
                return static_cast<int>(i);
        }
        return -1;
    }
    // The body of that exchange (parsed), null when none.
    platform::Json PendingBody(const std::string& path) const {
        const int i = Pending(path);
        if (i < 0)
            return nullptr;
        const auto envelope = http_->At(i).Json();
        return envelope.contains("body")
                   ? platform::Json::parse(envelope["body"].get<std::string>())
                   : platform::Json();
    }
    // Answers the first unanswered exchange of `path` (headers: a JSON
    // object's text); false when none.
    bool Answer(const std::string& path, int status, const std::string& body,
                const std::string& headersText = "{}") {
        const int i = Pending(path);
        if (i < 0) {
            ADD_FAILURE() << "no pending request to " << path;
            return false;
        }
        answered_.insert(static_cast<std::size_t>(i));
        http_->Respond(i, status, body, headersText);
        return true;
    }
    // How many exchanges went to `path` so far.
    int Sent(const std::string& path) const {
        int n = 0;
        for (const auto& e : http_->Exchanges())
            n += e.Json()["url"].get<std::string>().find(path) != std::string::npos;
        return n;
    }

    // A login answer with a JWT for the user and category.
    static std::string LoginAnswer(const std::string& jwt, bool bind = false) {
        return platform::OrderedJson{{"access_token", jwt},
                                     {"refresh_token", "r-" + jwt.substr(jwt.size() - 6)},
                                     {"expires_in", 7200},
                                     {"is_register", false},
                                     {"bind_account", bind}}
            .dump();
    }
    // A limit status of the user with that ret_code.
    static platform::OrderedJson LimitStatus(int retCode, const std::string& userId = "u-1") {
        return platform::OrderedJson{{"ret_code", retCode}, {"ret_message", ""},
                                     {"oauth_access_token", "game-token"}, {"expires_in", 7200},
                                     {"user_id", userId}, {"display_name", "Ann"},
                                     {"picture_url", ""}, {"status_message", ""},
                                     {"guest", false}, {"delete_flag", false},
                                     {"deadline", 0}, {"unblocked_at", 0},
                                     {"account", "ann@example.com"}, {"correlated_name", ""},
                                     {"mainland", false}, {"nppa_status", 2},
                                     {"adult", true}, {"remain_time", 300}};
    }

    // An API password login of `uid` answered to the end (token of
    // `category`, limit status 1, a guest profile when `guest`); true when
    // the callable heard success.
    bool SignIn(const std::string& uid, int category, bool guest = false) {
        namespace Account = Quorvel::Sdk::Account;
        auto api = std::make_shared<Account::ApiLoginWithPassword>();
        api->Account = "13800000000";
        api->Password = "pass-word-1";
        auto ok = std::make_shared<bool>(false);
        service_->Login(api, Account::LoginApiCallable(
                                 [ok](Account::AccessTokenPtr, Account::UserProfileView) {
                                     *ok = true;
                                 },
                                 nullptr));
        const std::string payload = R"({"sub":")" + uid + R"(","login_category":)" +
                                    std::to_string(category) + R"(,"exp":4102444800})";
        const std::string jwt = "eyJhbGciOiJIUzI1NiJ9." + Base64UrlText(payload) + ".c2ln";
        if (!Answer("/account/login_by_password", 200, LoginAnswer(jwt)))
            return false;
        auto status = LimitStatus(1, uid);
        status["guest"] = guest;
        return Answer("/native/verify_limits", 200, status.dump()) && *ok;
    }
    static std::string Base64UrlText(const std::string& bytes) {
        std::string text = platform::Base64Encode(bytes);
        for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
        text.erase(std::find(text.begin(), text.end(), '='), text.end());
        return text;
    }

    std::vector<std::string> AccountLines() const { return TaggedLines("[ ZeltoAccount ]"); }
    int CountAccountLines(const std::string& part) const {
        int n = 0;
        for (const auto& line : AccountLines()) n += line.find(part) != std::string::npos;
        return n;
    }
    // Journal entries starting with `prefix`.
    std::vector<std::string> JournalWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& entry : *journal_)
            if (entry.rfind(prefix, 0) == 0)
                out.push_back(entry);
        return out;
    }
    // Posts the WeChat module's ticket request as the Android side does.
    static void PostTicketRequest(const platform::Json& data) {
        Quorvel::Sdk::Core::NotificationCenter::Default().Post(
            Quorvel::Sdk::Account::LoginService::NotificationRequestTicketKey, data);
    }

    UiJournal journal_ = std::make_shared<std::vector<std::string>>();
    RecordingBridge bridge_;
    std::shared_ptr<Quorvel::Sdk::Account::AccountService> service_;
    std::set<std::size_t> answered_;
};

}  // namespace testsupport
