#pragma once
// The WeChat scan-ticket step: the Android WeChat module asks for a signed
// ticket through the notification "quorvel.sdk.request.ticket.message"; the
// login flow (which observes it) hands the payload here. The ticket is
// fetched from the gateway, signed (SHA-1 of "appid=..&noncestr=..
// &sdk_ticket=..&timestamp=.."), and the result is passed to the bridge's
// ContinueAuthorizeProcess. No ticket, signature or handed-over data is
// logged.
#include <string>

#include "platform/base/Json.h"
#include "sdk/account/NativeBridge.h"

namespace Quorvel::Sdk::Account {

class WeChatScanTicket {
public:
    static constexpr const char* kRequestTicketNotification = "quorvel.sdk.request.ticket.message";

    // Hands results to `bridge` (the process's bridge by default).
    explicit WeChatScanTicket(INativeBridgeService* bridge = nullptr) : bridge_(bridge) {}

    // "name" must be "wechat" (else a warning); "appid" is the WeChat app id.
    void OnBeginRequestTicketHandler(const platform::Json& data);
    // Fetches and signs the ticket for `wxappid`.
    void TicketWeChat(const std::string& wxappid);

    static std::string SignatureText(const std::string& appid, const std::string& noncestr,
                                     const std::string& ticket, const std::string& timestamp);
    // 40 lower-case hex digits of the SHA-1 of the signature text.
    static std::string Signature(const std::string& signatureText);

private:
    INativeBridgeService& Bridge() const;

    INativeBridgeService* bridge_;
};

}  // namespace Quorvel::Sdk::Account
