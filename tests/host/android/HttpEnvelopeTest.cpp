/*
 * Checks two ways of reading the same HTTP envelope text against each other. Each text goes
 * through the plain reader, the document reader and the combined ParseEnvelope, and the results
 * are turned into one string by a helper so that requests and errors can be compared alike. The
 * document reader serves as the reference: where the plain reader gives a request it must match,
 * and ParseEnvelope must match for every text in the table. A second test fixes how seconds in the
 * text become the request's milliseconds.
 */
#include "host/android/HttpEnvelope.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

using host::android::ParseEnvelope;
using host::android::detail::ParseEnvelopeDocument;
using host::android::detail::ReadPlainEnvelope;
using platform::HttpRequest;

// Flattens either outcome into one comparable line. Method, URL, timeout in milliseconds and
// headers in stored order all take part, so a difference in any of them fails the comparison. An
// absent body gives " no body" while an empty one gives " body=", which keeps the two apart.
std::string Describe(const std::variant<HttpRequest, std::string>& result) {
    if (const auto* error = std::get_if<std::string>(&result)) {
        return "error: " + *error;
    }
    const auto& r = std::get<HttpRequest>(result);
    std::string text = r.method + " " + r.url + " timeout=" + std::to_string(r.timeout.count());
    for (const auto& [name, value] : r.headers) {
        text += " [" + name + "=" + value + "]";
    }
    text += r.body ? " body=" + *r.body : " no body";
    return text;
}

// The plain reader takes what the SDK writes and gives exactly the request
// of the document reader; every other text is left to the document reader,
// so the answer (also each error text) is the same as before.
TEST(HttpEnvelopeTest, PlainReaderAgreesWithTheDocumentReader) {
    const struct {
        std::string text;
        bool plain;  // read without the document
    } cases[] = {
        {R"({"url":"http://127.0.0.1:1/v1/a","method":"POST","timeout":15.0,"body":"{\"a\":1}",)"
         R"("headers":{"Content-Type":"application/json","sign":"ab\"c\\\u00e9\n"}})",
         true},
        {R"({"url":"u","method":"GET","timeout":2})", true},
        {R"({"url":"u","method":"GET","timeout":0.0005,"headers":{}})", true},
        {R"({"url":"u","method":"GET","timeout":0,"headers":null,"body":null})", true},
        {R"({"url":"u","method":"GET","timeout":1e9,"body":""})", true},
        {R"(  {"method":"PUT","url":"u"}  )", false},  // leading space: left to the document
        {R"({"url":"u","method":"GET","timeout":18446744073709551615})", true},
        {"\xEF\xBB\xBF{\"url\":\"u\",\"method\":\"GET\"}", false},
        {R"({"url":"u","method":"GET","url":"v"})", false},
        {R"({"url":"u","method":"GET","headers":{"a":"1","a":"2"}})", false},
        {R"({"url":"u","method":"GET","headers":{"a":"1"},"headers":{"b":"2"}})", false},
        {R"({"url":"u","method":"GET","extra":[1,{"x":2}]})", false},
        {R"({"url":"u","method":"GET","timeout":-1})", false},
        {R"({"url":"u","method":"GET","timeout":"15"})", false},
        {R"({"url":"u","method":"GET","timeout":null})", false},
        {R"({"url":"u","method":"GET","headers":{"a":1}})", false},
        {R"({"url":"u","method":"GET","headers":{"a":{"b":"c"}}})", false},
        {R"({"url":"u","method":"GET","headers":"a"})", false},
        {R"({"url":"u","method":"GET","body":{"a":1}})", false},
        {R"({"url":"u","method":"GET","body":true})", false},
        {R"({"url":"u"})", false},
        {R"({"method":"GET"})", false},
        {R"({"url":1,"method":"GET"})", false},
        {R"({"url":"u","method":"GET"} x)", false},
        {R"({"url":"u","method":"GET")", false},
        {"{\"url\":\"u\xff\",\"method\":\"GET\"}", false},
        {R"(["url","u"])", false},
        {"", false},
        {"{}", false},
    };
    for (const auto& c : cases) {
        const auto plain = ReadPlainEnvelope(c.text);
        EXPECT_EQ(plain.has_value(), c.plain) << c.text;
        const auto reference = ParseEnvelopeDocument(c.text);
        // A text the plain reader declines has no request to compare, so it is checked through
        // ParseEnvelope alone, error text included.
        if (plain) {
            EXPECT_EQ(Describe(*plain), Describe(reference)) << c.text;
        }
        EXPECT_EQ(Describe(ParseEnvelope(c.text)), Describe(reference)) << c.text;
    }
}

TEST(HttpEnvelopeTest, TimeoutIsCutToADayAndNeverZero) {
    // Seconds in, milliseconds out. Zero takes the default of 15000; 0.0001 s is 0.1 ms and is
    // raised to 1, not cut to 0; 100000 s would be 100000000 ms and is held at 86400000, one day.
    const struct {
        const char* timeout;
        long long ms;
    } cases[] = {{"15.0", 15000}, {"0", 15000}, {"0.0001", 1}, {"1.5", 1500},
                 {"100000", 86400000}, {"2", 2000}};
    for (const auto& c : cases) {
        const std::string text =
            std::string(R"({"url":"u","method":"GET","timeout":)") + c.timeout + "}";
        const auto request = ReadPlainEnvelope(text);
        ASSERT_TRUE(request) << text;
        EXPECT_EQ(request->timeout.count(), c.ms) << text;
    }
}

}  // namespace
