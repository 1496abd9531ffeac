// Preset properties, record words, typed preferences and the helpers
// nothing in this build calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "analytics/ZeltoReportVerifyUtils.h"
#include "analytics/variant/Constants.h"
#include "analytics/variant/PlayerPfsUtils.h"
#include "analytics/variant/PresetProperty.h"
#include "analytics/variant/ReportEvent.h"
#include "tests/support/PlayerFixture.h"

namespace {

using namespace Quorvel::Analytics;
using platform::OrderedJson;

// The engine facts are fixed before the Player is made, so the property sets can be compared with
// exact texts whatever machine runs the tests.
class PresetTest : public testsupport::PlayerFixture {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto o = PlayerFixture::MakeOptions();
        o.facts.engineName = "Quorvel";
        o.facts.systemMemorySizeMB = 16100;
        o.facts.processorType = "Test CPU";
        o.facts.processorCount = 8;
        o.facts.deviceModel = "Model X";
        o.facts.deviceName = "host-1";
        o.facts.operatingSystem = "Linux 6";
        o.facts.graphicsDeviceVendor = "Vendor";
        o.facts.screenWidth = 1280;
        o.facts.screenHeight = 720;
        o.facts.reachability = platform::InternetReachability::ReachableViaCarrierDataNetwork;
        return o;
    }
};

