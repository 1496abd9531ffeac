/*
 * Drives the core wrapper through the Android bridge and checks its storage, device facts,
 * language, device identifier and notifications. CoreWrapper is a single shared instance behind
 * all bridge objects, so its settings and its listener carry over from one test to the next unless
 * SetUp() resets them. Storage and the identifier live in files in the fixture's data folder, and
 * Restart() shows what survives there. Several tests damage or replace such a file, and they do so
 * between two restarts, so that the next call has to open it afresh. Notifications are queued by
 * the posting thread and reach the listener when a frame runs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "host/android/ClassNames.h"
#include "host/android/CoreClasses.h"
#include "host/android/CoreWrapper.h"
#include "host/android/LanguageTag.h"
#include "platform/android/AndroidBridge.h"
#include "platform/base/Json.h"
#include "platform/prefs/SqliteKeyValueStore.h"
#include "tests/support/FileFaults.h"
#include "tests/support/PlayerFixture.h"

namespace {

using host::android::CoreWrapper;
using host::android::kZeltoSdkWrapper4Engine;
using platform::android::AndroidException;
using platform::android::AndroidObject;
using platform::android::AndroidProxy;

// The SDK's listener as the Android side sees it: records each Post with the
// thread it ran on.
class RecordingListener : public AndroidProxy {
public:
    // The thread is kept with the text so that a test can tell where the handler ran.
    struct Post {
        std::string text;
        std::thread::id thread;
    };

    RecordingListener() : AndroidProxy(platform::android::kEngineListenerInterface) {
        // The two handlers share a name and differ in the number of arguments. A notification with
        // a payload is recorded as "id=payload", one without as the bare id.
        On("Post", [this](const std::string& id) { Add(id); });
        On("Post", [this](const std::string& id, const std::string& raw) { Add(id + "=" + raw); });
    }
    std::vector<Post> Posts() {
        std::lock_guard lock(mutex_);
        return posts_;
    }

private:
    void Add(std::string text) {
        // The id "throw" stands for a handler that fails. It throws before anything is recorded,
        // so such a post never shows up in Posts().
        if (text == "throw")
            throw std::runtime_error("handler broke");
        std::lock_guard lock(mutex_);
        posts_.push_back({std::move(text), std::this_thread::get_id()});
    }
    std::mutex mutex_;  // posts_: written on the main thread, read by the test
    std::vector<Post> posts_;
};

mode_t FileMode(const std::filesystem::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    // Keeps the permission bits and drops those for the file type.
    return st.st_mode & 0777;
}

class CoreWrapperTest : public testsupport::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        // The instance outlives a single test, so names, language and listener are set back here.
        // Without this a result could depend on which test ran before.
        auto& core = CoreWrapper::Instance();
        core.SetAppName(CoreWrapper::kDefaultAppName);
        core.SetPackageName(CoreWrapper::kDefaultPackageName);
        core.SetLanguage(std::nullopt);
        core.SetupNotification(nullptr);
        host::android::RegisterCoreClasses();
    }
    platform::PlayerOptions MakeOptions() override {
        auto options = PlayerFixture::MakeOptions();
        options.facts.appVersion = "2.3.4";
        // The quotation marks are there to check that DeviceInfos escapes them in its JSON.
        options.facts.deviceModel = "Test Rig \"X\"";
        return options;
    }
    // The listener is not set up again here, which lets a test check that it survives a restart.
    void Restart() {
        RestartPlayer();
        host::android::RegisterCoreClasses();
    }
    std::filesystem::path StorageFile() const {
        return dataDir_.Path() / CoreWrapper::kStorageFileName;
    }
};

TEST_F(CoreWrapperTest, StorageKeepsTextsInSqliteAcrossARestart) {
    AndroidObject basic(kZeltoSdkWrapper4Engine);
    // Covers an empty text, which must stay distinct from a missing key, a key that would break
    // SQL put together by hand, and text outside ASCII.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"plain", "\"abc\""},
        {"empty", ""},
        {"k'; DROP TABLE kv; --", "{\"a\":1}"},
        {"unicode-键", "\"值\""},
    };
    for (const auto& [key, value] : entries) basic.Call("StorageSet", key, value);
    basic.Call("StorageSet", "plain", "\"abc\"");  // an overwrite keeps one row

    for (const auto& [key, value] : entries) {
        EXPECT_TRUE(basic.Call<bool>("StorageHasKey", key)) << key;
        // Read as an optional, so a stored empty string and an absent value cannot be confused.
        EXPECT_EQ(basic.Call<std::optional<std::string>>("StorageGet", key), value) << key;
    }
    EXPECT_FALSE(basic.Call<bool>("StorageHasKey", "missing"));
    EXPECT_EQ(basic.Call<std::optional<std::string>>("StorageGet", "missing"), std::nullopt);

    Restart();
    AndroidObject after(kZeltoSdkWrapper4Engine);
    for (const auto& [key, value] : entries) {
        EXPECT_EQ(after.Call<std::optional<std::string>>("StorageGet", key), value) << key;
    }
    // The texts are rows of a real SQLite file of mode 0600.
    EXPECT_EQ(FileMode(StorageFile()), 0600u);
    // Opens the file directly, past the wrapper, to show that the texts really are in it. The
    // count equals the number of entries, so overwriting "plain" has added no row.
    platform::SqliteKeyValueStore file(StorageFile());
    EXPECT_EQ(file.All().size(), entries.size());
    EXPECT_EQ(file.Get("plain"), "\"abc\"");
}

TEST_F(CoreWrapperTest, DeleteAndNullValueRemoveKeys) {
    AndroidObject basic(kZeltoSdkWrapper4Engine);
    AndroidObject second(kZeltoSdkWrapper4Engine);  // every object shares the store
    basic.Call("StorageSet", "a", "1");
    basic.Call("StorageSet", "b", "2");
    EXPECT_EQ(second.Call<std::string>("StorageGet", "a"), "1");
    second.Call("StorageDeleteKey", "a");
    // Storing null removes the key instead of keeping an empty text under it.
    basic.Call("StorageSet", "b", nullptr);
    // Deleting a key that was never stored is not an error.
    basic.Call("StorageDeleteKey", "never-set");
    for (const char* key : {"a", "b"}) {
        EXPECT_FALSE(basic.Call<bool>("StorageHasKey", key)) << key;
        EXPECT_EQ(basic.Call<std::optional<std::string>>("StorageGet", key), std::nullopt) << key;
    }
}

TEST_F(CoreWrapperTest, StorageIsSafeFromManyThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread uses a bridge object of its own, but all of them end up in the one shared
        // store. The keys contain the thread number, so no two threads write the same one.
        threads.emplace_back([t] {
            AndroidObject basic(kZeltoSdkWrapper4Engine);
            for (int i = 0; i < 50; ++i) {
                const std::string key = "t" + std::to_string(t) + "-" + std::to_string(i);
                basic.Call("StorageSet", key, std::to_string(i));
                EXPECT_EQ(basic.Call<std::string>("StorageGet", key), std::to_string(i));
            }
        });
    }
    // All threads are joined before counting: 4 threads with 50 keys each make 200 rows.
    for (auto& th : threads) th.join();
    EXPECT_EQ(platform::SqliteKeyValueStore(StorageFile()).All().size(), 200u);
}

// A damaged storage file fails no later write: it is moved aside
// once (one error line) and the texts written after it last.
TEST_F(CoreWrapperTest, DamagedStorageFileIsMovedAsideAndLaterWritesLast) {
    const std::string corrupt = StorageFile().string() + ".corrupt";
    for (const auto& damage : testsupport::StoreFileDamages()) {
        SCOPED_TRACE(damage.name);
        // remove_all is used because it also removes a directory and does not complain when
        // nothing is there, whatever the last case left behind.
        std::filesystem::remove_all(StorageFile());
        std::filesystem::remove_all(corrupt);
        Restart();  // the store of the last case is closed
        // Writes 20 texts of 1000 characters, so that the file to be damaged holds a fair amount
        // of data.
        for (int i = 0; i < 20; ++i)
            AndroidObject(kZeltoSdkWrapper4Engine)
                .Call("StorageSet", "old" + std::to_string(i), std::string(1000, 'o'));
        // The restart closes the store, so the damage is done to a file that is not in use. The
        // restart after it makes the next call open the damaged file.
        Restart();
        damage.apply(StorageFile());
        Restart();
        // Cleared so that the count below covers just the lines from opening the damaged file.
        Logs().Clear();

        AndroidObject basic(kZeltoSdkWrapper4Engine);
        EXPECT_NO_THROW(basic.Call("StorageSet", "k", "\"v\""));
        EXPECT_EQ(basic.Call<std::optional<std::string>>("StorageGet", "k"), "\"v\"");
        // The old texts are not salvaged: the new store starts empty.
        EXPECT_FALSE(basic.Call<bool>("StorageHasKey", "old1"));
        const auto lines = Logs().Matching("Cannot read");
        ASSERT_EQ(lines.size(), 1u);
        // The reason in parentheses differs with the kind of damage, so the expected text borrows
        // it from the line itself. What is really compared is everything before " (". If that were
        // missing, substr would throw and the test would fail.
        EXPECT_EQ(lines[0], "[ZeltoSdkWrapper4Engine] Cannot read " + StorageFile().string() +
                                lines[0].substr(lines[0].find(" (")));
        EXPECT_NE(lines[0].find("moved it to " + corrupt + " and started afresh"),
                  std::string::npos)
            << lines[0];
        EXPECT_TRUE(std::filesystem::exists(corrupt));

        Restart();
        EXPECT_EQ(AndroidObject(kZeltoSdkWrapper4Engine)
                      .Call<std::optional<std::string>>("StorageGet", "k"),
                  "\"v\"");
        // The log was not cleared since the damaged file was opened, so a count of still one shows
        // that opening the new file reported nothing.
        EXPECT_EQ(Logs().Matching("Cannot").size(), 1u) << "a line at the next start";
    }
}

// Waits (up to 10 s) until the file exists: the open ahead's only trace.
bool Appears(const std::filesystem::path& file) {
    // Checks first and sleeps after, so a file that is already there costs no wait. The limit is
    // 1000 rounds of 10 ms, and the last check decides the result.
    for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(file);
}

// The store opened ahead at start-up serves the first storage call; what
// its open reported (a damaged file moved aside) is logged there, once.
TEST_F(CoreWrapperTest, StorageOpenedAheadServesTheFirstCallAndReportsThere) {
    const std::string corrupt = StorageFile().string() + ".corrupt";
    // The same steps run with a sound and a damaged file. The sound one must still serve the
    // stored text and log nothing, the damaged one must come up empty and log a single line.
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged file" : "sound file");
        std::filesystem::remove_all(corrupt);
        AndroidObject(kZeltoSdkWrapper4Engine).Call("StorageSet", "kept", "\"v\"");
        Restart();
        if (damaged)
            testsupport::StoreFileDamages().front().apply(StorageFile());
        Restart();
        Logs().Clear();

        CoreWrapper::Instance().OpenStorageAhead();
        CoreWrapper::Instance().OpenStorageAhead();  // a second call: the same open
        if (damaged) {
            // No storage call has been made yet, so the moved file shows that the open ahead did
            // its work by itself.
            ASSERT_TRUE(Appears(corrupt)) << "moved aside on the opening thread";
            // The problem is already known at this point but held back until a storage call can
            // report it.
            EXPECT_TRUE(Logs().Matching("Cannot").empty()) << "not before a storage call";
        }
        AndroidObject basic(kZeltoSdkWrapper4Engine);
        EXPECT_EQ(basic.Call<std::optional<std::string>>("StorageGet", "kept"),
                  damaged ? std::nullopt : std::optional<std::string>("\"v\""));
        basic.Call("StorageSet", "later", "1");
        // Two storage calls have been made by now, and the report must still appear just once.
        EXPECT_EQ(Logs().Matching("Cannot read").size(), damaged ? 1u : 0u);

        // A text written through the store that was opened ahead must be on disk like any other.
        Restart();
        EXPECT_EQ(AndroidObject(kZeltoSdkWrapper4Engine)
                      .Call<std::optional<std::string>>("StorageGet", "later"),
                  "1");
    }
}

// An attach while the store opens ahead drops that open and its lines: the
// next call opens the store of the new attach.
TEST_F(CoreWrapperTest, AttachDuringAnOpenAheadDropsIt) {
    AndroidObject(kZeltoSdkWrapper4Engine).Call("StorageSet", "kept", "1");
    Restart();
    testsupport::StoreFileDamages().front().apply(StorageFile());
    Restart();
    CoreWrapper::Instance().OpenStorageAhead();
    Restart();  // waits for the open, which moved the damaged file aside
    Logs().Clear();
    AndroidObject basic(kZeltoSdkWrapper4Engine);
    // The damaged file had been moved aside by the dropped open, so the new one finds no old text.
    EXPECT_EQ(basic.Call<std::optional<std::string>>("StorageGet", "kept"), std::nullopt);
    basic.Call("StorageSet", "k", "2");
    EXPECT_EQ(basic.Call<std::string>("StorageGet", "k"), "2");
    EXPECT_TRUE(Logs().Matching("Cannot").empty()) << "the dropped open's line is not logged";
}

TEST_F(CoreWrapperTest, DeviceInfosIsCompactJsonOfTheHostFacts) {
    AndroidObject basic(kZeltoSdkWrapper4Engine);
    // Compares the exact text, which fixes the order of the members and the absence of spaces. The
    // names are the defaults set in SetUp(), while version and model come from MakeOptions().
    EXPECT_EQ(basic.Call<std::string>("DeviceInfos"),
              "{\"appName\":\"QuorvelShell\",\"appVersion\":\"2.3.4\","
              "\"packageName\":\"com.quorvel.shell\",\"deviceModel\":\"Test Rig \\\"X\\\"\"}");

    CoreWrapper::Instance().SetAppName("星际 Game");
    CoreWrapper::Instance().SetPackageName("com.example.game");
    // Parsed this time, so the check does not depend on how characters outside ASCII are written
    // in the JSON.
    const auto infos = platform::Json::parse(basic.Call<std::string>("DeviceInfos"));
    EXPECT_EQ(infos["appName"], "星际 Game");
    EXPECT_EQ(infos["packageName"], "com.example.game");
    EXPECT_EQ(infos["appVersion"], "2.3.4");
    EXPECT_EQ(infos["deviceModel"], "Test Rig \"X\"");
}

TEST(LanguageTagTest, MapsProcessLocales) {
    // Encoding and modifier are dropped, underscores become hyphens and a region is put in
    // capitals, so "pt_br" gives "pt-BR". A script part such as "Latn" is kept. The C and POSIX
    // locales, an empty text and anything without a proper language part fall back to "en-US".
    const std::pair<const char*, const char*> cases[] = {
        {"zh_CN", "zh-CN"},
        {"zh_CN.UTF-8", "zh-CN"},
        {"zh_TW.Big5", "zh-TW"},
        {"zh_HK", "zh-HK"},
        {"en_US.UTF-8", "en-US"},
        {"de_DE@euro", "de-DE"},
        {"pt_br", "pt-BR"},
        {"ja", "ja"},
        {"C", "en-US"},
        {"C.UTF-8", "en-US"},
        {"POSIX", "en-US"},
        {"", "en-US"},
        {"../../etc", "en-US"},
        {"_CN", "en-US"},
        {"sr_Latn_RS", "sr-Latn-RS"},
    };
    for (const auto& [locale, tag] : cases) {
        EXPECT_EQ(host::android::LanguageTagFromLocale(locale), tag) << locale;
    }
}

// Sets environment variables for one test and restores them afterwards.
class ScopedEnv {
public:
    // A null value removes the variable. The old value is copied into a string before the change,
    // because the pointer from getenv may no longer be valid after setenv or unsetenv.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // Goes backwards because a name can be set more than once, and its oldest entry holds the
        // value from before the test. LC_ALL is set three times below: undoing the newest first
        // ends with the original value, while the other way round would leave "zh_CN.UTF-8"
        // behind.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(CoreWrapperTest, CurrentLanguageFromSettingElseLocale) {
    ScopedEnv env;
    // LC_ALL outranks the other two, so a value from the machine running the test has to go first.
    env.Set("LC_ALL", nullptr);
    env.Set("LC_MESSAGES", "zh_TW.UTF-8");
    env.Set("LANG", "en_GB.UTF-8");
    AndroidObject basic(kZeltoSdkWrapper4Engine);
    EXPECT_EQ(basic.Call<std::string>("CurrentLanguage"), "zh-TW");
    // The order of rank shows step by step: LC_MESSAGES won over LANG above, LC_ALL now wins over
    // both, and a language set explicitly will win over the environment.
    env.Set("LC_ALL", "zh_CN.UTF-8");
    EXPECT_EQ(basic.Call<std::string>("CurrentLanguage"), "zh-CN");
    CoreWrapper::Instance().SetLanguage("zh-HK");
    EXPECT_EQ(basic.Call<std::string>("CurrentLanguage"), "zh-HK");
    // An empty setting counts as none, so the environment decides again. With LC_ALL and
    // LC_MESSAGES gone, LANG is what remains.
    CoreWrapper::Instance().SetLanguage(std::string());
    env.Set("LC_ALL", nullptr);
    env.Set("LC_MESSAGES", nullptr);
    EXPECT_EQ(basic.Call<std::string>("CurrentLanguage"), "en-GB");
    env.Set("LANG", nullptr);
    EXPECT_EQ(basic.Call<std::string>("CurrentLanguage"), "en-US");
}

TEST_F(CoreWrapperTest, UniqueIdentifierIsRandomAndStableAcrossRestarts) {
    const auto idFile = dataDir_.Path() / CoreWrapper::kDeviceIdFileName;
    AndroidObject basic(kZeltoSdkWrapper4Engine);
    // The misspelling is part of the method's name as the wrapper knows it and must be kept.
    const auto id = basic.Call<std::string>("DeivceUniqueIdentifier");
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
    EXPECT_EQ(basic.Call<std::string>("DeivceUniqueIdentifier"), id);
    EXPECT_EQ(FileMode(idFile), 0600u);
    for (const auto& entry : std::filesystem::directory_iterator(dataDir_.Path())) {
        // The identifier must not leave a temporary file next to the final one.
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << "temp file left: " << entry.path();
    }

    Restart();
    EXPECT_EQ(AndroidObject(kZeltoSdkWrapper4Engine).Call<std::string>("DeivceUniqueIdentifier"),
              id);

    // A damaged file gets a fresh identifier, written whole.
    std::ofstream(idFile, std::ios::trunc) << "not-an-id";
    // The restart makes the next call go back to the file instead of using the identifier already
    // handed out in this run.
    Restart();
    const auto fresh =
        AndroidObject(kZeltoSdkWrapper4Engine).Call<std::string>("DeivceUniqueIdentifier");
    EXPECT_NE(fresh, id);
    EXPECT_TRUE(std::regex_match(fresh, std::regex("[0-9a-f]{32}"))) << fresh;
    std::ifstream in(idFile);
    std::string onDisk;
    in >> onDisk;
    // The new identifier is the first word in the file, so nothing of the damaged text precedes
    // it.
    EXPECT_EQ(onDisk, fresh);
    EXPECT_EQ(FileMode(idFile), 0600u);
}

// An identifier that cannot be written serves the run: stable within it, one
// error line, no temp file left.
TEST_F(CoreWrapperTest, UniqueIdentifierThatCannotBeKeptServesTheRun) {
    const auto idFile = dataDir_.Path() / CoreWrapper::kDeviceIdFileName;
    // A directory with something in it takes the place of the file. A file cannot be renamed over
    // it, and a plain remove fails as well.
    std::filesystem::create_directories(idFile / "inner");  // nothing can replace it
    Restart();
    AndroidObject basic(kZeltoSdkWrapper4Engine);
    const auto id = basic.Call<std::string>("DeivceUniqueIdentifier");
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
    EXPECT_EQ(basic.Call<std::string>("DeivceUniqueIdentifier"), id);
    const auto lines = Logs().Matching("device identifier");
    // The identifier was asked for twice, but the failure is reported once.
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 looks at the start of the line alone, so this tests for a prefix and
    // leaves the reason in parentheses open.
    EXPECT_EQ(lines[0].rfind("[ZeltoSdkWrapper4Engine] Cannot keep the device identifier (", 0), 0u)
        << lines[0];
    for (const auto& entry : std::filesystem::directory_iterator(dataDir_.Path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << "temp file left: " << entry.path();
    }
}

TEST_F(CoreWrapperTest, PostedNotificationReachesListenerOnMainThreadAfterAFrame) {
    auto listener = std::make_shared<RecordingListener>();
    AndroidObject(kZeltoSdkWrapper4Engine).Call("SetupNotification", listener);

    std::thread worker([] {
        // The result says that there is a listener to post to, not that the post has been
        // delivered.
        EXPECT_TRUE(CoreWrapper::Instance().PostNotification("SDK.Compliance.TimeUp"));
        EXPECT_TRUE(CoreWrapper::Instance().PostNotification("SDK.Compliance.TimeLeft", "120"));
    });
    // The worker has finished before the list is checked, so an empty list shows that posting did
    // not call the listener directly.
    worker.join();
    EXPECT_TRUE(listener->Posts().empty());  // not before the dispatcher drains

    P().RunFrame(16);
    const auto posts = listener->Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].text, "SDK.Compliance.TimeUp");
    EXPECT_EQ(posts[1].text, "SDK.Compliance.TimeLeft=120");
    // The frame is run by the test's own thread, so the handlers must have run there and not on
    // the worker that posted.
    for (const auto& post : posts) EXPECT_EQ(post.thread, std::this_thread::get_id());

    P().RunFrame(16);
    EXPECT_EQ(listener->Posts().size(), 2u);  // delivered once
}

TEST_F(CoreWrapperTest, ListenerSurvivesARestartAndAThrowingHandler) {
    auto listener = std::make_shared<RecordingListener>();
    AndroidObject(kZeltoSdkWrapper4Engine).Call("SetupNotification", listener);
    Restart();
    // Posted first on purpose: the failure of this handler must not keep the next notification in
    // the same frame from arriving.
    EXPECT_TRUE(CoreWrapper::Instance().PostNotification("throw"));
    EXPECT_TRUE(CoreWrapper::Instance().PostNotification("kUserCenterOpenMessage"));
    P().RunFrame(16);
    ASSERT_EQ(listener->Posts().size(), 1u);
    EXPECT_EQ(listener->Posts()[0].text, "kUserCenterOpenMessage");
    // The C++ exception is logged under a Java exception type, together with its own message, and
    // it does not escape from the frame.
    EXPECT_EQ(
        Logs()
            .Matching("listener Post(throw) failed: java.lang.RuntimeException: handler broke")
            .size(),
        1u);
}

TEST_F(CoreWrapperTest, NotificationWithoutListenerIsDroppedWithAWarning) {
    // SetUp() has cleared the listener, so this post has nobody to go to and returns false.
    EXPECT_FALSE(CoreWrapper::Instance().PostNotification("kUserCenterCloseMessage"));
    EXPECT_TRUE(Logs().Contains("no notification listener, dropped kUserCenterCloseMessage"));

    class OtherProxy : public AndroidProxy {
    public:
        OtherProxy() : AndroidProxy(platform::android::kEngineCallBackInterface) {}
    };
    AndroidObject basic(kZeltoSdkWrapper4Engine);
    EXPECT_THROW(basic.Call("SetupNotification", std::make_shared<OtherProxy>()), AndroidException);
    // The refused proxy must not have been stored in spite of the exception.
    EXPECT_FALSE(CoreWrapper::Instance().HasListener());
}

TEST_F(CoreWrapperTest, UnknownMethodOfTheWrapperReachesTheCaller) {
    AndroidObject basic(kZeltoSdkWrapper4Engine);
    // Written out with try and catch because the Java type inside the exception has to be
    // examined, which EXPECT_THROW alone does not allow.
    try {
        basic.Call("DeviceUniqueIdentifier");  // the real name is misspelt
        FAIL() << "no error";
    } catch (const AndroidException& e) {
        EXPECT_EQ(e.JavaType(), platform::android::java::kNoSuchMethod);
    }
}

}  // namespace
