// The HTTP 401 road end to end (real clock): the SDK started with the
// account module against an in-process development backend; a request with
// an expired bearer makes the transport ask the account module for a
// refresh, and the resend carries the new token.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "platform/base/TokenCipher.h"
#include "sdk/account/AccountRequests.h"
#include "sdk/account/AccountService.h"
#include "sdk/account/ProviderAuthorize.h"
#include "sdk/account/TokenVault.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/DevBackendSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;

class TokenRefreshEndToEndTest : public testsupport::RealClockSdkFixture {
protected:
    // The order matters: the base fixture comes first, the backend runs before the SDK that talks
    // to it, and sign-in waits until the configuration is updated. The test keeps the same service
    // object it hands to StartSdk, so it can read the token state directly.
    void SetUp() override {
        RealClockSdkFixture::SetUp();
        server_ = testsupport::DevBackendSdk::StartBackend(assetsDir_.Path());
        service_ = std::make_shared<AccountService>();
        testsupport::DevBackendSdk::StartSdk(Core::ServiceTarget::Overseas, service_);
        auto configuration = Core::ModuleRegister::Service().Get<Core::IRegisterConfiguration>(
            Core::ServiceIdentifier::Configuration);
        ASSERT_TRUE(P().RunUntil([&] { return configuration->IsUpdated(); }, 10000, 2));
        SignIn();
    }
    void TearDown() override {
        // The player goes before the server, so nothing it still runs can reach a backend that has
        // been released; the base fixture is torn down last.
        DestroyPlayer();
        server_.reset();
        RealClockSdkFixture::TearDown();
    }
    // A guest login reported to the session as a flow reports it.
    void SignIn() {
        bool done = false;
        ProviderAuthorize(platform::Json{{"guest_id", "g-e2e"}, {"channel", "pc"}})
            .RequestLogin(OptionGuestLogin(),
                          Core::ResultCallable<LoginResultPtr>([&](const LoginResultPtr& result) {
                              auto& o = service_->Manager.loginService.Observer;
                              // This call installs the inner token in the manager. The profile
                              // below reads its ID from CurrentInnerToken, so swapping the two
                              // steps would read a token that is not there yet.
                              o.OnLoginInnerSuccess(result->Token());
                              auto profile = std::make_shared<UserProfile>();
                              profile->ID = service_->Manager.CurrentInnerToken->Sub();
                              o.OnLoginUserSuccess(
                                  std::make_shared<AccessToken>(result->TokenValue, 7200), profile);
                              done = true;
                          }));
        ASSERT_TRUE(P().RunUntil([&] { return done; }, 10000, 2));
        // The login success sends the binding status; it is over before the
        // test touches the token (a second status request answered after it).
        ASSERT_TRUE(P().RunUntil([&] { return !PathsSince(0).empty() &&
                                              server_->ApiRequests().back().path == "/v2/account/oauth"; },
                                 10000, 2));
        // Success and failure both end the wait, since only the end of this second request
        // matters. The tests compare exact path lists, and a status request still under way from
        // the login could otherwise slip into them.
        bool status = false;
        service_->Manager.FetchBindInfo(BindStatusCallable([&](BindStatusPtr) { status = true; },
                                                           [&](AccountSdkErrorPtr) { status = true; }));
        ASSERT_TRUE(P().RunUntil([&] { return status; }, 10000, 2));
    }
    // Sends a request with the bearer flag (a QQ bind) and waits for its end.
    int SendBearerRequest(const std::string& value) {
        int code = 0;
        bool answered = false;
        auto network = Core::ModuleRegister::Service().Get<Core::IRegisterNetwork>(
            Core::ServiceIdentifier::Network);
        network->Send<Core::ZeltoVoid>(
            std::make_shared<PostBindProviderRequest>(AccountProviders::QQ,
                                                      platform::Json{{"accessToken", value}}),
            Core::ResultCallable<Core::ZeltoVoid>(
                [&](const Core::ZeltoVoid&) { answered = true; },
                [&](const Core::ServiceError& e) {
                    code = e.Code();
                    answered = true;
                }));
        EXPECT_TRUE(P().RunUntil([&] { return answered; }, 10000, 2));
        return code;
    }
    // Pass the request count taken before an action to get just the paths that arrived after it,
    // in order of arrival.
    std::vector<std::string> PathsSince(std::size_t from) const {
        std::vector<std::string> out;
        const auto all = server_->ApiRequests();
        for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i].path);
        return out;
    }
    // Storage holds a JSON string whose content is the sealed token, so the quotes are parsed away
    // before the seal is checked and opened. The storage key is also an input to Open. An empty
    // result means that nothing is stored or that the seal did not open.
    std::string StoredPlain() {
        auto storage = Core::ModuleRegister::Service().Get<Core::IRegisterDataStorage>(
            Core::ServiceIdentifier::DataStorage);
        const std::string key = service_->Manager.KInnerTokenKey();
        const auto text = storage->GetText(key);
        if (!text)
            return "";
        const auto sealed = platform::Json::parse(*text).get<std::string>();
        EXPECT_TRUE(platform::TokenCipher::IsSealed(sealed));
        return TokenVault::Instance().Open(sealed, key).value_or("");
    }

    std::unique_ptr<devserver::DevServer> server_;
    std::shared_ptr<AccountService> service_;
};

