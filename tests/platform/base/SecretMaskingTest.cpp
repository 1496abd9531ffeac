/*
 * Checks that secrets are replaced by "***" while the surrounding text stays as it was. Text that
 * parses as JSON is masked member by member, including JSON carried inside strings; other text is
 * scanned for names followed by values. The same name rules serve JSON values, header and
 * parameter maps and URL queries, and IsSecretName exposes the part that depends on the name
 * alone. Very deep input is tried as well, because neither route may use stack in proportion to
 * depth.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/SecretMasking.h"

namespace {

using platform::Json;
using platform::OrderedJson;
using platform::SecretMasking;

// One input and its exact expected output, so a case fails both when a secret survives and when
// something harmless gets masked or reformatted.
struct MaskCase {
    const char* name;
    std::string text;
    std::string masked;
};
// Prints the case by name in failure output, leaving the input text out of the parameter
// description.
void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

class MaskJsonTextTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskJsonTextTest, MasksSecretMembers) {
    EXPECT_EQ(SecretMasking::MaskJsonText(GetParam().text), GetParam().masked);
}

// Inputs that parse as JSON. A secret name masks its whole value, so an object or a number under
// it becomes the string "***". Two names depend on context: "code" is masked when its value is
// text but not when it is a number, and "name" only when an identity number sits in the same
// object, which is why the inner "name":"x" stays. A string that holds JSON is masked inside and
// escaped again at its own level, and a string that merely resembles JSON gets the text rules.
INSTANTIATE_TEST_SUITE_P(
    Json, MaskJsonTextTest,
    ::testing::Values(
        MaskCase{"Tokens", R"({"access_token":"abc","refresh_token":"def","expires_in":7200})",
                 R"({"access_token":"***","refresh_token":"***","expires_in":7200})"},
        MaskCase{"PasswordAndCode",
                 R"({"new_account":"13800000000","password":"5f4dcc3b","chk_code":"1234"})",
                 R"({"new_account":"13800000000","password":"***","chk_code":"***"})"},
        MaskCase{"NumericCodeIsAnErrorCode", R"({"code":1001,"message":"bad"})",
                 R"({"code":1001,"message":"bad"})"},
        MaskCase{"TextCodeIsAVerificationCode", R"({"code":"douyin-oauth"})", R"({"code":"***"})"},
        MaskCase{"IdentityNumber", R"({"id_number":"110101199003070000","name":"张三"})",
                 R"({"id_number":"***","name":"***"})"},
        MaskCase{"NameBesideAnIdentityNumberOnly", R"({"name":"张三","ID_NUMBER":"1","k":{"name":"x"}})",
                 R"({"name":"***","ID_NUMBER":"***","k":{"name":"x"}})"},
        MaskCase{"AuthorizationHeader",
                 R"({"Authorization":"Bearer abc","Content-Type":"application/json"})",
                 R"({"Authorization":"***","Content-Type":"application/json"})"},
        MaskCase{"CaseAndDashesIgnored", R"([{"PassWord":"p"},{"X-Auth-Token":"t"}])",
                 R"([{"PassWord":"***"},{"X-Auth-Token":"***"}])"},
        MaskCase{"NestedValueMaskedWhole", R"({"data":{"token":{"access_token":"a"},"uid":"u"}})",
                 R"({"data":{"token":"***","uid":"u"}})"},
        MaskCase{
            "JsonInsideAString",
            R"({"statusCode":200,"headers":"{\"Set-Cookie\":\"s=1\"}","body":"{\"access_token\":\"abc\"}"})",
            R"({"statusCode":200,"headers":"{\"Set-Cookie\":\"***\"}","body":"{\"access_token\":\"***\"}"})"},
        MaskCase{"JsonInsideAStringInsideAString",
                 R"({"body":"{\"data\":\"{\\\"token\\\":\\\"t\\\",\\\"n\\\":1}\"}"})",
                 R"({"body":"{\"data\":\"{\\\"token\\\":\\\"***\\\",\\\"n\\\":1}\"}"})"},
        MaskCase{"PaymentParameters",
                 R"({"order_id":"o1","receipt":"r","prepare_id":"p","pay_method":"m","alipay_method":"a",)"
                 R"("wechat_params":{"sign":"s"},"extend_wechat":{"k":1},"tx_id":"t"})",
                 R"({"order_id":"o1","receipt":"***","prepare_id":"***","pay_method":"***","alipay_method":"***",)"
                 R"("wechat_params":"***","extend_wechat":"***","tx_id":"t"})"},
        MaskCase{
            "MoreSecretNames",
            R"({"identity_card":"1","id_card_no":"2","jwt":"3","ticket":"4","otp":"5","session":"6","ticket_id":7})",
            R"({"identity_card":"***","id_card_no":"***","jwt":"***","ticket":"***","otp":"***","session":"***","ticket_id":7})"},
        MaskCase{"AccountLoginCredentials",
                 R"({"user":"apple-user","authorization_code":"c1","identity_token":"t1",)"
                 R"("kid":"k1","mac_key":"m1","guest_id":"g1","channel":"pc","guest":true})",
                 R"({"user":"apple-user","authorization_code":"***","identity_token":"***",)"
                 R"("kid":"***","mac_key":"***","guest_id":"***","channel":"pc","guest":true})"},
        MaskCase{"BridgePayloads",
                 R"({"rawData":"{\"code\":\"600000\",\"token\":\"t\"}","signature":"s",)"
                 R"("accessKeyId":"ABC_1","accessKeySecret":"DEF_2","endPoint":"https://e","email":"a@b.c"})",
                 R"({"rawData":"***","signature":"***","accessKeyId":"***","accessKeySecret":"***",)"
                 R"("endPoint":"https://e","email":"a@b.c"})"},
        MaskCase{"ByteOrderMarkDropped", "\xEF\xBB\xBF{\"token\":\"abc\"}", R"({"token":"***"})"},
        MaskCase{"ByteOrderMarkInACarriedBody",
                 "{\"statusCode\":200,\"body\":\"\xEF\xBB\xBF{\\\"token\\\":\\\"abc\\\"}\"}",
                 R"({"statusCode":200,"body":"{\"token\":\"***\"}"})"},
        MaskCase{"FreeTextInAString",
                 R"({"statusCode":502,"body":"<p>upstream said token=abc; password: hunter2</p>"})",
                 R"({"statusCode":502,"body":"<p>upstream said token=***; password: ***</p>"})"},
        MaskCase{"NearJsonInAString", R"({"body":"{\"ticket\":\"t1\", broken"})",
                 R"({"body":"{\"ticket\":\"***\", broken"})"},
        MaskCase{"PlainTextString", R"("hello world")", R"("hello world")"}),
    [](const auto& info) { return std::string(info.param.name); });

// Inputs that do not parse, so names are searched in the raw text. The value's own quoting is
// kept, be it double, single or backslash-escaped, and a bare JSON number such as 42 becomes a
// quoted "***". Form values end at '&', while a header value runs to the end of its line, spaces
// included: "Bearer abc" goes as a whole. A name has to stand alone, so "mytoken" and "tokenizer"
// do not match. Valid JSON of more than 300 levels also lands here, as it is past the parser's
// depth limit.
INSTANTIATE_TEST_SUITE_P(
    NotJson, MaskJsonTextTest,
    ::testing::Values(
        MaskCase{"BrokenJson", R"({"password": "x", "token":42, broken)",
                 R"({"password": "***", "token":"***", broken)"},
        MaskCase{"ByteOrderMarkThenBrokenJson", "\xEF\xBB\xBF{\"jwt\":\"a.b.c\",",
                 R"({"jwt":"***",)"},
        MaskCase{"EscapedJsonSeenRaw", R"({"body":"{\"access_token\":\"abc\",\"n\":1}", cut)",
                 R"({"body":"{\"access_token\":\"***\",\"n\":1}", cut)"},
        MaskCase{"FormBody", "phone=138&sms_code=1234&session=s1&x=1",
                 "phone=138&sms_code=***&session=***&x=1"},
        MaskCase{"HeaderLines", "Authorization: Bearer abc\r\nSet-Cookie: s=1\r\nX-A: 1",
                 "Authorization: ***\r\nSet-Cookie: ***\r\nX-A: 1"},
        MaskCase{"SingleQuoted", "{'otp': '123456', 'n': 1", "{'otp': '***', 'n': 1"},
        MaskCase{"NumericCodeAfterColonStays", "code: 1001, code: abc, code=1234",
                 "code: 1001, code: ***, code=***"},
        MaskCase{"NameInsideAWordIsNoName", "tokenizer says mytoken is fine",
                 "tokenizer says mytoken is fine"},
        MaskCase{"TooDeepJsonMaskedAsText",
                 std::string(300, '[') + R"({"password":"p"})" + std::string(300, ']'),
                 std::string(300, '[') + R"({"password":"***"})" + std::string(300, ']')},
        MaskCase{"PlainText", "hello world", "hello world"}, MaskCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SecretMaskingTest, DeepTextCostsNoStack) {
    // About 100 KB nested 50,000 levels, a secret at the bottom.
    std::string text;
    for (int i = 0; i < 50000; ++i) text += "{\"a\":";
    text += R"({"token":"abc"})";
    for (int i = 0; i < 50000; ++i) text += "}";
    // 50,001 levels cannot be parsed under the limit, so this goes through the text scan, which
    // must get to the innermost object without recursing.
    const std::string masked = SecretMasking::MaskJsonText(text);
    EXPECT_EQ(masked.find("abc"), std::string::npos);
    EXPECT_NE(masked.find(R"({"token":"***"})"), std::string::npos);
    // "abc" and "***" are equally long, so an equal size shows that nothing was lost or added
    // along the way.
    EXPECT_EQ(masked.size(), text.size());
}

TEST(SecretMaskingTest, DeepValueMaskedWithoutRecursion) {
    OrderedJson value = {{"token", "abc"}, {"n", 1}};
    // Each pass wraps the value in a one-element array. Moving it matters: a copy per pass would
    // walk the ever deeper value again each time. The depth limit applies to parsing only, so a
    // value built in memory can go far beyond it.
    for (int i = 0; i < 100000; ++i) value = OrderedJson::array({std::move(value)});
    const OrderedJson masked = SecretMasking::MaskJson(value);
    const OrderedJson* bottom = &masked;
    int levels = 0;
    // Walks down by pointer in a loop, so the check itself neither copies the value nor recurses.
    while (bottom->is_array()) {
        bottom = &bottom->at(0);
        ++levels;
    }
    EXPECT_EQ(levels, 100000);
    EXPECT_EQ(*bottom, (OrderedJson{{"token", "***"}, {"n", 1}}));
}

TEST(SecretMaskingTest, HeaderAndParameterMaps) {
    const std::map<std::string, std::string> headers = {{"Authorization", "Bearer abc"},
                                                        {"app_id", "1"},
                                                        {"Content-Type", "application/json"},
                                                        {"Location", "https://h.test/a?ticket=t"}};
    // "Location" is not a secret name, but its value is still searched as text, which is how the
    // ticket in the URL gets masked.
    EXPECT_EQ(SecretMasking::MaskMap(headers),
              (std::map<std::string, std::string>{{"Authorization", "***"},
                                                  {"app_id", "1"},
                                                  {"Content-Type", "application/json"},
                                                  {"Location", "https://h.test/a?ticket=***"}}));

    // Parameters keep their order, so the results below can be addressed by index.
    const std::vector<std::pair<std::string, OrderedJson>> parameters = {
        {"password", "5f4dcc3b"},
        {"code_category", 1},
        {"extra", {{"sms_code", "1234"}, {"n", 1}}}};
    const auto masked = SecretMasking::MaskMap(parameters);
    EXPECT_EQ(masked[0].second, "***");
    EXPECT_EQ(masked[1].second, 1);
    // "extra" is not secret itself, so its object is kept and only the secret member inside is
    // masked.
    EXPECT_EQ(masked[2].second.dump(), R"({"sms_code":"***","n":1})");
}

TEST(SecretMaskingTest, UnorderedJsonValues) {
    const Json value = Json::parse(R"({"b":{"otp":"1"},"a":["x",{"pwd":2}]})");
    // The keys come out sorted because Json orders them, not because of the masking. The number
    // under "pwd" becomes text, and the plain array element is left alone.
    EXPECT_EQ(SecretMasking::MaskJson(value).dump(),
              R"({"a":["x",{"pwd":"***"}],"b":{"otp":"***"}})");
}

TEST(SecretMaskingTest, UrlQueries) {
    // Only values inside the query change; the path before it and the fragment after it are kept.
    EXPECT_EQ(
        SecretMasking::MaskUrlQuery("https://h.test/v1/a?phone=138&sms_code=1234&token=abc#top"),
        "https://h.test/v1/a?phone=138&sms_code=***&token=***#top");
    // %77 is 'w', so names are decoded before they are compared, yet the output keeps the name as
    // it was written. A parameter without '=' has no value to mask.
    EXPECT_EQ(SecretMasking::MaskUrlQuery("https://h.test/v1/a?pass%77ord=x&flag"),
              "https://h.test/v1/a?pass%77ord=***&flag");
    EXPECT_EQ(SecretMasking::MaskUrlQuery("https://h.test/v1/a"), "https://h.test/v1/a");
    // An empty query keeps its question mark.
    EXPECT_EQ(SecretMasking::MaskUrlQuery("https://h.test/v1/a?"), "https://h.test/v1/a?");
}

TEST(SecretMaskingTest, SecretNames) {
    // Case, hyphens and underscores make no difference, so "refreshToken", "auth-code" and
    // "ID_CARD" are recognised in the spelling they arrive in.
    for (const char* name :
         {"authorization", "password", "new_password", "access_token", "refreshToken",
          "chk_code",      "sms_code", "wx_code",      "authCode",     "auth-code",
          "id_number",     "ID_CARD",  "mac_key",      "Cookie",       "identity_card",
          "id-card-no",    "JWT",      "ticket",       "otp",          "Session"}) {
        EXPECT_TRUE(SecretMasking::IsSecretName(name)) << name;
    }
    // Near misses: "kids", "ticket_id" and "session_count" contain a secret name but are not one.
    // "code" and "name" are absent from the name rule because the value's type or a neighbouring
    // member decides about them, which a name alone cannot tell.
    for (const char* name : {"code", "code_category", "message", "user_id", "device_id", "app_id",
                             "name", "kids", "ticket_id", "session_count", "guest"}) {
        EXPECT_FALSE(SecretMasking::IsSecretName(name)) << name;
    }
    // Login credentials of the account requests.
    for (const char* name : {"authorization_code", "authorizationCode", "kid", "KID", "guest_id",
                             "guest-id", "guestId", "signature", "accessKeyId", "rawData"}) {
        // "guest_id" counts as a credential although "guest" in the list above does not, so the
        // shorter name must not be used to match the longer one or the reverse.
        EXPECT_TRUE(SecretMasking::IsSecretName(name)) << name;
    }
}

}  // namespace
