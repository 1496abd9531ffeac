// The mainland heartbeat on the manual clock: the SDK started for real with
// the fake HTTP service; logins and logouts through the account module.
#include <gtest/gtest.h>

#include <string>

#include "sdk/account/HeartbeatService.h"
#include "sdk/account/ZeltoAccount.h"
#include "tests/support/sdk/AccountFlowFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
using Quorvel::Sdk::Core::ServiceTarget;

const std::string kConfig =
    R"({"app_auth_item":[{"category":5,"enable":true},{"category":9,"enable":true}],"app_pay_item":[]})";
constexpr const char* kPath = "/native/heartbeat";

class HeartbeatTest : public testsupport::AccountFlowFixture {
protected:
    int Beats() const { return Sent(kPath); }
    // The bearer of the last heartbeat sent.
    std::string LastBearer() const {
        // Walks the exchanges in order and overwrites the result on each match, so the latest
        // heartbeat wins. It stays empty if none was sent.
        std::string bearer;
        for (const auto& e : http_->Exchanges()) {
            const auto json = e.Json();
            if (json["url"].get<std::string>().find(kPath) != std::string::npos)
                bearer = json["headers"].value("Authorization", "");
        }
        return bearer;
    }
};

TEST_F(HeartbeatTest, FirstAfterHalfASecondThenEveryTwoMinutesUntilLogout) {
    StartSdk(ServiceTarget::Mainland, kConfig);
    auto* object = HeartbeatDontDestroy::Object();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Name(), "[ZeltoAccountHeartbeat]");
    EXPECT_TRUE(object->IsPersistent());
    P().Advance(5000);
    EXPECT_EQ(Beats(), 0) << "nobody signed in";

    ASSERT_TRUE(SignIn("u-1", 9));
    // Brackets the half second: nothing at 480 ms, one beat by 520 ms.
    P().Advance(480);
    EXPECT_EQ(Beats(), 0);
    P().Advance(40);
    EXPECT_EQ(Beats(), 1);
    EXPECT_EQ(LastBearer(), "Bearer " + Manager().CurrentInnerToken->Value());
    // The first beat went out by 520 ms, so 119 s later the second isn't due yet; one more second
    // completes the two minutes.
    P().Advance(119000);
    EXPECT_EQ(Beats(), 1);
    P().Advance(1000);
    EXPECT_EQ(Beats(), 2);

    // A second login keeps the one schedule (no restart, no second task).
    ASSERT_TRUE(SignIn("u-2", 9));
    // A restarted schedule would send a beat 0.5 s after this login. None comes within 1 s, and
    // the next follows 119 s later, two minutes after the previous one.
    P().Advance(1000);
    EXPECT_EQ(Beats(), 2);
    P().Advance(119000);
    EXPECT_EQ(Beats(), 3);
    EXPECT_EQ(LastBearer(), "Bearer " + Manager().CurrentInnerToken->Value())
        << "each request carries the token held when it is sent";

    ZeltoAccount::Logout();
    // Ten minutes would hold five beats if the schedule were still running.
    P().Advance(600000);
    EXPECT_EQ(Beats(), 3);

    // A new login starts again 0.5 s after it.
    ASSERT_TRUE(SignIn("u-1", 9));
    P().Advance(520);
    EXPECT_EQ(Beats(), 4);
    // Three logins log three starts, although the second kept the running schedule; the single
    // logout logs one end.
    EXPECT_EQ(CountAccountLines("开始心跳上报"), 3);
    EXPECT_EQ(CountAccountLines("结束心跳上报"), 1);
}

TEST_F(HeartbeatTest, AFailureIsLoggedAndTheScheduleGoesOn) {
    StartSdk(ServiceTarget::Mainland, kConfig);
    ASSERT_TRUE(SignIn("u-1", 9));
    P().Advance(520);
    ASSERT_TRUE(Answer(kPath, 500, R"({"code":777,"message":"down"})"));
    EXPECT_EQ(CountAccountLines("上报心跳失败 - 777 | down"), 1);
    // The first beat was sent at about 0.5 s, so this step reaches the second one, which must go
    // out despite the 500 answer.
    P().Advance(120000);
    ASSERT_TRUE(Answer(kPath, 200, "{}"));
    EXPECT_EQ(CountAccountLines("上报心跳成功"), 1);
    EXPECT_EQ(Beats(), 2);
}

TEST_F(HeartbeatTest, OverseasHasNoObjectAndNoRequest) {
    StartSdk(ServiceTarget::Overseas, kConfig);
    EXPECT_EQ(HeartbeatDontDestroy::Object(), nullptr);
    EXPECT_EQ(Manager().heartbeatService.Heartbeat(), nullptr);
    ASSERT_TRUE(SignIn("u-1", 6));
    // Ten minutes with a signed-in user, so the silence is due to the region and not to a missing
    // login.
    P().Advance(600000);
    EXPECT_EQ(Beats(), 0);
    EXPECT_EQ(P().Find(HeartbeatDontDestroy::kObjectName), nullptr);
}

}  // namespace
