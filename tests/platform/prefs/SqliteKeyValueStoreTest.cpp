/*
 * Exercises a string-to-string store kept in a SQLite table: single operations, batches, odd
 * bytes, table names, file modes and threads. Unlike a store that waits for an explicit save, this
 * one is expected to have each Set on disk without a further call, which the tests show by closing
 * it and opening the file again. Two stores may also share one file through different tables.
 */
#include "platform/prefs/SqliteKeyValueStore.h"

#include <sys/stat.h>

#include <thread>
#include <vector>

#include "PrefsTestDir.h"

namespace {

using platform::SqliteKeyValueStore;

class SqliteKeyValueStoreTest : public prefstest::TempDirTest {};

TEST_F(SqliteKeyValueStoreTest, SetGetHasDelete) {
    SqliteKeyValueStore store(File());
    EXPECT_FALSE(store.Has("a"));
    EXPECT_EQ(store.Get("a"), std::nullopt);

    store.Set("a", "1");
    // An empty value is a stored value: Has must be true and Get must give an empty string, not
    // nullopt.
    store.Set("b", "");
    EXPECT_EQ(store.Get("a"), "1");
    EXPECT_TRUE(store.Has("b"));
    EXPECT_EQ(store.Get("b"), "");

    store.Set("a", "2");
    EXPECT_EQ(store.Get("a"), "2");

    store.Delete("a");
    // Deleting a missing key must pass without an exception.
    store.Delete("never-there");
    EXPECT_FALSE(store.Has("a"));
    EXPECT_EQ(store.All(), (std::map<std::string, std::string>{{"b", ""}}));
}

TEST_F(SqliteKeyValueStoreTest, KeysAndValuesAreStoredVerbatim) {
    // SQL fragments, parameter markers, an empty key, invalid UTF-8 and keys differing only in
    // case. The strings with an embedded NUL pass their length, 7 and 9, because construction from
    // a plain literal would stop at the NUL.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"'; DROP TABLE kv; --", "x'); DELETE FROM kv; --"},
        {"\" OR 1=1 --", "?1 ?2 :name @p $v"},
        {"", "empty key"},
        {std::string("nul\0key", 7), std::string("nul\0value", 9)},
        {"\xFF\xFE not utf8", "\xC3\x28"},
        {"unicode \xE2\x82\xAC", "\xF0\x9F\x98\x80"},
        {"Key", "upper"},
        {"key", "lower"},
    };
    {
        SqliteKeyValueStore store(File());
        for (const auto& [key, value] : cases) {
            store.Set(key, value);
        }
    }
    SqliteKeyValueStore reopened(File());
    // The count catches keys that were merged, for example Key with key, or a key cut at its NUL.
    EXPECT_EQ(reopened.All().size(), cases.size());
    for (const auto& [key, value] : cases) {
        EXPECT_EQ(reopened.Get(key), value) << key;
    }
}

TEST_F(SqliteKeyValueStoreTest, ApplyWritesSetsAndDeletesTogether) {
    {
        SqliteKeyValueStore store(File());
        store.Set("keep", "k");
        store.Set("drop", "d");
        // nullopt marks a delete and a string marks a set. From keep=k and drop=d this leaves
        // keep=k2 and new=n; deleting the absent ghost changes nothing.
        store.Apply(
            {{"drop", std::nullopt}, {"new", "n"}, {"keep", "k2"}, {"ghost", std::nullopt}});
        // An empty batch must be accepted and leave the table as it was.
        store.Apply({});
    }
    SqliteKeyValueStore reopened(File());
    EXPECT_EQ(reopened.All(), (std::map<std::string, std::string>{{"keep", "k2"}, {"new", "n"}}));
}

TEST_F(SqliteKeyValueStoreTest, TablesAreSeparateInOneFile) {
    SqliteKeyValueStore first(File(), "first");
    SqliteKeyValueStore second(File(), "select");  // a keyword is still a plain name
    first.Set("k", "1");
    second.Set("k", "2");
    EXPECT_EQ(first.Get("k"), "1");
    EXPECT_EQ(second.Get("k"), "2");
}

TEST_F(SqliteKeyValueStoreTest, RejectsTableNamesThatAreNotIdentifiers) {
    // Covers an empty name, a leading digit, a space, a quote, a dash, a second statement and a
    // non-ASCII letter.
    for (const char* bad : {"", "1kv", "kv; DROP TABLE x", "k v", "kv\"", "kv-1", "k\xC3\xA9"}) {
        EXPECT_THROW(SqliteKeyValueStore(File(), bad), std::invalid_argument) << bad;
    }
    EXPECT_NO_THROW(SqliteKeyValueStore(File(), "_Kv_2"));
}

TEST_F(SqliteKeyValueStoreTest, FilesAreOwnerOnlyWhateverTheUmask) {
    // With the mask at zero the system strips no permission bits, so owner-only modes must come
    // from the store itself. The mask belongs to the whole process, hence the restore at the end.
    const mode_t old = ::umask(0);
    {
        SqliteKeyValueStore store(File());
        store.Set("secret", "value");
        // Looked at while the store is open, because SQLite normally removes the -wal and -shm
        // files when the last connection closes.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            struct stat st {};
            const std::string path = File().string() + suffix;
            ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
        }
    }
    ::umask(old);
}

TEST_F(SqliteKeyValueStoreTest, ConcurrentWritersLoseNothing) {
    SqliteKeyValueStore store(File());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value since the loop changes it while earlier threads are running. Each
        // thread writes its own keys, such as 2:17, so its read back cannot meet another thread's
        // value.
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 25; ++i) {
                const std::string key = std::to_string(t) + ":" + std::to_string(i);
                store.Set(key, key);
                EXPECT_EQ(store.Get(key), key);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    // 4 threads times 25 keys, counted after all of them have been joined.
    EXPECT_EQ(store.All().size(), 100u);
}

}  // namespace
