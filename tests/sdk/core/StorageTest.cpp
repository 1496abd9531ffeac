/*
 * Checks how values are turned into JSON text, stored on the Android side and read back. Most
 * tests go through the typed Set and Get of the storage module and look at or plant the raw text
 * beneath it through CoreWrapper, so that encoding and decoding are tested apart. The rule they
 * share is that a read never fails towards the caller: a text that cannot be read as the asked
 * type gives the default. One test swaps in a kit that throws, to reach the failure paths.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/android/CoreWrapper.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Core;

struct Account {
    std::string name;
    int level = 0;
    bool operator==(const Account&) const = default;
};
// A template over the JSON type, so that it also serves the ordered one. The stored text has
// "name" before "level", which is insertion order; nlohmann's default object type would sort
// "level" first.
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void to_json(J& j, const Account& a) {
    j = J{{"name", a.name}, {"level", a.level}};
}
// A member that does not fit its type spoils the whole record, so Get returns the caller's default
// and never a half-filled Account.
void from_json(const platform::Json& j, Account& a) {
    ReadMember(j, "name", a.name);
    ReadMember(j, "level", a.level);
}

// Storage through the process's kit and the Linux Android side's SQLite store.
class StorageTest : public testsupport::SdkFixture {
protected:
    IRegisterDataStorage& Storage() { return *ZeltoDataStorage::Service(); }
    // Bypasses the decoding: nullopt means there is no such key, which differs from a key holding
    // an empty text.
    std::optional<std::string> Raw(const std::string& key) {
        return host::android::CoreWrapper::Instance().StorageGet(key);
    }
    // Plants text that Set itself would not write, such as broken JSON.
    void WriteRaw(const std::string& key, const std::string& text) {
        host::android::CoreWrapper::Instance().StorageSet(key, text);
    }
};

TEST_F(StorageTest, ValuesAreStoredAsCompactJsonText) {
    Storage().Set<std::string>("s", "abc");
    Storage().Set("b", true);
    Storage().Set("i", 5);
    // This is 2^53 + 1, which a double cannot hold; a detour through one would come back as
    // 9007199254740992.
    Storage().Set<std::int64_t>("l", 9007199254740993LL);
    Storage().Set("d", 1.5);
    Storage().Set("r", Account{"小明", 3});
    Storage().Set("v", std::vector<std::string>{"a", "b"});
    // A null pointer is stored as the text null; the key exists afterwards.
    Storage().Set<std::shared_ptr<Account>>("n", nullptr);

    EXPECT_EQ(Raw("s"), "\"abc\"");
    EXPECT_EQ(Raw("b"), "true");
    EXPECT_EQ(Raw("i"), "5");
    EXPECT_EQ(Raw("l"), "9007199254740993");
    EXPECT_EQ(Raw("d"), "1.5");
    EXPECT_EQ(Raw("r"), R"({"name":"小明","level":3})");
    EXPECT_EQ(Raw("v"), R"(["a","b"])");
    EXPECT_EQ(Raw("n"), "null");

    EXPECT_EQ(Storage().Get<std::string>("s", "default"), "abc");
    EXPECT_EQ(Storage().Get("b", false), true);
    EXPECT_EQ(Storage().Get<std::int64_t>("i", 0), 5);  // written as int, read as long
    EXPECT_EQ(Storage().Get<std::int64_t>("l", 0), 9007199254740993LL);
    EXPECT_EQ(Storage().Get("d", 0.0), 1.5);
    EXPECT_EQ(Storage().Get("r", Account{}), (Account{"小明", 3}));
    EXPECT_EQ(Storage().Get("v", std::vector<std::string>{}), (std::vector<std::string>{"a", "b"}));
}

TEST_F(StorageTest, MissingEmptyAndUnreadableTextsGiveTheDefaultSilently) {
    WriteRaw("empty", "");
    WriteRaw("garbage", "not json");
    WriteRaw("wrong-type", "\"text\"");

    EXPECT_FALSE(Storage().HasKey("never"));
    EXPECT_EQ(Storage().Get<std::string>("never", "d"), "d");
    // An empty text counts as a present key, although Get cannot decode it and returns the
    // default.
    EXPECT_TRUE(Storage().HasKey("empty"));
    EXPECT_EQ(Storage().Get<std::string>("empty", "d"), "d");
    EXPECT_EQ(Storage().Get("garbage", 7), 7);
    EXPECT_EQ(Storage().Get("wrong-type", 7), 7);
    EXPECT_TRUE(CoreLines().empty());
}

// An integer is read only when it fits the type exactly; anything else is
// unreadable and gives the caller's default (cut down, 4294967296 read as an
// int would be 0 and 4294967297 would be 1).
TEST_F(StorageTest, AnIntegerThatDoesNotFitTheTypeGivesTheDefault) {
    struct Row {
        const char* text;
        int asInt;  // the read with default -7
        std::int64_t asLong;
        unsigned asUnsigned;
    };
    // The defaults are -7, -7 and 7, so those numbers mean "refused". 5.0 is accepted because it
    // is whole, 5.7 is not. -1 does not fit unsigned, and 9223372036854775808 is 2^63, one more
    // than a signed 64-bit integer holds. Booleans and quoted digits are not numbers.
    const Row rows[] = {
        {"5", 5, 5, 5},
        {"5.0", 5, 5, 5},
        {"5.7", -7, -7, 7},
        {"-1", -1, -1, 7},
        {"4294967296", -7, 4294967296LL, 7},
        {"4294967297", -7, 4294967297LL, 7},
        {"9223372036854775808", -7, -7, 7},
        {"true", -7, -7, 7},
        {"\"5\"", -7, -7, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        WriteRaw("n", row.text);
        EXPECT_EQ(Storage().Get("n", -7), row.asInt);
        EXPECT_EQ(Storage().Get<std::int64_t>("n", -7), row.asLong);
        EXPECT_EQ(Storage().Get("n", 7u), row.asUnsigned);
    }
    // A record's member by the same rule: the record is unreadable.
    WriteRaw("r", R"({"name":"n","level":4294967297})");
    // The name "n" is readable, but it is dropped together with the level that does not fit.
    EXPECT_EQ(Storage().Get("r", Account{"d", 1}), (Account{"d", 1}));
    EXPECT_TRUE(CoreLines().empty());
}

TEST_F(StorageTest, AStoredNullIsNullForTextsAndRecordsButTheDefaultForPlainValues) {
    WriteRaw("null", "null");
    // Types that have an empty state take it: an empty string, nullopt or a null pointer. A bool
    // or an int has none, so there the default wins.
    EXPECT_EQ(Storage().Get<std::string>("null", "default"), "");
    EXPECT_EQ(Storage().Get<std::optional<std::string>>("null", "default"), std::nullopt);
    EXPECT_EQ(Storage().Get("null", std::make_shared<Account>(Account{"d", 1})), nullptr);
    EXPECT_EQ(Storage().Get("null", true), true);
    EXPECT_EQ(Storage().Get("null", 7), 7);
}

TEST_F(StorageTest, HasKeyAndDeleteKeyGoToTheAndroidSide) {
    Storage().Set("k", 1);
    EXPECT_TRUE(Storage().HasKey("k"));
    Storage().DeleteKey("k");
    EXPECT_FALSE(Storage().HasKey("k"));
    EXPECT_EQ(Raw("k"), std::nullopt);
}

TEST_F(StorageTest, AValueSurvivesARestart) {
    Storage().Set("token", Account{"kept", 2});
    // Storage() looks the service up on each call, so the read below does not use a reference
    // taken before the restart.
    RestartSdkPlayer();
    EXPECT_EQ(Storage().Get("token", Account{}), (Account{"kept", 2}));
}

// A kit whose Android-side write fails.
class FailingKit final : public IPlatformServiceKit {
public:
    void LogInfo(const std::string&, const std::string&) override {}
    void LogWarning(const std::string&, const std::string&) override {}
    void LogError(const std::string&, const std::string&) override {}
    std::shared_ptr<IRegisterNativePlatformInfo> GetNativeInfo() override { return nullptr; }
    // Throws from inside the kit, so the test sees whether Set catches it and logs the reason.
    void StorageSet(const std::string&, const std::string&) override {
        throw std::runtime_error("disk full");
    }
    std::optional<std::string> StorageGet(const std::string&, const std::string&) override {
        throw std::runtime_error("read failed");
    }
};

TEST_F(StorageTest, FailuresOfSetAreLoggedWithoutTheValueAndGetGivesTheDefault) {
    // Declared before the storage built on it, so it is destroyed after it.
    FailingKit kit;
    ZeltoDataStorage storage(kit);
    storage.Set<std::string>("pw", "hunter2-secret");
    // The bytes FF and FE never occur in UTF-8, so this Set fails while encoding, before anything
    // is written; the key is absent at the end.
    Storage().Set<std::string>("bad", std::string("\xFF\xFE", 2));  // not UTF-8: the encoding fails

    const auto lines = CoreLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "存储失败 - disk full");
    EXPECT_EQ(lines[1].rfind("存储失败 - ", 0), 0u);
    // Searches every captured text and not just the core's lines, since the value must not leak
    // through another tag either.
    for (const auto& text : logs_->Texts()) EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_EQ(storage.Get<std::string>("pw", "d"), "d");
    EXPECT_FALSE(Storage().HasKey("bad"));
}

TEST_F(StorageTest, SetupLogsItsLine) {
    ZeltoInitializer::SetDebugLog(true);
    ZeltoDataStorage::Service()->Setup();
    EXPECT_EQ(CoreLines(), (std::vector<std::string>{"存储模块初始化成功"}));
    EXPECT_EQ(ZeltoDataStorage::Service()->Identifier(), "quorvel.sdk.internal.data.storage");
    EXPECT_EQ(ZeltoDataStorage::Service()->Level(), 910);
}

}  // namespace
