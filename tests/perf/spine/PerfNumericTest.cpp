// The analyzer's number conversions and the key, time, token and endpoint
// holders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerKey.h"
#include "perf/PerfAnalyzerProtoData.h"
#include "perf/PerfAnalyzerToken.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/PerfNumeric.h"

namespace perftest {
namespace {

using namespace Quorvel::Perf;

// Both conversions run over one table of edge inputs. NaN gives 0 and an infinity of either sign
// gives the smallest int32, while finite values out of range stop at the nearer bound, so 1e10 and
// infinity differ. The last row lies just inside the range: its floor is one below the maximum and
// its ceiling is the maximum itself.
TEST(PerfNumeric, FloorCeilAndSixteenBits) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        std::int32_t floor, ceil;
    } cases[] = {
        {2.5, 2, 3},
        {-2.5, -3, -2},
        {std::nan(""), 0, 0},
        {inf, -2147483648, -2147483648},
        {-inf, -2147483648, -2147483648},
        {1e10, 2147483647, 2147483647},
        {-1e10, -2147483648, -2147483648},
        {2147483646.5, 2147483646, 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloorToInt32(c.x), c.floor) << c.x;
        EXPECT_EQ(CeilToInt32(c.x), c.ceil) << c.x;
    }
    // Low16 wraps where Clamp16 below saturates: 70000 - 65536 = 4464.
    EXPECT_EQ(Low16(70000), 4464);
    // Infinity converts to -2147483648, which is 0x80000000, so its low sixteen bits are all zero.
    EXPECT_EQ(Low16(FloorToInt32(inf)), 0);
    EXPECT_EQ(Low16(-1), 65535);
    EXPECT_EQ(Clamp16(70000), 65535);
    EXPECT_EQ(Clamp16(-5), 0);
    EXPECT_EQ(Clamp16(1234), 1234);
}

TEST(PerfNumeric, TwoDecimalsTiesAwayFromZero) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {{50.125, "50.13"},  {50.0, "50.00"},
                 {50.01f, "50.01"},  {0.005, "0.01"},
                 {-0.125, "-0.13"},  {-0.001, "0.00"},
                 {9.995, "9.99"},  // 9.995 lies below the tie
                 {99.999, "100.00"}, {1234567.891, "1234567.89"}};
    for (const auto& c : cases) EXPECT_EQ(FormatF2(c.v), c.text) << c.v;
}

// The result counts hundredths of a frame per second: a sum of 120 over 2 samples is 60.00 and
// comes back as 6000. With no samples the answer is 1, so a count of zero has a defined result.
TEST(PerfNumeric, AverageFpsInHundredths) {
    EXPECT_EQ(PerfAnalyzer::CountAvgFps(0, 0), 1);
    EXPECT_EQ(PerfAnalyzer::CountAvgFps(59.99f + 60.0f, 2), 5999);
    EXPECT_EQ(PerfAnalyzer::CountAvgFps(120.0f, 2), 6000);
}

// The digest begins with the byte d4, which becomes the lowest byte of the number; that is why the
// constant reads as the digest's first half with its bytes reversed.
TEST(PerfNumeric, GroupHashIsTheDigestsFirstEightBytesLittleEndian) {
    // MD5("") = d41d8cd98f00b204 e9800998ecf8427e
    EXPECT_EQ(PerfAnalyzer::Generate64BitHash(""),
              static_cast<std::int64_t>(0x04b2008fd98c1dd4ull));
}

// Gives all strings the same code, so that each new string after the first has to go through the
// collision path.
std::int32_t ConstantHash(std::string_view) {
    return 42;
}