// Gives the keys in the order in which they were inserted, so the comparison also fails when only
// the order changes.
std::vector<std::string> Keys(const OrderedJson& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

TEST_F(PresetTest, SetsAreBuiltFromTheEngineFactsInOrder) {
    // The fixture's reachability value becomes the word "carrier", and the vendor of the graphics
    // device is used as the manufacturer.
    const auto sys = PresetProperty::SysProperty();
    EXPECT_EQ(Keys(sys), (std::vector<std::string>{
                             "#sdk_type", "#sdk_version", "#client_version", "#simulator", "#network",
                             "#carrier", "#system_language", "#zone_offset", "#channel",
                             "#os_platform", "#device_id", "#os_version", "#device_model",
                             "#manufacturer"}));
    EXPECT_EQ(sys["#sdk_type"], "Quorvel");
    EXPECT_EQ(sys["#network"], "carrier");
    // The platform is given as "Android" even though the operating system fact says "Linux 6".
    EXPECT_EQ(sys["#os_platform"], "Android");
    EXPECT_EQ(sys["#manufacturer"], "Vendor");
    const auto base = PresetProperty::DeviceBaseProperty();
    // Memory is given in whole gigabytes, rounded down: 16100 / 1024 is about 15.7 and becomes 15.
    // Disk capacity and CPU frequency have no fact behind them here and are written as 0.
    EXPECT_EQ(base.dump(),
              R"({"#ram_capacity":15,"#cpu_model":"Test CPU","#disk_capacity":0,"#device_name":"host-1","#cpu_frequency":0,"#cpu_core_count":8})");
    EXPECT_EQ(PresetProperty::ScreenProperty().dump(), R"({"#screen_height":720,"#screen_width":1280})");
    EXPECT_EQ(PresetProperty::PresetDataProperty().dump(), "{}");
    EXPECT_EQ(PresetProperty::CurrentTimeIntervalSince1970(), Clock().UtcNowMs());
}

TEST_F(PresetTest, SettersAndTheirEdgeCases) {
    PresetProperty::SetUserID("u");
    EXPECT_EQ(PresetProperty::UserID(), "u");
    // An empty user id is accepted and clears the old one, in contrast to the empty CPU name
    // below, which is ignored.
    PresetProperty::SetUserID("");
    EXPECT_EQ(PresetProperty::UserID(), "");
    EXPECT_FALSE(PresetProperty::SysProperty().contains("#user_id"));
    // Widths are rounded up: the nearest whole number to 1079.2 would be 1079, but 1080 is
    // expected from both the property set and the getter.
    PresetProperty::SetScreenWidth(1079.2);
    EXPECT_EQ(PresetProperty::ScreenProperty()["#screen_width"], 1080);
    EXPECT_EQ(PresetProperty::ScreenWidth(), 1080.0);
    PresetPropertyWarpper::UpdateCPU("");
    EXPECT_EQ(PresetProperty::DeviceBaseProperty()["#cpu_model"], "Test CPU");
    PresetPropertyWarpper::UpdateCPU("New CPU");
    EXPECT_EQ(PresetProperty::DeviceBaseProperty()["#cpu_model"], "New CPU");
    // Memory set by hand is kept as given, fraction included, unlike the value derived from the
    // engine facts. The third argument replaces the platform word.
    PresetProperty::SetDeviceInfo("m", "b", "p", "s", 3.5);
    EXPECT_EQ(PresetProperty::DeviceBaseProperty()["#ram_capacity"], 3.5);  // raw here
    PresetProperty::SetClientVersion("9.9");
    const auto sys = PresetProperty::SysProperty();
    EXPECT_EQ(sys["#client_version"], "9.9");
    EXPECT_EQ(PresetProperty::DeviceProperty()["#client_version"], "9.9");
    EXPECT_EQ(sys["#os_platform"], "p");
    // With an empty language the getter still answers "English", so no blank value is reported.
    PresetPropertyWarpper::UpdateSystemLanguage("");
    EXPECT_EQ(PresetProperty::LanguageValue(), "English");
}

// The offset leaves daylight saving out, so the expected values hold on any date: New York stays
// at -5 in summer, when its clocks show -4, and Adelaide at 9.5. Half-hour zones need the
// fractional type.
TEST(ZoneOffsetTest, StandardOffsetInHoursForSeveralZones) {
    const struct {
        const char* tz;
        double hours;
    } cases[] = {{"UTC", 0.0}, {"Asia/Shanghai", 8.0}, {"America/New_York", -5.0},
                 {"Asia/Kolkata", 5.5}, {"Australia/Adelaide", 9.5}, {"America/St_Johns", -3.5}};
    const char* old = std::getenv("TZ");
    // The text is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::string saved = old ? old : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        setenv("TZ", c.tz, 1);
        // The zone has to be read afresh on each call, or every case after the first would repeat
        // its answer.
        EXPECT_DOUBLE_EQ(PresetProperty::GetZoneOffset(), c.hours);
    }
    // A variable that was not set before is removed and not left empty, since an empty TZ means
    // UTC and not the system's zone.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // The C library caches the zone, so it is told to read the restored variable for the tests
    // that follow.
    tzset();
}

TEST(PresetWordsTest, NetworkAndRecordWords) {
    EXPECT_EQ(PresetProperty::NetworkWord(platform::InternetReachability::ReachableViaLocalAreaNetwork), "wifi");
    EXPECT_EQ(PresetProperty::NetworkWord(platform::InternetReachability::NotReachable), "none");
    // Numbers outside the enumerations give an empty word instead of an error, here and in the two
    // checks of the same kind below.
    EXPECT_EQ(PresetProperty::NetworkWord(static_cast<platform::InternetReachability>(9)), "");
    EXPECT_EQ(MutationOperateWord(ZeltoDBMutationOperate::SetOnce), "setOnce");
    EXPECT_EQ(MutationOperateWord(static_cast<ZeltoDBMutationOperate>(7)), "");
    EXPECT_EQ(MutationTypeWord(ZeltoDBMutationType::Device), "DeviceMutation");
    EXPECT_EQ(MutationTypeWord(static_cast<ZeltoDBMutationType>(0)), "");
}

TEST_F(PresetTest, RecordsAreStampedAndVerified) {
    ReportEvent e("n", JsonText(R"({"a":{"b":1},"c":2})"));
    EXPECT_EQ(e.Time, Clock().UtcNowMs());
    // Verify is the step that removes nested objects: "a" goes and "c" stays.
    e.Verify();
    EXPECT_EQ(e.RawPropValue(), R"({"c":2})");
    // Empty text counts as no properties and is written as an empty object.
    EXPECT_EQ(ReportEvent("n", JsonText("")).RawPropValue(), "{}");
    ReportMutationEvent m(ZeltoDBMutationType::User, ZeltoDBMutationOperate::Add, JsonText(""));
    EXPECT_EQ(m.MutationTypeValue(), "UserMutation");
    EXPECT_EQ(m.MutationOperateValue(), "add");
}

TEST_F(PresetTest, PlayerPfsUtilsKeepsThreeTypesAndReadsOthersAsDefault) {
    PlayerPfsUtils::Save<std::int32_t>("i", 42);
    PlayerPfsUtils::Save<float>("f", 1.5f);
    PlayerPfsUtils::Save<std::string>("s", "text");
    // A double is not one of the kept types, so the call stores nothing and Exist answers false
    // for it.
    PlayerPfsUtils::Save<double>("d", 2.5);
    PlayerPfsUtils::Save<std::int32_t>("", 1);
    EXPECT_EQ(PlayerPfsUtils::Get<std::int32_t>("i"), 42);
    EXPECT_EQ(PlayerPfsUtils::Get<float>("f"), 1.5f);
    EXPECT_EQ(PlayerPfsUtils::Get<std::string>("s"), "text");
    EXPECT_FALSE(PlayerPfsUtils::Exist("d"));
    // Reading never converts between types: a stored 42 comes back as neither 42.0 nor "42", only
    // as the default of the type asked for.
    EXPECT_EQ(PlayerPfsUtils::Get<double>("i"), 0.0);
    EXPECT_EQ(PlayerPfsUtils::Get<std::string>("i"), "");   // another type: the default
    EXPECT_EQ(PlayerPfsUtils::Get<std::int32_t>("s"), 0);
    EXPECT_EQ(PlayerPfsUtils::Get<float>("i"), 0.0f);
    EXPECT_EQ(PlayerPfsUtils::Get<std::int32_t>("never"), 0);
    PlayerPfsUtils::Delete("i");
    EXPECT_FALSE(PlayerPfsUtils::Exist("i"));
    // Kept across a restart once saved; a text that looks tagged stays a text.
    P().Prefs().SetString("tagged", "\x1F" "i:5");
    // Writes the preferences out before the restart, since the values read below have to come from
    // what was saved.
    P().Prefs().Save();
    RestartPlayer();
    EXPECT_EQ(PlayerPfsUtils::Get<float>("f"), 1.5f);
    // The text was written straight to Prefs, without the type marking that Save adds, so it must
    // come back whole and must not be taken for the number 5.
    EXPECT_EQ(PlayerPfsUtils::Get<std::string>("tagged"), "\x1F" "i:5");
    EXPECT_EQ(PlayerPfsUtils::Get<std::int32_t>("tagged"), 0);
}

TEST_F(PresetTest, VerifyUtilsWarnWithTheirTexts) {
    const std::string* none = nullptr;
    EXPECT_FALSE(ZeltoReportVerifyUtils::VerifyEventName(none));
    EXPECT_FALSE(ZeltoReportVerifyUtils::VerifyEventName(std::string()));
    // A missing dictionary is fine because properties are optional, while a missing or empty event
    // name is refused.
    EXPECT_TRUE(ZeltoReportVerifyUtils::VerifyDictionaryValue(nullptr));
    // One dictionary holds four faults: an empty key, a null value, a null at index 1 of a list
    // and a null inside a nested object. All four must be logged, so checking has to go on after
    // the first.
    const auto props = OrderedJson::parse(R"({"":1,"n":null,"l":[1,null],"d":{"x":null}})");
    EXPECT_FALSE(ZeltoReportVerifyUtils::VerifyDictionaryValue(&props));
    EXPECT_TRUE(Logs().Contains("[ ZeltoDB ] eventName null or empty please check!"));
    EXPECT_TRUE(Logs().Contains("[ ZeltoDB ] key is null,please check !"));
    EXPECT_TRUE(Logs().Contains(
        "[ ZeltoDB ] key n value  did not match one of: numeric、bool、string、list、dictionary, please check !"));
    EXPECT_TRUE(Logs().Contains("[ ZeltoDB ] key l list index 1 is null, please check!"));
    // A fault inside a nested object is reported under the inner key alone, without the outer "d".
    EXPECT_TRUE(Logs().Contains("[ ZeltoDB ] key x value "));
}

TEST(JsonHelpersTest, ReaderAsTheTokenReaderReadsIt) {
    const struct {
        const char* text;
        const char* dictionary;
    } cases[] = {
        {R"({"a":1,"b":{"c":[1,{"d":true}]},"e":null})", R"({"a":1,"b":{"c":[1,{"d":true}]},"e":null})"},
        // An object under an empty name is read into the enclosing one and
        // its end token ends the enclosing object too.
        {R"({"a":1,"":{"b":2},"c":3})", R"({"a":1,"b":2})"},
        // An array under an empty name: its values land under "".
        {R"({"":[1,2],"z":0})", R"({"":2,"z":0})"},
    };
    // In the second case "b" lands beside "a", the inner closing brace then ends the whole object,
    // and "c" is never read. In the third, 1 and then 2 are stored under the empty name, so 2
    // remains, and "z" is still read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JsonReaderUtils::Parse(c.text).dump(), c.dictionary);
    }
    // Text that breaks off before a value is an error and gives no partial result.
    EXPECT_ANY_THROW(JsonReaderUtils::Parse("{\"a\":"));
}

TEST(JsonHelpersTest, WriterIsCompactAndGivesEmptyOnFailure) {
    auto d = OrderedJson::parse(R"({"b":[{"x":1}],"a":"t"})");
    EXPECT_EQ(JsonWriterUtils::ConvertDictionaryToJson(d), R"({"b":[{"x":1}],"a":"t"})");
    // The byte 0xff never occurs in valid UTF-8, so the text cannot be written. The failure comes
    // back as an empty string and not as an exception, whether the bad text is the whole value or
    // sits inside an object.
    EXPECT_EQ(JsonWriterUtils::ConvertDictionaryToJson(OrderedJson("\xff")), "");
    OrderedJson bad = OrderedJson::object();
    bad["k"] = "\xff";  // invalid UTF-8 cannot be written
    EXPECT_EQ(JsonWriterUtils::ConvertDictionaryToJson(bad), "");
}

TEST(ConstantsTest, StoreAndTuningValues) {
    // The name decides which file is opened, so changing it would leave records stored under the
    // old name unsent.
    EXPECT_STREQ(Constants::DATA_BASE_NAME, "zeltodb_ver_1.db");
    // Given in milliseconds: 15 days are 1,296,000,000.
    EXPECT_EQ(Constants::DEFAULT_DB_EXPIRE_TIME, 15LL * 24 * 3600 * 1000);
    EXPECT_EQ(Constants::DEFAULT_DB_SIZE_LIMIT, 32 * 1024 * 1024);
    EXPECT_STREQ(Constants::VALUE_API_URL, "/v1/collect");
}

}  // namespace
