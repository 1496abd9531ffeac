#pragma once
// Masking of secrets in texts that go into log lines. A member, header or
// parameter is secret when its name (ASCII case ignored, '-' read as '_')
//   - is "authorization", or a verification code ("chk_code", "sms_code",
//     "verify_code", "verification_code", "bind_account_code", "wx_code",
//     "auth_code" and "authorization_code" (authorization codes: "authCode"
//     of the Apple login), "otp", and "code" when its value is a text: a
//     numeric "code" is an error code), or an identity number ("id_number",
//     "id_no", "id_card", "id_card_no", "idcard", "identity_card",
//     "identity_number", "identity_no"), or a session credential ("jwt",
//     "ticket", "session", "kid" (the TapTap key id), "guest_id" (a guest
//     account's only credential), "signature", "accessKeyId" (half of a key
//     pair), "rawData" (a provider's whole answer));
//   - or contains "password", "passwd", "pwd", "token", "secret", "cookie"
//     or "mac_key".
// Its value is replaced by "***". Texts inside JSON strings are masked too:
// as JSON when they are JSON (a body carried as a string), otherwise as text.
// Masking never recurses: deep input costs no stack.
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/Json.h"

namespace platform {

class SecretMasking {
public:
    static constexpr const char* kMask = "***";

    // Secret whatever its value.
    static bool IsSecretName(std::string_view name);
    // Secret with a value of this kind ("code" only with a text value).
    static bool IsSecretMember(std::string_view name, bool valueIsText);

    // A JSON text with every secret member masked, written compact (a leading
    // UTF-8 byte order mark dropped). Text that is not JSON (malformed,
    // nested deeper than kMaxJsonDepth, free text) is masked as MaskText does.
    static std::string MaskJsonText(std::string_view text);
    // Text that need not be JSON: where a secret name is followed by ":"
    // (quoted or not, as in "name": value, name: value, \"name\":\"value\")
    // or "=" (name=value), the value is masked: a quoted value up to its
    // closing quote; an unquoted one after "=" up to white space or one of
    // & , ; " ' < > } ], after ":" up to the end of the line or one of
    // & , ; " ' < } ]. An unquoted number after ":" is no text (a numeric
    // "code" stays); after "=" every value is text, as in a query.
    static std::string MaskText(std::string_view text);
    static OrderedJson MaskJson(const OrderedJson& value);
    static Json MaskJson(const Json& value);
    // A URL whose query values of secret names are masked.
    static std::string MaskUrlQuery(std::string_view url);

    // A copy of a header or parameter map (std::map, a vector of pairs, ...)
    // with secret values masked; other values are masked inside (JSON as
    // JSON, texts as MaskText does).
    template <class Map>
    static Map MaskMap(Map map) {
        for (auto& [name, value] : map) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, OrderedJson> || std::is_same_v<Value, Json>) {
                value = IsSecretMember(name, value.is_string()) ? Value(kMask) : MaskJson(value);
            } else {
                if (IsSecretMember(name, true)) {
                    value = kMask;
                } else {
                    value = MaskText(value);
                }
            }
        }
        return map;
    }
};

}  // namespace platform
