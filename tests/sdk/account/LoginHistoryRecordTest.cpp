/*
 * Checks how LoginHistoryRecord keeps two lists across restarts: accounts the player typed, held
 * as text in ZeltoDataStorage, and login records, held in one file sealed by TokenVault. Most
 * tests plant or save data, then call Load() for a second history that sees just what reached
 * storage, and compare order, bytes or log lines. The caps sit in the AccountSettings singleton
 * and the key in the TokenVault singleton, so a test that changes either affects the histories it
 * loads afterwards. Sealing binds a text to a file name, which is why the name goes along with
 * each Seal and Open.
 */
#include "sdk/account/LoginHistoryRecord.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/TokenCipher.h"
#include "platform/prefs/SecureKeyStore.h"
#include "sdk/account/AccountSettings.h"
#include "sdk/account/TokenVault.h"
#include "tests/sdk/account/AccountFixture.h"
#include "tests/sdk/account/JwtText.h"
#include "tests/support/FileFaults.h"

namespace {

using namespace Quorvel::Sdk::Account;
using accounttest::JwtFor;

// Serves both as the name on disk and as the name the content is sealed for, so a test that seals
// a file by hand has to pass this same string.
const char* kRecordFile = "ZSDKRecord_Mainland_app-42.json";

// Subject and category go into the JWT text, and the refresh token is built from prefix and
// subject. TokenOf("b", -1, "newer") therefore holds the refresh token "newer-b", which lets two
// tokens of one subject be told apart.
InnerTokenPtr TokenOf(const std::string& sub, int category = -1,
                      const std::string& refresh = "refresh") {
    return std::make_shared<InnerToken>(JwtFor(sub, category), refresh + "-" + sub, 7200);
}

// A category of -1 counts as unknown, and saving replaces it with the token's category. Pass a
// real one to check that it is left alone.
UserProfilePtr ProfileOf(const std::string& id, bool guest = false, int category = -1) {
    auto profile = std::make_shared<UserProfile>();
    profile->ID = id;
    profile->SetIsGuest(guest);
    profile->LoginCategory = category;
    return profile;
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so tests that
// care about the difference check for existence first.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// the caller goes on to Load().
void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The JSON of records, as the file holds it once opened.
std::string RecordsJson(const std::vector<std::pair<std::string, int>>& subsAndCategories) {
    platform::OrderedJson records = platform::OrderedJson::array();
    for (const auto& [sub, category] : subsAndCategories) {
        // The token's category is fixed at 7 while the profile's comes from the caller. A record
        // {"a", -1} that loads with 7 can only have got it from the token, and {"b", 3} shows that
        // a known category wins.
        records.push_back({{"token",
                            {{"access_token", JwtFor(sub, 7)},
                             {"refresh_token", "r-" + sub},
                             {"expires_in", 7200}}},
                           {"profile", {{"user_id", "id-" + sub}, {"login_category", category}}}});
    }
    return records.dump(2);
}

class LoginHistoryRecordTest : public accounttest::AccountFixture {
protected:
    // The target can still be changed in a test body after this, as long as it happens before
    // Load().
    void SetUp() override {
        AccountFixture::SetUp();
        RegisterConfiguration();
    }
    // The caps outlive the test because they belong to a singleton. Resetting them here also
    // covers a test that an ASSERT ended before its own last lines.
    void TearDown() override {
        AccountSettings::Instance().SetAccountRecordCount(10);
        AccountSettings::Instance().SetInputAccountRecordCount(10);
        AccountFixture::TearDown();
    }

    // Stands for a restart: the new object shares no memory with earlier histories and learns of
    // their records through the file.
    std::unique_ptr<LoginHistoryRecord> Load() {
        auto history = std::make_unique<LoginHistoryRecord>();
        history->Initialize();
        return history;
    }
    std::filesystem::path RecordPath() const { return dataDir_.Path() / kRecordFile; }
    // The file's JSON, opened with the current key.
    std::string Opened() {
        // The placeholder contains none of the JSON the tests search for, so a file that does not
        // open fails the search and shows why.
        auto plain = TokenVault::Instance().Open(ReadFile(RecordPath()), kRecordFile);
        return plain ? *plain : "<does not open>";
    }
    // Keeps the order of the history, which puts the latest login first. The subject comes from
    // the record's token, not from the profile's id.
    static std::vector<std::string> Subs(const LoginHistoryRecord& history) {
        std::vector<std::string> subs;
        for (const auto& record : history.GetLoginRecords()) subs.push_back(record->Sub());
        return subs;
    }
    // Counts the lines that say reading the login records failed. The count grows over a whole
    // test, so tests that load several times compare it with a value taken just before.
    std::size_t ReadWarnings() const { return AccountLinesWith("读取登录记录失败: ").size(); }
    // Goes past the history's memory to the stored text. No value means that nothing was ever
    // written under the key, which differs from a stored "[]".
    std::optional<std::string> StoredAccounts(const LoginHistoryRecord& history) {
        return Quorvel::Sdk::Core::ZeltoDataStorage::Service()->GetText(history.AccountsKey());
    }
};

// The first start leaves a file of zero bytes, not an empty JSON array. Such a file has to read as
// "no records" and not as a failure, or each new player would begin with a warning.
TEST_F(LoginHistoryRecordTest, FirstStartMakesAnEmptyFileAndLogsNothing) {
    const auto history = Load();
    EXPECT_EQ(history->AccountsKey(), "app-42-Mainland-LoginAccounts");
    EXPECT_EQ(history->RecordPath(), RecordPath().string());
    ASSERT_TRUE(std::filesystem::exists(RecordPath()));
    EXPECT_EQ(std::filesystem::file_size(RecordPath()), 0u);
    EXPECT_TRUE(history->GetLoginRecords().empty());
    EXPECT_TRUE(history->GetAccounts().empty());
    EXPECT_TRUE(AccountLines().empty());
}

// The two names order their parts differently: the accounts key has the app id before the target,
// the file name has the target before the app id.
TEST_F(LoginHistoryRecordTest, OverseasKeysNameTheTargetFirstInTheFile) {
    config_->Target = Quorvel::Sdk::Core::ServiceTarget::Overseas;
    const auto history = Load();
    EXPECT_EQ(history->AccountsKey(), "app-42-Overseas-LoginAccounts");
    EXPECT_EQ(history->RecordPath(),
              (dataDir_.Path() / "ZSDKRecord_Overseas_app-42.json").string());
}

// An add on a full list first drops the entry at the cap position, then the held copy of the same
// name, and puts the name in front. With ten held, adding "f" loses both "a" and "f" and leaves
// nine. With cap 3 and "a" itself in third place the two removals meet in one entry, so three
// remain.
TEST_F(LoginHistoryRecordTest, TypedAccountsCapAndDedupe) {
    struct Case {
        const char* name;
        int cap;
        std::vector<std::string> before;  // newest first
        std::string add;
        std::vector<std::string> after;
    };
    const std::vector<std::string> ten = {"j", "i", "h", "g", "f", "e", "d", "c", "b", "a"};
    const std::vector<Case> cases = {
        {"a new one drops the oldest",
         10,
         ten,
         "z",
         {"z", "j", "i", "h", "g", "f", "e", "d", "c", "b"}},
        {"a held one in a full list removes two",
         10,
         ten,
         "f",
         {"f", "j", "i", "h", "g", "e", "d", "c", "b"}},
        {"a held one moves first", 10, {"b", "a"}, "a", {"a", "b"}},
        {"a held one at the cap position goes once", 3, {"c", "b", "a"}, "a", {"a", "c", "b"}},
        {"an empty one adds nothing", 10, {"a"}, "", {"a"}},
        {"cap 0 adds nothing", 0, {"a"}, "z", {"a"}},
        {"a negative cap adds nothing", -1, {"a"}, "z", {"a"}},
    };
    for (const auto& c : cases) {
        // Planted in storage before the load, so the starting list does not depend on AddAccount,
        // the method being tested.
        Quorvel::Sdk::Core::ZeltoDataStorage::Service()->SetText(
            "app-42-Mainland-LoginAccounts", Quorvel::Sdk::Core::EncodeJson(c.before));
        const auto history = Load();
        // The cap changes after the load and still decides the result, so it counts at the time of
        // the add. Lowering it to 0 or below stops adds but does not trim what is already held.
        AccountSettings::Instance().SetAccountRecordCount(c.cap);
        history->AddAccount(c.add);
        EXPECT_EQ(history->GetAccounts(), c.after) << c.name;
        // The stored text must follow the list in memory. For the cases that add nothing this also
        // shows that the planted text is unchanged.
        EXPECT_EQ(StoredAccounts(*history), Quorvel::Sdk::Core::EncodeJson(c.after)) << c.name;
        AccountSettings::Instance().SetAccountRecordCount(10);
    }
}

// SetAccountRecordCount limits the typed accounts and SetInputAccountRecordCount the login
// records, so a test about one list has to pick its setter with care. Both are zero here.
TEST_F(LoginHistoryRecordTest, CapZeroSavesNothingAndRemoveAlwaysSaves) {
    AccountSettings::Instance().SetAccountRecordCount(0);
    AccountSettings::Instance().SetInputAccountRecordCount(0);
    auto history = Load();
    history->AddAccount("a");
    history->SaveOrUpdateLoginRecord(TokenOf("u1"), ProfileOf("id-u1"));
    EXPECT_FALSE(StoredAccounts(*history));
    EXPECT_TRUE(history->GetLoginRecords().empty());
    EXPECT_EQ(std::filesystem::file_size(RecordPath()), 0u);

    // Removing writes even when the name was not found: storage goes from no value at all to "[]".
    history->RemoveAccount("missing");
    EXPECT_EQ(StoredAccounts(*history), "[]");
    // Nothing is checked afterwards; an empty name just has to be accepted without a crash.
    history->RemoveAccount("");
}

// Login records follow the same cap rule as typed accounts, with the token's subject as the
// identity. The profile's id plays no part in it.
TEST_F(LoginHistoryRecordTest, RecordsCapDedupeBySubjectAndMoveFirst) {
    AccountSettings::Instance().SetInputAccountRecordCount(3);
    auto history = Load();
    for (const char* sub : {"a", "b", "c"})
        history->SaveOrUpdateLoginRecord(TokenOf(sub), ProfileOf(sub));
    EXPECT_EQ(Subs(*history), (std::vector<std::string>{"c", "b", "a"}));
    // A second login of "b" replaces its record and moves it first.
    const auto newer = TokenOf("b", -1, "newer");
    // The list c, b, a is full at cap 3, so "a" goes from the cap position, then the old "b" goes
    // as the duplicate, and the new "b" joins "c".
    history->SaveOrUpdateLoginRecord(newer, ProfileOf("b2"));
    EXPECT_EQ(Subs(*history), (std::vector<std::string>{"b", "c"})) << "the cap position goes too";
    // Compares pointers: the history holds the very token object it was given, not a copy.
    EXPECT_EQ(history->GetLoginRecords()[0]->Token.get(), newer.get());
    EXPECT_EQ(history->GetLoginRecords()[0]->UId(), "b2");
    // With two records held, "d" fits and gives d, b, c. Then "e" finds the list full and pushes
    // out "c".
    history->SaveOrUpdateLoginRecord(TokenOf("d"), ProfileOf("d"));
    history->SaveOrUpdateLoginRecord(TokenOf("e"), ProfileOf("e"));
    EXPECT_EQ(Subs(*history), (std::vector<std::string>{"e", "d", "b"}));
    // A null token or profile does nothing.
    history->SaveOrUpdateLoginRecord(nullptr, ProfileOf("x"));
    history->SaveOrUpdateLoginRecord(TokenOf("x"), nullptr);
    EXPECT_EQ(Subs(*history), (std::vector<std::string>{"e", "d", "b"}));
    // What is on disk is what is in memory.
    EXPECT_EQ(Subs(*Load()), (std::vector<std::string>{"e", "d", "b"}));
}

TEST_F(LoginHistoryRecordTest, SavingFillsAnUnknownCategoryFromTheToken) {
    auto history = Load();
    const auto profile = ProfileOf("id-a");
    const auto token = TokenOf("a", 9);
    // The category is written into the caller's own profile object, so whoever still holds that
    // profile sees the change too.
    history->SaveOrUpdateLoginRecord(token, profile);
    EXPECT_EQ(profile->LoginCategory, 9);
    EXPECT_EQ(token->LastCategory(), 9);
    const auto known = ProfileOf("id-b", false, 4);
    history->SaveOrUpdateLoginRecord(TokenOf("b", 9), known);
    EXPECT_EQ(known->LoginCategory, 4);
}

TEST_F(LoginHistoryRecordTest, TokenAndProfileUpdatesNeverCreateRecords) {
    auto history = Load();
    // An update without a matching record is dropped, and the file keeps its zero bytes. Only a
    // login creates a record.
    history->SaveOrUpdateInnerToken(TokenOf("nobody"));
    history->SaveOrUpdateUserProfile(ProfileOf("nobody"));
    EXPECT_TRUE(history->GetLoginRecords().empty());
    EXPECT_EQ(std::filesystem::file_size(RecordPath()), 0u) << "nothing written";

    history->SaveOrUpdateLoginRecord(TokenOf("a", 5), ProfileOf("id-a"));
    history->SaveOrUpdateLoginRecord(TokenOf("b", 6), ProfileOf("id-b", true));
    const auto refreshed = TokenOf("a", 5, "refreshed");
    history->SaveOrUpdateInnerToken(refreshed);
    // "a" is at index 1 because "b" logged in after it. The token update finds its record by
    // subject and swaps the token without moving the record.
    EXPECT_EQ(history->GetLoginRecords()[1]->Token.get(), refreshed.get());
    EXPECT_EQ(Subs(*history), (std::vector<std::string>{"b", "a"})) << "the order stays";

    // The profile matches by its id; an unknown category is filled from the token.
    const auto renamed = ProfileOf("id-a");
    renamed->DispalyName = "Ann";
    history->SaveOrUpdateUserProfile(renamed);
    EXPECT_EQ(history->GetLoginRecords()[1]->Profile.get(), renamed.get());
    EXPECT_EQ(renamed->LoginCategory, 5);
    // A fresh load sees the new name, so the profile update reached the file and not just memory.
    EXPECT_EQ(Load()->GetLoginRecords()[1]->Profile->DispalyName, "Ann");

    LoginHistoryRecord::RecordView guest;
    // The guest is found through the flag in its profile, which ProfileOf set for "id-b".
    EXPECT_TRUE(history->TryGetGuestLoginRecord(guest));
    EXPECT_EQ(guest->Sub(), "b");
}

TEST_F(LoginHistoryRecordTest, AProfileWithoutIdMatchesARecordWithoutProfile) {
    // The first record has a token and no profile, a shape the history does not write in these
    // tests but must still read. The second has a profile, so an empty id must not match it.
    WriteFile(RecordPath(), R"([{"token":{"access_token":")" + JwtFor("a", 2) +
                                R"("}},{"token":{"access_token":")" + JwtFor("b", 3) +
                                R"("},"profile":{"user_id":"id-b"}}])");
    auto history = Load();
    const auto anonymous = ProfileOf("");
    history->SaveOrUpdateUserProfile(anonymous);
    EXPECT_EQ(history->GetLoginRecords()[0]->Profile.get(), anonymous.get());
    EXPECT_EQ(anonymous->LoginCategory, 2);
    LoginHistoryRecord::RecordView guest;
    EXPECT_FALSE(history->TryGetGuestLoginRecord(guest));
    // A failed search leaves the view null, so callers can test either the result or the view.
    EXPECT_EQ(guest, nullptr);
}

