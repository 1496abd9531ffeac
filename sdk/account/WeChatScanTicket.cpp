/*
 * Answers a ticket request from the WeChat module. The handler reads the payload, checks the
 * channel name and starts TicketWeChat, which sends the gateway request and returns at once to its
 * caller's flow; the rest happens in the two result callbacks. On success the ticket is combined
 * with a fresh nonce and the current time, hashed, and the signed fields go to the bridge as JSON.
 * On failure the encoded error goes to the same bridge method.
 */
#include "sdk/account/WeChatScanTicket.h"

#include "platform/base/Crypto.h"
#include "platform/base/Format.h"
#include "platform/engine/Player.h"
#include "sdk/account/AccountRequests.h"
#include "sdk/account/Logger.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::Account {
namespace {

std::string TextMember(const platform::Json& data, const char* name) {
    if (!data.is_object())
        return "";
    const auto it = data.find(name);
    // A missing member and one that is not a string both read as "", so callers need no type
    // checks of their own.
    return it != data.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

INativeBridgeService& WeChatScanTicket::Bridge() const {
    return bridge_ ? *bridge_ : NativeBridge::Instance();
}

std::string WeChatScanTicket::SignatureText(const std::string& appid, const std::string& noncestr,
                                            const std::string& ticket,
                                            const std::string& timestamp) {
    // The hash covers exactly this text: the order of the keys and the unescaped values are part
    // of the signature, so any change here gives a different one.
    return "appid=" + appid + "&noncestr=" + noncestr + "&sdk_ticket=" + ticket +
           "&timestamp=" + timestamp;
}

std::string WeChatScanTicket::Signature(const std::string& signatureText) {
    return platform::ToHex(platform::Sha1(signatureText));
}

void WeChatScanTicket::OnBeginRequestTicketHandler(const platform::Json& data) {
    const std::string name = TextMember(data, "name");
    const std::string appid = TextMember(data, "appid");
    if (name == "wechat") {
        TicketWeChat(appid);
    } else {
        Logger::Warning("未识别的渠道 <" + name + "> ，无法请求票据");
    }
}

void WeChatScanTicket::TicketWeChat(const std::string& wxappid) {
    Logger::Info("开始请求微信扫码票据");
    auto network = Core::ModuleRegister::Service().Get<Core::IRegisterNetwork>(
        Core::ServiceIdentifier::Network);
    if (!network) {
        Logger::Warning("获取微信票据失败 - -1, 网络模块未集成");
        return;
    }
    // The bridge is resolved now and captured as a plain pointer, and the callbacks do not capture
    // this. The answer may therefore arrive after this object is gone, but the bridge must still
    // exist then.
    INativeBridgeService* bridge = &Bridge();
    network->Send<platform::Json>(
        std::make_shared<GetWeChatScanTicketRequest>(),
        Core::ResultCallable<platform::Json>(
            [bridge, wxappid](const platform::Json& answer) {
                Logger::Info("获取微信扫码票据成功");
                const std::string ticket = TextMember(answer, "ticket");
                const std::string noncestr = platform::NewGuidN();
                // Whole seconds: 1700000000999 ms becomes "1700000000". The same nonce and
                // timestamp texts are signed and sent, since the signature can only be checked
                // against the values it was made from.
                const std::string timestamp =
                    std::to_string(platform::Player::Current().Clock().UtcNowMs() / 1000);
                const std::string signature =
                    Signature(SignatureText(wxappid, noncestr, ticket, timestamp));
                Logger::Info("微信扫码票据签名完成");
                // The ticket itself is not put into this payload, only the signature made from it.
                platform::OrderedJson data = platform::OrderedJson::object();
                data["appid"] = wxappid;
                data["noncestr"] = noncestr;
                data["scope"] = "snsapi_userinfo";
                data["timestamp"] = timestamp;
                data["signature"] = signature;
                data["code"] = 0;
                data["message"] = "微信签名成功";
                bridge->ContinueAuthorizeProcess(data.dump());
                Logger::Info("微信扫码票据已交给微信授权模块");
            },
            [bridge](const Core::ServiceError& error) {
                Logger::Warning(platform::Format("获取微信票据失败 - {0}, {1}", error.Code(),
                                                 error.Message()));
                bridge->ContinueAuthorizeProcess(Core::EncodeJson(error));
            }));
}

}  // namespace Quorvel::Sdk::Account
