/*
 * Maps each result code of the carrier's login page to log lines, notifications and at most one
 * answer on the callable. Codes that end the attempt post the page-closed notification and then
 * answer; page-shown, click and page-destroyed codes leave the callable unanswered. No state is
 * kept between results, so each call is decided by its code alone.
 */
#include "sdk/account/MoblieCarrierHelper.h"

#include <charconv>
#include <cstring>
#include <initializer_list>

#include "platform/base/Format.h"
#include "platform/base/SecretMasking.h"
#include "sdk/account/AccountErrors.h"
#include "sdk/account/Logger.h"
#include "sdk/core/NotificationCenter.h"

namespace Quorvel::Sdk::Account {
namespace {

using Code = MoblieCarrierAuthResult::Code;

bool IsOneOf(const std::string& code, std::initializer_list<const char*> codes) {
    for (const char* c : codes) {
        if (code == c)
            return true;
    }
    return false;
}

// The code as a decimal 32-bit integer; 0 when it is none.
int CodeNumber(const std::string& code) {
    // from_chars stops at the first character that is not a digit: "12ab" gives 12 with ptr short
    // of end, which the ptr == end test turns into 0. Empty text and numbers beyond 32 bits set ec
    // and give 0 too.
    int value = 0;
    const char* end = code.data() + code.size();
    const auto [ptr, ec] = std::from_chars(code.data(), end, value);
    return ec == std::errc() && ptr == end ? value : 0;
}

void Post(const char* name) {
    Core::NotificationCenter::Default().Post(std::string(name));
}

void Close() {
    Post(MoblieCarrierHelper::NotificationLoginPageClosedKey);
}

void Fail(const Core::ResultCallable<ProviderAuthorizePtr>& callable, const AccountSdkError& error) {
    Core::AnswerFailure(callable, error);
}

void Cancelled(const Core::ResultCallable<ProviderAuthorizePtr>& callable) {
    Fail(callable, *AccountSdkError::ProviderAuthCancelled());
}

void InteractionLog(const MoblieCarrierAuthResult& result) {
    Logger::Info("一键登录交互行为事件，结果码：" + result.ResultCode + "，消息：" + result.ResultMsg);
}

}  // namespace

void MoblieCarrierHelper::HandleMoblieCarrierResult(
    const MoblieCarrierAuthResult* result, const Core::ResultCallable<ProviderAuthorizePtr>& callable) {
    if (!result) {
        Fail(callable, AccountSdkError(-1, "原生授权一键登录返回结果为空"));
        return;
    }
    const std::string& code = result->ResultCode;
    if (code == Code::AuthSuccess) {
        Close();
        Core::AnswerSuccess<ProviderAuthorizePtr>(
            callable, std::make_shared<ProviderAuthorize>(platform::Json{{"token", result->Token}}));
    } else if (code == Code::ShowLoginPageSuccess) {
        InteractionLog(*result);
        Post(NotificationLoginPageEnterKey);
    } else if (code == Code::ShowLoginPageFail) {
        // The carrier's message reaches only the log. The caller gets the same cancellation error
        // as when the user leaves the page.
        Logger::Warning("移动运营商登录，唤起授权页失败：" + result->ResultMsg);
        Close();
        Cancelled(callable);
    } else if (code == Code::AuthFail) {
        Close();
        Fail(callable, AccountSdkError(-1, result->ResultMsg));
    } else if (IsOneOf(code, {Code::UICancelLoginPage, Code::UICancelLoginPage2})) {
        InteractionLog(*result);
        Close();
        Cancelled(callable);
    } else if (code == Code::UIClickSwitchOtherLogin) {
        InteractionLog(*result);
        Close();
        // The caller sees a plain cancellation; only this notification tells that the user chose
        // another login. It follows the page-closed one.
        Post(NotificationSwitchOtherLoginKey);
        Cancelled(callable);
    } else if (IsOneOf(code, {Code::UIClickLoginButton, Code::UIClickPrivacyCheckbox,
                              Code::UIClickPrivacyText, Code::UIClickLoginButtonWithShowAlert,
                              Code::UIClosePrivacyAlert, Code::UIClickPrivacyAlertAgreeButton,
                              Code::UIClickPrivacyAlertContentText,
                              Code::UIClickLoginPageCloseButton})) {
        // These events neither post nor answer. That includes the close button's click: the
        // callable stays pending until another code ends the attempt.
        InteractionLog(*result);
    } else if (code == Code::UILoginPageClosed) {
        Logger::Info("一键登录原生授权页已被关闭并销毁，结果码：" + code + "，消息：" + result->ResultMsg);
    } else {
        // Codes not listed above count as failures. ExtraData is masked before it is logged, and
        // the replace handler swaps invalid UTF-8 for a substitute character; the default handler
        // would throw and skip the Close and Fail below.
        Logger::Warning(platform::Format(
            "一键登录失败 code: {0} | {1} => 额外信息: {2}", code, result->ResultMsg,
            platform::SecretMasking::MaskJson(result->ExtraData).dump(
                -1, ' ', false, platform::OrderedJson::error_handler_t::replace)));
        Close();
        Fail(callable, AccountSdkError(CodeNumber(code), result->ResultMsg));
    }
}

}  // namespace Quorvel::Sdk::Account