TEST_F(LoginHistoryRecordTest, RemoveWritesOnlyWhenItRemovedSomething) {
    auto history = Load();
    history->SaveOrUpdateLoginRecord(TokenOf("a"), ProfileOf("id-a"));
    history->SaveOrUpdateLoginRecord(TokenOf("b"), ProfileOf("id-b"));
    const std::string before = ReadFile(RecordPath());
    history->RemoveLoginRecord("nobody");
    // Equal bytes prove that no write took place, because sealing the same records again would
    // give different bytes.
    EXPECT_EQ(ReadFile(RecordPath()), before) << "no write (a write seals anew)";
    // Removal goes by the token's subject "a", not by the profile's id "id-a".
    history->RemoveLoginRecord("a");
    EXPECT_NE(ReadFile(RecordPath()), before);
    EXPECT_EQ(Subs(*Load()), std::vector<std::string>{"b"});
}

TEST_F(LoginHistoryRecordTest, FileAndKeyAre0600AndHoldNoPlainJson) {
    auto history = Load();
    history->SaveOrUpdateLoginRecord(TokenOf("a"), ProfileOf("id-a"));
    // The mask 0777 keeps the permission bits and drops the file type. Owner read and write is the
    // limit for the records and for the key that opens them, since either one readable by others
    // would weaken the pair.
    struct stat st {};
    ASSERT_EQ(::stat(RecordPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto keyFile = dataDir_.Path() / "keys" / (std::string(TokenVault::kKeyAlias) + ".key");
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string stored = ReadFile(RecordPath());
    EXPECT_TRUE(platform::TokenCipher::IsSealed(stored));
    EXPECT_EQ(stored.find("refresh"), std::string::npos);
    EXPECT_EQ(stored.find('{'), std::string::npos);
    EXPECT_NE(Opened().find("\"refresh_token\": \"refresh-a\""), std::string::npos)
        << "indented JSON inside";
    // Sealed for this file's name only.
    EXPECT_FALSE(TokenVault::Instance().Open(stored, "ZSDKRecord_Overseas_app-42.json"));
}

TEST_F(LoginHistoryRecordTest, ALegacyPlainFileIsReadAndSealedAtOnce) {
    // Leading blanks and a line break come before the array, so telling plain JSON from sealed
    // text cannot rest on the first byte.
    WriteFile(RecordPath(), "  \n" + RecordsJson({{"a", 7}, {"b", 8}}));
    const auto history = Load();
    EXPECT_EQ(Subs(*history), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(history->GetLoginRecords()[1]->Profile->LoginCategory, 8);
    // Loading alone has replaced the plain text; no save was needed. The second load then finds a
    // sealed file and leaves its bytes as they are.
    const std::string stored = ReadFile(RecordPath());
    EXPECT_TRUE(platform::TokenCipher::IsSealed(stored));
    EXPECT_EQ(Subs(*Load()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ReadFile(RecordPath()), stored) << "a sealed file is not written again";
    EXPECT_EQ(ReadWarnings(), 0u);
}

TEST_F(LoginHistoryRecordTest, TheCategoryUpgradeAtLoadRewritesOnce) {
    // Sealed beforehand, so the rewrite seen below can come from the category upgrade and not from
    // sealing a plain file.
    auto sealed = TokenVault::Instance().Seal(RecordsJson({{"a", -1}, {"b", 3}}), kRecordFile);
    ASSERT_TRUE(sealed);
    WriteFile(RecordPath(), *sealed);
    const auto history = Load();
    EXPECT_EQ(history->GetLoginRecords()[0]->Profile->LoginCategory, 7) << "from the JWT";
    EXPECT_EQ(history->GetLoginRecords()[0]->Token->LastCategory(), 7);
    EXPECT_EQ(history->GetLoginRecords()[1]->Profile->LoginCategory, 3);
    const std::string rewritten = ReadFile(RecordPath());
    EXPECT_NE(rewritten, *sealed);
    EXPECT_NE(Opened().find("\"login_category\": 7"), std::string::npos);
    // The result is thrown away; what counts is that this load does not touch the file.
    Load();
    EXPECT_EQ(ReadFile(RecordPath()), rewritten) << "nothing left to upgrade";
}

TEST_F(LoginHistoryRecordTest, AnUndecodableFileGivesAnEmptyListAndASealedCopyBeforeTheFirstSave) {
    // The JSON breaks off inside the token string, so a parser message that quoted its input would
    // carry the token into the log.
    const std::string broken = R"([{"token":{"access_token":"secret-tok)";
    WriteFile(RecordPath(), broken);
    auto history = Load();
    EXPECT_TRUE(history->GetLoginRecords().empty());
    ASSERT_EQ(ReadWarnings(), 1u);
    EXPECT_EQ(AccountLinesWith("secret-tok").size(), 0u) << "the warning does not quote it";
    const auto copy = dataDir_.Path() / (std::string(kRecordFile) + ".corrupt");
    EXPECT_FALSE(std::filesystem::exists(copy)) << "kept until a save would overwrite it";
    EXPECT_EQ(ReadFile(RecordPath()), broken);

    // The first save after a failed read sets the old bytes aside, then overwrites the file. The
    // load itself changes nothing, so a player who never logs in again keeps the original.
    history->SaveOrUpdateLoginRecord(TokenOf("a"), ProfileOf("id-a"));
    ASSERT_TRUE(std::filesystem::exists(copy));
    const std::string sealedCopy = ReadFile(copy);
    EXPECT_EQ(sealedCopy.find("secret-tok"), std::string::npos);
    // The copy is sealed for its own name, with ".corrupt" at the end, and so does not open under
    // the record file's name.
    EXPECT_EQ(TokenVault::Instance().Open(sealedCopy, std::string(kRecordFile) + ".corrupt"),
              broken);
    EXPECT_FALSE(TokenVault::Instance().Open(sealedCopy, kRecordFile));
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Once: the next save leaves the copy alone.
    history->SaveOrUpdateLoginRecord(TokenOf("b"), ProfileOf("id-b"));
    EXPECT_EQ(ReadFile(copy), sealedCopy);
    EXPECT_EQ(Subs(*Load()), (std::vector<std::string>{"b", "a"}));
}

TEST_F(LoginHistoryRecordTest, WrongJsonShapesAreUndecodableToo) {
    // An object where the array belongs, a number where the token object belongs, and text that is
    // no JSON. Each gives an empty list and exactly one more warning.
    for (const std::string& text : {std::string(R"({"token":{}})"), std::string(R"([{"token":5}])"),
                                    std::string("garbage")}) {
        WriteFile(RecordPath(), text);
        const std::size_t before = ReadWarnings();
        EXPECT_TRUE(Load()->GetLoginRecords().empty()) << text;
        EXPECT_EQ(ReadWarnings(), before + 1) << text;
    }
    // JSON null also yields an empty list; whether it warns is left open here.
    WriteFile(RecordPath(), "null");
    EXPECT_TRUE(Load()->GetLoginRecords().empty());
}

TEST_F(LoginHistoryRecordTest, AnotherKeyReadsAsAnEmptyListWithAWarning) {
    auto history = Load();
    history->SaveOrUpdateLoginRecord(TokenOf("a"), ProfileOf("id-a"));
    const std::string sealedWithFileKey = ReadFile(RecordPath());

    // The memory store brings a key of its own, so a file sealed with the key from disk no longer
    // opens.
    TokenVault::Instance().SetKeyStore(std::make_shared<platform::MemorySecureKeyStore>());
    auto other = Load();
    EXPECT_TRUE(other->GetLoginRecords().empty());
    const auto warnings = AccountLinesWith("读取登录记录失败: ");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].find("QVENC1"), std::string::npos);
    // The first save keeps the unreadable file, so the old key can still open it.
    other->SaveOrUpdateLoginRecord(TokenOf("b"), ProfileOf("id-b"));
    // The copy has two layers: the outer one opens with the new key and gives back the old sealed
    // bytes, which still need the old key.
    const auto copy = dataDir_.Path() / (std::string(kRecordFile) + ".corrupt");
    EXPECT_EQ(TokenVault::Instance().Open(ReadFile(copy), std::string(kRecordFile) + ".corrupt"),
              sealedWithFileKey);
    // A null store returns the vault to the key file. By now the record file was saved under the
    // memory store's key, so this load comes up empty.
    TokenVault::Instance().SetKeyStore(nullptr);
    EXPECT_EQ(Subs(*Load()), std::vector<std::string>{}) << "the file key no longer opens the file";
}

TEST_F(LoginHistoryRecordTest, WithoutAKeyNothingIsWrittenInTheClear) {
    auto history = Load();
    history->SaveOrUpdateLoginRecord(TokenOf("a"), ProfileOf("id-a"));
    const std::string before = ReadFile(RecordPath());
    // The key file is unusable from now on (a fresh vault asks again).
    const auto keyFile = dataDir_.Path() / "keys" / (std::string(TokenVault::kKeyAlias) + ".key");
    ::chmod(keyFile.c_str(), 0644);
    TokenVault::Instance().SetKeyStore(
        std::make_shared<platform::FileSecureKeyStore>(dataDir_.Path() / "keys"));
    // Both saves fail for want of a key. Memory takes the new records, the file keeps its old
    // sealed bytes, and each save logs its own failure, while the key's error appears a single
    // time.
    history->SaveOrUpdateLoginRecord(TokenOf("b"), ProfileOf("id-b"));
    history->SaveOrUpdateLoginRecord(TokenOf("c"), ProfileOf("id-c"));
    EXPECT_EQ(ReadFile(RecordPath()), before);
    EXPECT_EQ(Subs(*history), (std::vector<std::string>{"c", "b", "a"})) << "kept in memory";
    EXPECT_EQ(AccountLinesWith("保存登录记录失败: ").size(), 2u);
    EXPECT_EQ(AccountLinesWith("令牌密钥不可用").size(), 1u) << "the key's error once";
}

// A save killed at any moment leaves the old or the new file, never a torn one.
TEST_F(LoginHistoryRecordTest, AKillAmidSavesLeavesAWholeFile) {
    {
        auto history = Load();
        // Ten different subjects fill the list up to the cap of ten, which gives the count checked
        // after each kill.
        for (int i = 0; i < 10; ++i)
            history->SaveOrUpdateLoginRecord(TokenOf("u" + std::to_string(i)),
                                             ProfileOf("id-" + std::to_string(i)));
    }
    // The delays are microseconds, spread so that the kill lands at different stages of a save.
    for (const int killAfterUs : {150, 700, 1500, 3100, 6000}) {
        const int rc = testsupport::RunInChild([&] {
            struct sigaction action {};
            // SIGKILL cannot be caught, so no destructor runs and no buffer is flushed, much as
            // when the system ends the process. Both kill and getpid may be called from a signal
            // handler.
            action.sa_handler = [](int) { ::kill(::getpid(), SIGKILL); };
            ::sigaction(SIGALRM, &action, nullptr);
            // Loaded before the timer starts, so the time runs against the saves and not against
            // the load.
            auto history = Load();
            itimerval timer{};
            timer.it_value.tv_usec = killAfterUs;
            ::setitimer(ITIMER_REAL, &timer, nullptr);
            // The loop has no end of its own; the timer ends the child. The return below it just
            // gives the lambda its int result.
            for (int generation = 0;; ++generation) {
                // The subject wraps around at ten, so generation 13 saves "u3" with the refresh
                // token "gen13-u3".
                const std::string sub = "u" + std::to_string(generation % 10);
                history->SaveOrUpdateLoginRecord(
                    TokenOf(sub, -1, "gen" + std::to_string(generation)), ProfileOf("id-" + sub));
            }
            return 0;
        });
        // Death by signal is reported as 128 plus the signal number, here 137. Any other value
        // means that the child ended before the timer struck.
        ASSERT_EQ(rc, 128 + SIGKILL);
        const std::size_t before = ReadWarnings();
        const auto history = Load();
        // No new warning means that the file opened and decoded, which a half-written one would
        // not do.
        EXPECT_EQ(ReadWarnings(), before) << "after " << killAfterUs << " us";
        EXPECT_EQ(history->GetLoginRecords().size(), 10u) << "after " << killAfterUs << " us";
    }
}

}  // namespace