// A taken code is resolved by counting upwards, so the three strings get 42, 43 and 44 in the
// order in which they were first asked for.
TEST(PerfAnalyzerKeyTest, CollisionsGetTheNextFreeCode) {
    PerfAnalyzerKey::SetHashFunctionForTest(&ConstantHash);
    const auto a = PerfAnalyzerKey::StringToHash("first");
    const auto b = PerfAnalyzerKey::StringToHash("second");
    const auto c = PerfAnalyzerKey::StringToHash("third");
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 43);
    EXPECT_EQ(c, 44);
    // The lookup has to compare the stored strings as well: "second" hashes to 42, which belongs
    // to "first", and must still find its own 43.
    EXPECT_EQ(PerfAnalyzerKey::StringToHash("second"), 43);  // stable
    EXPECT_EQ(PerfAnalyzerKey::GetStringForHash(43), "second");
    EXPECT_EQ(PerfAnalyzerKey::GetStringForHash(99), "");
    // The hash function is static state shared with other tests, so the constant one is taken out
    // again. The rest checks the round trip without relying on a particular code.
    PerfAnalyzerKey::SetHashFunctionForTest(nullptr);
    const auto d = PerfAnalyzerKey::StringToHash("Scripts.Update");
    EXPECT_EQ(PerfAnalyzerKey::StringToHash("Scripts.Update"), d);
    EXPECT_EQ(PerfAnalyzerKey::GetStringForHash(d), "Scripts.Update");
}

TEST(PerfAnalyzerTokenTest, EmptyTokenKeepsTheOldOne) {
    using T = PerfAnalyzerToken;
    EXPECT_TRUE(T::InitToken("abc", T::UploadTypeEnum::Dev));
    // The refused call passes a different upload type as well, so a partial update would show in
    // GetUploadType below.
    EXPECT_FALSE(T::InitToken("", T::UploadTypeEnum::Global));
    EXPECT_EQ(T::GetToken(), "abc");
    EXPECT_EQ(T::GetUploadType(), T::UploadTypeEnum::Dev);
}

TEST(PerfAnalyzerURITest, EndpointsAndSettings) {
    // The final slash matters because paths are appended directly to the base.
    PerfAnalyzerURI::SetReportBaseUrl("https://perf.example.test/");
    EXPECT_EQ(PerfAnalyzerURI::GetUploadUrl(), "https://perf.example.test/1.0/report/upload2");
    EXPECT_EQ(PerfAnalyzerURI::GetFeatureOpenUrl(),
              "https://perf.example.test/1.0/report/get_config");
    EXPECT_EQ(PerfAnalyzerURI::GeUploadImageUrl(),
              "https://perf.example.test/1.0/report/upload_image");
    EXPECT_EQ(PerfAnalyzerURI::GetUrlForUploadType(2), "https://perf.example.test/");
    EXPECT_EQ(PerfAnalyzerURI::GetUrlForProjectKey("x/y"), "https://perf.example.test/x/y");
    // Plain http is accepted for this loopback address but refused for a named host in the list
    // below. The accepted base is set first so that the later check can show that a throw leaves
    // it in place.
    PerfAnalyzerURI::SetReportBaseUrl("http://127.0.0.1:8080/");
    for (const char* refused :
         {"http://perf.example.test/", "https://perf.example.test", "ftp://x/", ""})
        EXPECT_THROW(PerfAnalyzerURI::SetReportBaseUrl(refused), std::invalid_argument) << refused;
    EXPECT_EQ(PerfAnalyzerURI::ReportBaseUrl(), "http://127.0.0.1:8080/");
    PerfAnalyzerURI::SetPerfDogHost("10.0.0.5");
    EXPECT_EQ(PerfAnalyzerURI::GetPerfDogUrl(), "ws://10.0.0.5:6089/client");
    EXPECT_THROW(PerfAnalyzerURI::SetPerfDogHost("host:1/x"), std::invalid_argument);
    PerfAnalyzerURI::SetPerfDogPort(7001);
    EXPECT_EQ(PerfAnalyzerURI::GetPerfDogUrl(), "ws://10.0.0.5:7001/client");
    // 65536 is one past the largest sixteen-bit port number.
    for (const int refused : {0, -1, 65536})
        EXPECT_THROW(PerfAnalyzerURI::SetPerfDogPort(refused), std::invalid_argument) << refused;
    // The port is static and outlives this test, so it is set back to the constant.
    PerfAnalyzerURI::SetPerfDogPort(PerfAnalyzerURI::kPerfDogPort);
    EXPECT_STREQ(PerfAnalyzerProtoData::ProtocolVersion, "0.4.5");
}

}  // namespace
}  // namespace perftest
