/*
 * Checks the account errors and the callables that deliver them. A server error is converted into
 * the error type of the operation at hand, carrying code, message and, except for the bind error,
 * the trace id; equality then looks at the code within one family. The callables hand such errors
 * or results to optional actions, skip the unset ones and turn an exception thrown by an action
 * into a log line. The fixture is needed only for the callables, whose log lines are read back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "sdk/account/AccountCallables.h"
#include "sdk/account/AccountErrors.h"
#include "tests/sdk/account/AccountFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;

// The trace id is set in a separate step because the constructor used here takes only the code and
// the message.
Quorvel::Sdk::Core::ServiceError ServerError(int code, const std::string& message,
                                             const std::string& traceId) {
    Quorvel::Sdk::Core::ServiceError error(code, message);
    error.SetTraceID(traceId);
    return error;
}

struct ConversionCase {
    const char* name;
    std::function<std::shared_ptr<const ServiceError>(const ServiceError&)> convert;
    // A reference is enough here: type_info objects live until the program ends.
    const std::type_info& type;
    // False means the converted error must have an empty trace id, not merely a different one.
    bool keepsTraceId;
};

TEST(AccountErrorsTest, ConversionsCopyCodeMessageAndTraceIdButTheBindError) {
    const auto server = ServerError(32005, "游客账号无效", "trace-7");
    const std::vector<ConversionCase> cases = {
        {"ToAccountSdkError", ServiceErrorExtension::ToAccountSdkError, typeid(AccountSdkError),
         true},
        {"ToSendCodeSdkError", ServiceErrorExtension::ToSendCodeSdkError, typeid(SendCodeSdkError),
         true},
        {"ToBindAccountSdkError", BindServiceErrorExtension::ToBindAccountSdkError,
         typeid(BindAccountSdkError), false},
        {"ToLoginApiError", LoginApiErrorExtensions::ToLoginApiError, typeid(LoginApiError), true},
        {"ToDeleteAccountError", DeleteAccountErrorExtensions::ToDeleteAccountError,
         typeid(DeleteAccountError), true},
        {"ToRegisterAccountError", RegisterAccountErrorExtensions::ToRegisterAccountError,
         typeid(RegisterAccountError), true},
        {"ToRetrieveAccountError", RetrieveAccountErrorExtensions::ToRetrieveAccountError,
         typeid(RetrieveAccountError), true},
        {"ToRevokeDeleteAccountError",
         RevokeDeleteAccountErrorExtensions::ToRevokeDeleteAccountError,
         typeid(RevokeDeleteAccountError), true},
        {"SendCodeSdkError::FromBindAccountSdkError",
         [](const ServiceError& e) {
             // Built from code and message, then given the trace id by hand. Passing the
             // ServiceError straight to the bind constructor would lose the id, and the row could
             // not show that FromBindAccountSdkError carries it over.
             BindAccountSdkError bind(e.Code(), e.Message());
             bind.SetTraceID(e.TraceID());
             return SendCodeSdkError::FromBindAccountSdkError(bind);
         },
         typeid(SendCodeSdkError), true},
        {"VerifyCodeSdkError::FromBindAccountSdkError",
         [](const ServiceError& e) {
             BindAccountSdkError bind(e.Code(), e.Message());
             bind.SetTraceID(e.TraceID());
             return VerifyCodeSdkError::FromBindAccountSdkError(bind);
         },
         typeid(VerifyCodeSdkError), true},
    };
    for (const auto& c : cases) {
        const auto converted = c.convert(server);
        ASSERT_TRUE(converted) << c.name;
        // typeid on the dereferenced handle gives the dynamic type, so a subclass of the expected
        // type would fail here where a dynamic_cast would let it pass.
        EXPECT_EQ(typeid(*converted), c.type) << c.name;
        EXPECT_EQ(converted->Code(), 32005) << c.name;
        EXPECT_EQ(converted->Message(), "游客账号无效") << c.name;
        EXPECT_EQ(converted->TraceID(), c.keepsTraceId ? "trace-7" : "") << c.name;
        // Always a new object, also when the input has the target type.
        if (c.type != typeid(AccountSdkError)) {
            // ToAccountSdkError is left out because it hands back its input when that already is
            // an AccountSdkError. Here converted is still held during the comparison, so a new
            // object cannot happen to reuse its address.
            EXPECT_NE(c.convert(*converted).get(), converted.get()) << c.name;
        }
    }
    // The constructors from a ServiceError: the bind error alone drops the trace id.
    EXPECT_EQ(BindAccountSdkError(server).TraceID(), "");
    EXPECT_EQ(SendCodeSdkError(server).TraceID(), "trace-7");
    EXPECT_EQ(AccountSdkError(server).TraceID(), "trace-7");
}

TEST(AccountErrorsTest, ToAccountSdkErrorKeepsTheSameObjectOfItsOwnType) {
    const auto own = AccountSdkError::GuestInvalid();
    // The converter receives a plain reference and still returns a handle to that very object, so
    // the result shares the error with its existing owner.
    EXPECT_EQ(ServiceErrorExtension::ToAccountSdkError(*own).get(), own.get());

    // A subclass counts as an AccountSdkError too. Copying it into the base type would slice it
    // and lose the derived type, so the same object must come back.
    class GameError final : public AccountSdkError {
    public:
        GameError() : AccountSdkError(7, "derived") {}
    };
    const auto derived = std::make_shared<GameError>();
    EXPECT_EQ(ServiceErrorExtension::ToAccountSdkError(*derived).get(), derived.get());

    // Other account types become a new AccountSdkError with the same values.
    const auto& limited = LoginApiError::LimitOrBlocked();
    const auto fromApi = ServiceErrorExtension::ToAccountSdkError(*limited);
    // LoginApiError is not passed through: the code -3101 and its message move into an object of
    // exactly the target type.
    EXPECT_EQ(typeid(*fromApi), typeid(AccountSdkError));
    EXPECT_EQ(fromApi->Code(), -3101);
    EXPECT_EQ(fromApi->Message(), "登录失败，账号被限制或封禁");
    EXPECT_EQ(typeid(*ServiceErrorExtension::ToAccountSdkError(*BindAccountSdkError::NoContent())),
              typeid(AccountSdkError));
    // Not held by a shared handle: a copy.
    const AccountSdkError onStack(5, "m");
    const auto copy = ServiceErrorExtension::ToAccountSdkError(onStack);
    // An object on the stack has no shared owner, and a handle to it would outlive it or try to
    // delete it. The copy has its own lifetime.
    EXPECT_NE(copy.get(), &onStack);
    EXPECT_EQ(copy->Code(), 5);
}

TEST(AccountErrorsTest, EqualityIsByCodeAloneWithinEachFamily) {
    // Same message, other codes.
    EXPECT_FALSE(*AccountSdkError::LoginCancelled() == *AccountSdkError::ProviderAuthCancelled());
    // The codes are -101 and -1001 under one message, so callers can tell the two cancellations
    // apart only by code.
    EXPECT_TRUE(*AccountSdkError::LoginCancelled() != *AccountSdkError::ProviderAuthCancelled());
    // A server 401 with its own message and trace id equals InnerTokenExpired.
    const auto server401 =
        ServiceErrorExtension::ToAccountSdkError(ServerError(401, "Unauthorized", "t-1"));
    // The messages differ, "Unauthorized" against the named error's own text, and only one side
    // has a trace id; the shared code 401 decides alone.
    EXPECT_TRUE(*server401 == *AccountSdkError::InnerTokenExpired());
    EXPECT_TRUE(server401->Equals(AccountSdkError::InnerTokenExpired().get()));
    EXPECT_FALSE(server401->Equals(nullptr));
    // Equals of an object: of the type (or derived) with the same code.
    const ServiceError plain401(401, "x");
    // The code matches in both refused cases, but a plain ServiceError and a LoginApiError are not
    // AccountSdkErrors. Equal codes across families are therefore not equal errors.
    EXPECT_FALSE(server401->EqualsObject(&plain401));
    EXPECT_FALSE(server401->EqualsObject(LoginApiError::AccessTokenExpired().get()));
    EXPECT_TRUE(server401->EqualsObject(AccountSdkError::InnerTokenExpired().get()));
    // Nullable handles.
    EXPECT_TRUE(AccountSdkError::AreEqual(nullptr, nullptr));
    // Two nulls are equal, while one null on either side is unequal and must not be dereferenced.
    EXPECT_FALSE(AccountSdkError::AreEqual(server401.get(), nullptr));
    EXPECT_FALSE(AccountSdkError::AreEqual(nullptr, server401.get()));
    EXPECT_TRUE(
        AccountSdkError::AreEqual(server401.get(), AccountSdkError::InnerTokenExpired().get()));
    // The code errors compare as their common type.
    EXPECT_TRUE(*BindAccountSdkError::NoContent() == BindAccountSdkError(9000, "other"));
    EXPECT_TRUE(SendCodeSdkError(1, "a") == SendCodeSdkError(1, "b"));
    // AuthCancelled has code -1001, so an error built with that number equals it whatever its
    // message says.
    EXPECT_TRUE(*LoginApiError::AuthCancelled() == LoginApiError(-1001, "x"));
    EXPECT_FALSE(*LoginApiError::AuthCancelled() == *LoginApiError::LimitOrBlocked());
}

TEST(AccountErrorsTest, NamedErrorsAreFreshOrSharedAsDeclared) {
    struct Named {
        std::function<std::shared_ptr<const ServiceError>()> read;
        int code;
        const char* message;
        // True when repeated reads must return one and the same object, false when each read must
        // create its own.
        bool shared;
    };
    // Codes are unique only within a family: 401 and -1001 appear under several types, with
    // different messages and different sharing.
    const std::vector<Named> named = {
        {AccountSdkError::LoginCancelled, -101, "取消登录", false},
        {AccountSdkError::ProviderAuthCancelled, -1001, "取消登录", false},
        {AccountSdkError::SwitchAccountFailed, -1200, "切换账号失败，请重新登录目标用户", false},
        {AccountSdkError::BindCancelled, -3001, "取消绑定", false},
        {AccountSdkError::LoginApiFailed, -3100, "API 登录失败，未知处理结果", false},
        {AccountSdkError::InnerTokenExpired, 401, "登录令牌已过期", false},
        {AccountSdkError::PackageNameInvalid, 31000,
         "当前应用包名配置不正确，请检查后台与本地配置是否一致", false},
        {AccountSdkError::GuestInvalid, 32005, "游客账号无效", false},
        {BindAccountSdkError::NoContent, 9000, "输入内容不能为空", false},
        {BindAccountSdkError::EmailInvalid, 9001, "邮箱格式不正确", false},
        {BindAccountSdkError::PhoneNumInvalid, 9002, "手机号格式不正确", false},
        {BindAccountSdkError::ActionCodeInvalid, 9003, "验证码行为不正确", false},
        {BindAccountSdkError::NoSuchBindInfo, 9004, "未能找到绑定信息", false},
        {BindAccountSdkError::NoPassword, 9005, "密码不能为空", false},
        {LoginApiError::AuthCancelled, -1001, "第三方授权被取消", true},
        {LoginApiError::AccessTokenExpired, 401, "登录令牌已过期，请重新登录", true},
        {LoginApiError::LimitOrBlocked, -3101, "登录失败，账号被限制或封禁", true},
        {RevokeDeleteAccountError::RevokeCancelled, -1001, "用户取消了撤销账号删除操作", true},
    };
    for (const auto& n : named) {
        const auto a = n.read();
        // Both handles stay alive until the addresses are compared. If the first were released
        // early, a fresh second object could land on the same address and look shared.
        const auto b = n.read();
        EXPECT_EQ(a->Code(), n.code) << n.message;
        EXPECT_EQ(a->Message(), n.message);
        EXPECT_EQ(a->TraceID(), "");
        EXPECT_EQ(a.get() == b.get(), n.shared) << n.message;
    }
    // A fresh one belongs to its reader.
    auto mine = AccountSdkError::GuestInvalid();
    // Changing the trace id is harmless only because this error is fresh. On a shared object the
    // change would show up for the next reader as well.
    mine->SetTraceID("changed");
    EXPECT_EQ(AccountSdkError::GuestInvalid()->TraceID(), "");
}

// Uses the account fixture because the errors of actions are visible only as log lines, which
// AccountLinesWith collects.
class AccountCallablesTest : public accounttest::AccountFixture {};

TEST_F(AccountCallablesTest, WappableKeepsTheSuccessAndConvertsFailuresToLoginApiErrors) {
    int successes = 0;
    std::vector<LoginApiErrorPtr> failures;
    LoginApiCallable api([&](AccessTokenPtr, UserProfileView) { ++successes; },
                         [&](LoginApiErrorPtr e) { failures.push_back(e); });
    // Wraps the API caller's actions in a callable of the login type: success passes straight
    // through, while a failure is converted from AccountSdkError to LoginApiError on its way.
    const LoginCallable wrapped = api.Wappable();

    wrapped.InvokeLoginSuccess(std::make_shared<AccessToken>("t", 1), nullptr);
    EXPECT_EQ(successes, 1);
    // A cancelled provider login reaches the API caller as -101, its trace id kept.
    auto cancelled = AccountSdkError::LoginCancelled();
    cancelled->SetTraceID("t-9");
    wrapped.InvokeLoginFailure(cancelled);
    ASSERT_EQ(failures.size(), 1u);
    // The conversion must yield exactly LoginApiError, even though the value came from an account
    // error.
    EXPECT_EQ(typeid(*failures[0]), typeid(LoginApiError));
    EXPECT_EQ(failures[0]->Code(), -101);
    EXPECT_EQ(failures[0]->Message(), "取消登录");
    EXPECT_EQ(failures[0]->TraceID(), "t-9");
    // The converted code is -101 and AuthCancelled is -1001, so a caller who compares with
    // AuthCancelled does not catch this cancellation.
    EXPECT_FALSE(*failures[0] == *LoginApiError::AuthCancelled());

    // Without a failure action the wrapper does nothing.
    LoginApiCallable quiet;
    quiet.OnLoginSuccess = [&](AccessTokenPtr, UserProfileView) { ++successes; };
    quiet.Wappable().InvokeLoginFailure(AccountSdkError::LoginApiFailed());
    // Null token and profile are passed on to the action as they are, so the second success is
    // counted and the total becomes 2.
    quiet.Wappable().InvokeLoginSuccess(nullptr, nullptr);
    EXPECT_EQ(successes, 2);
}

TEST_F(AccountCallablesTest, UnsetActionsAreSkippedAndActionErrorsStopAtTheCallable) {
    // Every callable with no actions: nothing happens.
    LoginCallable().InvokeLoginSuccess(nullptr, nullptr);
    LoginCallable().InvokeLoginFailure(AccountSdkError::LoginCancelled());
    BindCallable().InvokeBindSuccess(nullptr, true);
    BindCallable().InvokeBindFailure(BindAccountSdkError::NoContent());
    BindStatusCallable().InvokeSuccess(nullptr);
    BindStatusCallable().InvokeFailure(nullptr);
    UnbindCallable().InvokeUnbindSuccess();
    UnbindCallable().InvokeUnbindFailure(nullptr);
    DeleteAccountCallable().InvokeDeleteSuccess(1);
    DeleteAccountCallable().InvokeDeleteFailure(nullptr);
    RevokeDeleteAccountCallable().InvokeRevokeSuccess();
    RevokeDeleteAccountCallable().InvokeRevokeFailure(RevokeDeleteAccountError::RevokeCancelled());
    RegisterCallable().InvokeRegisterSuccess();
    RetrieveCallable().InvokeRetrieveSuccess();
    SendCodeCallable().InvokeSendFailure(nullptr);
    VerifyCodeCallable().InvokeVerifySuccess();
    // Checked before any action is installed, so an empty log here proves that the calls above
    // were skipped and did not fail and get caught.
    EXPECT_TRUE(AccountLinesWith("Action error").empty());

    // The actions get their arguments; a throwing action is one Error line.
    std::int64_t deadline = 0;
    bool guestToUser = false;
    DeleteAccountCallable(
        [&](std::int64_t d) {
            // Stored before the throw, so the value checked later shows that the action ran and
            // got its argument.
            deadline = d;
            throw std::runtime_error("game failed");
        },
        nullptr)
        .InvokeDeleteSuccess(1700000000);
    BindCallable([&](UserProfileView, bool g) { guestToUser = g; }, nullptr)
        .InvokeBindSuccess(nullptr, true);
    int sent = 0;
    // Throws an int, which is no std::exception, to show that the callable stops other thrown
    // types as well. The success action beside it must stay untouched, hence sent remains 0.
    SendCodeCallable([&] { ++sent; }, [&](SendCodeSdkErrorPtr) { throw 5; })
        .InvokeSendFailure(nullptr);
    EXPECT_EQ(deadline, 1700000000);
    EXPECT_TRUE(guestToUser);
    EXPECT_EQ(sent, 0);
    const auto lines = AccountLinesWith("Action error");
    // Three actions ran but only two threw; the bind action finished normally and leaves no line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("DeleteAccountCallable - Action error - "), std::string::npos);
    EXPECT_NE(lines[0].find("game failed"), std::string::npos);
    // Only the prefix is checked for this line, as a thrown int carries no message text to look
    // for.
    EXPECT_NE(lines[1].find("SendCodeCallable - Action error - "), std::string::npos);
}

}  // namespace
