#pragma once
// A Player on the manual clock with the privacy module's storage set to one
// app id and channel, its request pointed at a loopback server, and readers
// of its log lines.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "sdk/player_services/privacy/AgreementService.h"
#include "sdk/player_services/privacy/InnerDataStorage.h"
#include "sdk/player_services/privacy/PrivacyLogger.h"
#include "sdk/player_services/privacy/PrivacyNetworkRunner.h"
#include "sdk/player_services/privacy/PrivacySettings.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PlayerFixture.h"

namespace privacytest {

using namespace Quorvel::Sdk::Privacy;

constexpr const char* kAppId = "app1";
constexpr const char* kChannel = "ch";

template <class Base = testsupport::PlayerFixture>
class PrivacyFixtureOf : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        Logger::SetEnable(true);
        InnerDataStorage::Instance().UpdateInfo(std::string(kAppId), kChannel);
        PrivacySettings::SetBaseURL(server_.BaseUrl());
    }
    void TearDown() override {
        PrivacySettings::ResetBaseURL();
        Base::TearDown();
    }

    // "<key>_ch_app1" as the preference store holds it.
    static std::string FullKey(const std::string& key) { return key + "_" + kChannel + "_" + kAppId; }
    void Store(const std::string& key, const std::string& jsonText) {
        this->P().Prefs().SetString(FullKey(key), jsonText);
        this->P().Prefs().Save();
    }
    std::map<std::string, std::string> StoredKeys() const {
        std::map<std::string, std::string> out;
        for (const char* key :
             {AgreementService::kZeltoSDKAgreement, AgreementService::kZeltoSDKAgreementLocalVersion,
              AgreementService::kZeltoSDKAgreementRemoteVersion, AgreementService::kTermsOfUseKey,
              AgreementService::kPrivacyProtocolKey, AgreementService::kChildProtocolKey}) {
            auto& prefs = const_cast<PrivacyFixtureOf*>(this)->P().Prefs();
            if (prefs.HasKey(FullKey(key)))
                out[key] = prefs.GetString(FullKey(key));
        }
        return out;
    }
    // A new service, as at a start of the process.
    std::shared_ptr<AgreementService> NewService() {
        return std::make_shared<AgreementService>(InnerDataStorage::Instance(), InnerNetwork::Instance());
    }
    // Frames until `pred` holds (the request runs on a worker thread); the
    // bound is generous real time, the test times nothing.
    bool FramesUntil(const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            this->P().RunFrame(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Frames until the version answer (or failure) was handled.
    bool AnswerHandled() {
        return FramesUntil([&] { return this->Logs().Contains(" 响应头 -> ") || this->Logs().Contains(" 请求失败 -> "); });
    }
    std::vector<std::string> PrivacyLines() const {
        std::vector<std::string> out;
        const std::string prefix = std::string(Logger::kTag) + " ";
        for (const auto& text : this->logs_->Texts()) {
            if (text.rfind(prefix, 0) == 0)
                out.push_back(text.substr(prefix.size()));
        }
        return out;
    }
    bool HasLine(const std::string& line) const {
        const auto lines = PrivacyLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool HasLineStarting(const std::string& start) const {
        for (const auto& l : PrivacyLines())
            if (l.rfind(start, 0) == 0)
                return true;
        return false;
    }

    // The version route answers `status` with `body`.
    void Answer(int status, std::string body) {
        testsupport::ScriptedResponse response;
        response.status = status;
        response.body = std::move(body);
        server_.Route("GET", "/v1/app/new_agreement", response);
    }

    testsupport::LoopbackServer server_;
};

using PrivacyFixture = PrivacyFixtureOf<>;

}  // namespace privacytest
