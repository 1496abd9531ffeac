#pragma once
// Masking of secrets in texts that go into log lines. A member, header or
// parameter is secret when its name (ASCII case ignored, '-' read as '_')
//   - is "authorization", or a verification code ("chk_code", "sms_code",
//     "verify_code", "verification_code", "bind_account_code", "wx_code",
//     "auth_code" (an authorization code: "authCode" of the Apple login),
//     and "code" when its value is a text: a numeric "code" is an error code),
//     or an identity number ("id_number", "id_no", "id_card", "idcard",
//     "identity_number", "identity_no"), or "mac_key";
//   - or contains "password", "passwd", "pwd", "token", "secret" or "cookie".
// Its value is replaced by "***". Texts inside JSON strings that are JSON
// themselves (a body carried as a string) are masked too.
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/Json.h"

namespace Quorvel::Sdk::Core {

class SecretMasking {
public:
    static constexpr const char* kMask = "***";

    // Secret whatever its value.
    static bool IsSecretName(std::string_view name);
    // Secret with a value of this kind ("code" only with a text value).
    static bool IsSecretMember(std::string_view name, bool valueIsText);

    // A JSON text with every secret member masked, written compact. Text that
    // is not JSON is masked member by member where it looks like JSON
    // ("name": value) and otherwise left as it is.
    static std::string MaskJsonText(std::string_view text);
    static platform::OrderedJson MaskJson(const platform::OrderedJson& value);
    static platform::Json MaskJson(const platform::Json& value);
    // A URL whose query values of secret names are masked.
    static std::string MaskUrlQuery(std::string_view url);

    // A copy of a header or parameter map (std::map, a vector of pairs, ...)
    // with secret values masked; JSON values are masked inside as well.
    template <class Map>
    static Map MaskMap(Map map) {
        for (auto& [name, value] : map) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, platform::OrderedJson> ||
                          std::is_same_v<Value, platform::Json>) {
                value = IsSecretMember(name, value.is_string()) ? Value(kMask) : MaskJson(value);
            } else {
                if (IsSecretMember(name, true))
                    value = kMask;
            }
        }
        return map;
    }
};

}  // namespace Quorvel::Sdk::Core