TEST_F(TokenRefreshEndToEndTest, AnExpiredTokenIsRefreshedOnceAndTheRequestSentAgain) {
    const auto old = service_->Manager.CurrentInnerToken;
    ASSERT_TRUE(old);
    // Only the backend learns of the expiry. The client goes on sending the old token and finds
    // out through the 401.
    server_->Accounts().ExpireAccessToken(old->Value());
    // Taken after sign-in, so index before is the first bind request, before + 1 the refresh and
    // before + 2 the resend.
    const std::size_t before = server_->ApiRequests().size();
    EXPECT_EQ(SendBearerRequest("qq-1"), 0);
    EXPECT_EQ(PathsSince(before),
              (std::vector<std::string>{"/v2/account/bind_qq", "/v1/account/refresh_token",
                                        "/v2/account/bind_qq"}));
    const auto refresh = server_->ApiRequests()[before + 1];
    // The refresh request names the app id neither in a header nor in its body.
    EXPECT_EQ(refresh.Header("app_id"), "");
    EXPECT_EQ(refresh.body.find("app_id"), std::string::npos) << refresh.body;
    const auto fresh = service_->Manager.CurrentInnerToken;
    // Compares pointers: a refresh installs a new token object instead of editing the old one,
    // while the user it belongs to stays the same.
    ASSERT_NE(fresh, old);
    EXPECT_EQ(fresh->Sub(), old->Sub());
    EXPECT_EQ(server_->Accounts().UserOfAccessToken(fresh->Value()), old->Sub())
        << "the backend accepted the resend only with this token";
    EXPECT_EQ(StoredPlain(), Core::EncodeJson(*fresh));
    // The saved login record follows the refresh as well, and is updated in place: one record
    // remains, now with the new token.
    const auto records = service_->Manager.GetLocalRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->Token->Value(), fresh->Value());
}

TEST_F(TokenRefreshEndToEndTest, AFailedRefreshKeepsTheOldToken) {
    const auto old = service_->Manager.CurrentInnerToken;
    // Refreshing directly on the backend spends the refresh token, so the client's own attempt
    // with the same one is refused.
    ASSERT_TRUE(server_->Accounts().Refresh(old->RefreshToken())) << "used up elsewhere";
    server_->Accounts().ExpireAccessToken(old->Value());
    const std::size_t before = server_->ApiRequests().size();
    // With the refresh refused there is no resend, and the caller gets 401.
    EXPECT_EQ(SendBearerRequest("qq-2"), 401);
    EXPECT_EQ(PathsSince(before),
              (std::vector<std::string>{"/v2/account/bind_qq", "/v1/account/refresh_token"}));
    // The very same object stays current and the stored copy is unchanged, so a failed refresh
    // does not sign the user out.
    EXPECT_EQ(service_->Manager.CurrentInnerToken, old);
    EXPECT_EQ(StoredPlain(), Core::EncodeJson(*old));
}

TEST_F(TokenRefreshEndToEndTest, SignedOutThereIsNoRefresh) {
    service_->Logout();
    const std::size_t before = server_->ApiRequests().size();
    // The request still goes out once without a login. Its 401 goes straight to the caller, as
    // there is no token left to refresh.
    EXPECT_EQ(SendBearerRequest("qq-3"), 401);
    EXPECT_EQ(PathsSince(before), std::vector<std::string>{"/v2/account/bind_qq"});
    EXPECT_EQ(StoredPlain(), "");
}

}  // namespace
