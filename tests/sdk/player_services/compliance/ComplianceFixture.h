#pragma once
// The compliance service against the fake HTTP service and the recording
// compliance wrapper, with a signed-in user of the fake account service,
// the shipped view resource and a journal of the observer's calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TypeRegistry.h"
#include "sdk/account/ui/AccountUi.h"
#include "sdk/player_services/compliance/AntiAddictionService.h"
#include "sdk/player_services/compliance/ComplianceLogger.h"
#include "sdk/player_services/compliance/SDKUIComplianceView.h"
#include "tests/support/sdk/NetworkFixture.h"
#include "tests/support/sdk/RecordingComplianceSide.h"

namespace compliancetest {

using namespace Quorvel::Sdk::Compliance;
namespace Core = Quorvel::Sdk::Core;

inline constexpr const char* kQuery = "/native/query_identity_auth";
inline constexpr const char* kFill = "/native/fill_identity_auth";
inline constexpr const char* kNoPlayContent =
    "尊敬的用户，根据国家最新发布的游戏防沉迷规定，不满 18 岁的未成年人仅能在周五、周六、周日和法定节假日 20 时至 21  "
    "时登录游戏。为了您的身心健康，请合理安排时间。";

class ComplianceFixture : public testsupport::NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        Logger::Manager().SetEnable(true);
        CopyResources(QUORVEL_COMPLIANCE_ASSETS);
        CopyResources(QUORVEL_ACCOUNT_UI_ASSETS);
        platform::ui::RegisterUiTypes();
        Quorvel::Sdk::Account::RegisterAccountUi();
        RegisterComplianceUiTypes();
        side_ = std::make_unique<testsupport::RecordingComplianceSide>();
        SetUpNetwork(true);
        Core::ModuleRegister::Service().Register(Core::NetworkService::Main());
        observer_ = std::make_shared<AntiAddictionObserver>();
        observer_->OnRealnameCerResultAction = [this](auto result, auto error) {
            std::string text = "result(";
            text += result ? std::to_string(result->_NppaStatus) + "," + (result->IsAdult ? "adult" : "minor") + "," +
                                 std::to_string(result->RemainTime)
                           : "none";
            text += error ? "; " + std::to_string(error->Code()) + " " + error->Message() : "";
            journal_.push_back(text + ")");
        };
        observer_->OnRetryRealnameAuthAction = [this] { journal_.push_back("retry"); };
        observer_->OnNotDuringGameTimeAction = [this] { journal_.push_back("not-during-game-time"); };
        observer_->OnNotDuringGameTimeConfirmAction = [this] { journal_.push_back("confirm"); };
        observer_->OnSwitchOtherAction = [this] { journal_.push_back("switch"); };
        Fresh();
    }

    // A new service with the journal's observer, nobody signed in, nothing
    // recorded (the previous service's poll stopped and its view gone).
    void Fresh() {
        if (service_) {
            service_->Heartbeat().StopHeartbeat();
            service_->RemoveAllObserver();
        }
        for (const auto& root : P().FindRoots(AntiAddictionService::kViewName)) P().Destroy(*root);
        P().RunFrames(1);
        Core::ModuleRegister::Service().UnRegister(Core::ServiceIdentifier::ComplianceService);
        service_ = std::make_shared<AntiAddictionService>();
        Core::ModuleRegister::Service().Register(service_);
        service_->Setup();
        service_->AddObserver(observer_);
        account_->token = nullptr;
        account_->profile = nullptr;
        *account_->extraData = platform::Json::object();
        journal_.clear();
        side_->Clear();
        Logs().Clear();
        sentBase_ = http_->Count();
    }

    void CopyResources(const std::filesystem::path& from) {
        std::filesystem::copy(from / "Resources", assetsDir_.Path() / "Resources",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }

    // Signs the fake account in with this extra data.
    void SignIn(const platform::Json& extra) {
        account_->token = std::make_shared<testsupport::FakeInnerToken>("tk-user");
        account_->profile = std::make_shared<testsupport::FakeProfile>("u-1");
        *account_->extraData = extra;
    }
    static platform::Json Extra(int status, bool adult, std::int64_t remain) {
        return platform::Json{{"nppa_status", status}, {"adult", adult}, {"remain_time", remain}};
    }

    // Exchanges sent to `path` since Fresh(), and answering the last one.
    int Sent(const std::string& path) const {
        const auto all = http_->Exchanges();
        int n = 0;
        for (std::size_t i = sentBase_; i < all.size(); ++i)
            n += all[i].Json()["url"].get<std::string>().find(path) != std::string::npos;
        return n;
    }
    std::size_t Last(const std::string& path) const {
        const auto all = http_->Exchanges();
        for (std::size_t i = all.size(); i-- > 0;)
            if (all[i].Json()["url"].get<std::string>().find(path) != std::string::npos)
                return i;
        ADD_FAILURE() << "nothing sent to " << path;
        return 0;
    }
    void AnswerLast(const std::string& path, int status, const std::string& body) {
        http_->Respond(Last(path), status, body);
        P().RunFrames(2);
    }

    bool PollRunning() { return service_->Heartbeat().running; }
    bool ViewOpen() { return !P().FindRoots(AntiAddictionService::kViewName).empty(); }
    std::vector<std::string> Lines() const { return TaggedLines("[ ZeltoCompliance ]"); }
    bool HasLine(const std::string& line) const {
        const auto lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::unique_ptr<testsupport::RecordingComplianceSide> side_;
    std::shared_ptr<AntiAddictionService> service_;
    std::shared_ptr<AntiAddictionObserver> observer_;
    std::vector<std::string> journal_;
    std::size_t sentBase_ = 0;
};

}  // namespace compliancetest
