// A damaged store file, a full disk, an immutable file or folder: no call
// fails, each case writes one error line, and what can be kept is kept.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/SqliteKeyValueStore.h"
#include "tests/support/FileFaults.h"
#include "tests/support/PlayerFixture.h"

namespace {

namespace fs = std::filesystem;
using platform::SqliteKeyValueStore;
using testsupport::ListFolder;

using testsupport::RandomBytes;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Each test gets its own temporary folder and an empty list of lines. Tests open several stores on
// one file in turn, and the scopes around them matter: a store must be closed before its file is
// damaged or read back.
class DamagedStoreTest : public ::testing::Test {
protected:
    fs::path File() const { return dir_.Path() / "prefs.sqlite"; }
    fs::path Corrupt() const { return dir_.Path() / "prefs.sqlite.corrupt"; }

    // The sink keeps a pointer to the fixture, and all stores opened with it add to the same list.
    // A test that counts the lines of one store clears the list first.
    SqliteKeyValueStore::ErrorSink Sink() {
        return [this](const std::string& line) { lines_.push_back(line); };
    }
    // A sound store of several pages: 40 keys of 1 KB each.
    void Seed() {
        // The store is closed on return, so the file is complete before a test damages it. Its
        // 40,000 bytes of values need more than nine pages of 4096 bytes, so a cut after page
        // three or a change at offset 8192 hits the inside of the file.
        SqliteKeyValueStore store(File(), "kv", Sink());
        std::map<std::string, std::optional<std::string>> rows;
        // The letter follows from the index: key3 is 1000 times 'd', which the full disk test
        // relies on.
        for (int i = 0; i < 40; ++i)
            rows["key" + std::to_string(i)] = std::string(1000, 'a' + i % 26);
        rows["token"] = "kept";
        ASSERT_TRUE(store.Apply(rows));
    }
    // Writes in a fresh store and reads them back after a reopen.
    void ExpectWorkingStoreAfterReopen() {
        {
            SqliteKeyValueStore store(File(), "kv", Sink());
            EXPECT_TRUE(store.OnDisk());
            EXPECT_TRUE(store.Set("after", "1"));
        }
        // Opened after the first store is closed, so the value has to come from disk and not from
        // memory.
        SqliteKeyValueStore reopened(File(), "kv", Sink());
        EXPECT_EQ(reopened.Get("after"), "1");
    }

    testsupport::TempDir dir_;
    std::vector<std::string> lines_;
};

// Content that cannot be read is moved aside (with its WAL, replacing an
// older copy), a fresh file serves at once and at every later start.
TEST_F(DamagedStoreTest, UnreadableFileIsMovedAsideOnceAndStartedAfresh) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    // The damage ranges from content that is no database at all to a sound database with the wrong
    // columns. The cut to 60 bytes falls within SQLite's header of 100 bytes.
    const Case cases[] = {
        {"random bytes", [](const fs::path& f) { WriteBytes(f, RandomBytes(8192)); }},
        {"cut inside the header", [](const fs::path& f) { fs::resize_file(f, 60); }},
        {"cut in the middle of its pages",
         [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2 + 100); }},
        {"cut at a page boundary", [](const fs::path& f) { fs::resize_file(f, 3 * 4096); }},
        {"a page overwritten",
         [](const fs::path& f) {
             // Opening for both reading and writing keeps the other pages; output alone would
             // empty the file.
             std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
             io.seekp(2 * 4096);
             io << RandomBytes(4096);
         }},
        {"a folder in its place",
         [](const fs::path& f) {
             fs::remove(f);
             // With something inside, the folder cannot be removed as an empty one could; it has
             // to be moved as a whole.
             fs::create_directories(f / "inner");
         }},
        {"a pipe in its place",
         [](const fs::path& f) {
             // Opening a pipe for reading normally blocks until a writer comes, so a store that
             // opens the path without looking at its type could hang here.
             fs::remove(f);
             ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
         }},
        {"a \"kv\" table of other columns",
         [](const fs::path& f) {
             fs::remove(f);
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
             ASSERT_EQ(
                 sqlite3_exec(db, "CREATE TABLE kv (a INTEGER, b BLOB)", nullptr, nullptr, nullptr),
                 SQLITE_OK);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.Path());
        fs::create_directories(dir_.Path());
        // Plants an older copy and its WAL, to show that neither blocks the move nor survives it.
        WriteBytes(Corrupt(), "an older damaged copy");
        WriteBytes(Corrupt().string() + "-wal", "its WAL");
        Seed();
        c.damage(File());
        // Noted before the store opens, for comparison with what was moved. Only a regular file is
        // read: a folder has no bytes to give and reading a pipe could block.
        const auto type = fs::symlink_status(File()).type();
        const std::string bytes = type == fs::file_type::regular ? ReadBytes(File()) : "";
        // Drops anything written while seeding, so that the count below belongs to the damaged
        // start.
        lines_.clear();
        {
            SqliteKeyValueStore store(File(), "kv", Sink());
            ASSERT_EQ(lines_.size(), 1u);
            EXPECT_NE(lines_[0].find("Cannot read " + File().string() + " ("), std::string::npos)
                << lines_[0];
            EXPECT_NE(lines_[0].find("moved it to " + Corrupt().string() + " and started afresh"),
                      std::string::npos)
                << lines_[0];
            EXPECT_TRUE(store.OnDisk());
            // The seed held "kept" under this key, so no value here means that the store really
            // started empty.
            EXPECT_EQ(store.Get("token"), std::nullopt);
            EXPECT_TRUE(store.Set("token", "new"));
        }
        // The damaged item itself was moved: a folder is still a folder and a pipe still a pipe.
        EXPECT_EQ(fs::symlink_status(Corrupt()).type(), type);
        if (type == fs::file_type::regular) {
            EXPECT_TRUE(ReadBytes(Corrupt()) == bytes) << "the moved file is not the damaged one";
        }
        // SQLite pairs a WAL with a database by name, so an old one left here would be taken as
        // part of the newly moved file.
        EXPECT_FALSE(fs::exists(Corrupt().string() + "-wal")) << "the older copy's WAL stayed";
        SqliteKeyValueStore next(File(), "kv", Sink());
        EXPECT_EQ(next.Get("token"), "new");
        EXPECT_EQ(lines_.size(), 1u) << "the next start wrote a line";
    }
}

// The WAL of a damaged file goes with it: it is not replayed into the
// fresh file.
TEST_F(DamagedStoreTest, TheWalOfADamagedFileGoesWithIt) {
    Seed();
    WriteBytes(File(), RandomBytes(4096));
    WriteBytes(File().string() + "-wal", RandomBytes(8192));
    // Copied before the store opens, because the fresh database may use a WAL under the same name.
    const std::string wal = ReadBytes(File().string() + "-wal");
    {
        SqliteKeyValueStore store(File(), "kv", Sink());
        EXPECT_TRUE(store.Set("k", "v"));
    }
    EXPECT_TRUE(ReadBytes(Corrupt().string() + "-wal") == wal) << "the WAL was not moved with it";
    ASSERT_EQ(lines_.size(), 1u);
    ExpectWorkingStoreAfterReopen();
    // Two more starts have passed by now and neither found anything to report.
    EXPECT_EQ(lines_.size(), 1u);
}

// Full disk: a child whose files cannot grow. Sound values stay readable,
// new ones are kept in memory (one line however many writes fail) and reach
// the disk with the first write that succeeds; nothing is moved aside.
TEST_F(DamagedStoreTest, FullDiskKeepsChangesInMemoryUntilAWriteSucceeds) {
    Seed();
    const auto size = fs::file_size(File());
    // The size limit holds for a whole process, so it is set in a child and cannot disturb other
    // tests. The child reports through its return code: 0 for success, otherwise the number of the
    // step that failed.
    const int rc = testsupport::RunInChild([&] {
        std::vector<std::string> lines;
        // Opened before the limit is set, so the store starts normally on disk and only its later
        // writes fail.
        SqliteKeyValueStore store(File(), "kv", [&](const std::string& l) { lines.push_back(l); });
        testsupport::LimitFileSize(size);
        const std::string big(64 * 1024, 'z');
        // All three calls are expected to return false, so the || chain runs each of them and
        // leaves three changes pending.
        if (store.Set("big", big) || store.Set("small", "s") || store.Delete("token"))
            return 1;  // a write got through
        // Reads must combine both sources: "big" is only in memory, key3 only on disk, and the
        // pending deletion hides the token that is still in the file.
        if (store.Get("big") != big || store.Get("key3") != std::string(1000, 'd') ||
            store.Has("token"))
            return 2;  // what is in memory or on disk is not what reads give
        if (lines.size() != 1 || lines[0].find("Cannot write " + File().string()) != 0 ||
            lines[0].find("kept in memory until a write succeeds") == std::string::npos)
            return 3;
        testsupport::LimitFileSize(RLIM_INFINITY);  // space again
        // This write must carry the earlier changes with it; the parent checks below that they
        // arrived.
        if (!store.Set("after", "a"))
            return 4;
        // Recovery is silent: the one line from the first failure is still the only one.
        return lines.size() == 1 ? 0 : 5;
    });
    EXPECT_EQ(rc, 0);
    // The parent sees none of the child's memory, so these values, and the missing token, can only
    // come from the file.
    SqliteKeyValueStore reopened(File(), "kv", Sink());
    EXPECT_EQ(reopened.Get("big"), std::string(64 * 1024, 'z'));
    EXPECT_EQ(reopened.Get("small"), "s");
    EXPECT_FALSE(reopened.Has("token"));
    EXPECT_EQ(reopened.Get("after"), "a");
    EXPECT_FALSE(fs::exists(Corrupt()));
    EXPECT_TRUE(lines_.empty());
}

// The disk is full before the first file is made: the run keeps its
// values in memory.
TEST_F(DamagedStoreTest, FullDiskOnAFreshFolderRunsInMemory) {
    const int rc = testsupport::RunInChild([&] {
        // With a limit of 0 not even the first byte of a new file can be written.
        testsupport::LimitFileSize(0);
        std::vector<std::string> lines;
        SqliteKeyValueStore store(File(), "kv", [&](const std::string& l) { lines.push_back(l); });
        // Set returns false although the value can be read afterwards: the result tells whether it
        // reached the disk, not whether it was taken.
        if (store.OnDisk() || store.Set("k", "v") || store.Get("k") != "v" ||
            store.All().size() != 1)
            return 1;
        store.Delete("k");
        if (store.Has("k"))
            return 2;
        if (lines.size() != 1 ||
            lines[0].find("values are kept in memory for this run") == std::string::npos) {
            // The lines live in the child's memory, so they are printed here before they are lost
            // with it.
            std::fprintf(stderr, "%zu lines: %s\n", lines.size(),
                         lines.empty() ? "" : lines[0].c_str());
            return 3;
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(fs::exists(Corrupt()));
}

// Immutable file or folder (or a missing folder): the file is left as it is,
// its values are read and the run writes to memory only.
TEST_F(DamagedStoreTest, ImmutableFileOrFolderKeepsValuesInMemory) {
    struct Case {
        const char* name;
        bool seed;
        bool damage;
        // Picks what is made immutable, the folder or the file. A null pointer also selects the
        // case of the missing folder.
        fs::path (*flagged)(const fs::path& dir, const fs::path& file);  // empty: none
        bool readsSeed;
        const char* line;
    };
    const Case cases[] = {
        {"immutable file", true, false, [](const fs::path&, const fs::path& f) { return f; }, true,
         "for writing"},
        {"immutable folder, sound file", true, false,
         [](const fs::path& d, const fs::path&) { return d; }, true, "kept in memory"},
        {"immutable folder, damaged file", true, true,
         [](const fs::path& d, const fs::path&) { return d; }, false, "nor replace it"},
        {"immutable folder, no file", false, false,
         [](const fs::path& d, const fs::path&) { return d; }, false, "kept in memory"},
        {"missing folder", false, false, nullptr, false, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        // Without a flag the path leads through "absent", which is never created.
        const fs::path file =
            c.flagged ? dir.Path() / "prefs.sqlite" : dir.Path() / "absent" / "prefs.sqlite";
        if (c.seed) {
            // The temporary store is closed at the end of this statement, before the file is
            // damaged, copied or locked.
            SqliteKeyValueStore(file).Set("token", "kept");
            if (c.damage)
                WriteBytes(file, RandomBytes(4096));
        }
        const std::string before = c.seed ? ReadBytes(file) : "";
        // Declared after the folder and so destroyed before it: on an early return the flag goes
        // first and the folder can then be removed.
        std::unique_ptr<testsupport::ImmutableFlag> flag;
        if (c.flagged) {
            flag = std::make_unique<testsupport::ImmutableFlag>(c.flagged(dir.Path(), file));
            // Setting the flag needs privileges and support from the file system. The skip leaves
            // the whole test, so the cases after it do not run either.
            if (!flag->Set())
                GTEST_SKIP() << "cannot set the immutable flag here: " << std::strerror(errno);
        }
        lines_.clear();
        {
            SqliteKeyValueStore store(file, "kv", Sink());
            EXPECT_FALSE(store.OnDisk());
            EXPECT_EQ(store.Get("token"),
                      c.readsSeed ? std::optional<std::string>("kept") : std::nullopt);
            // False as on a full disk, and the new value still replaces the seeded one for later
            // reads.
            EXPECT_FALSE(store.Set("token", "new"));
            EXPECT_FALSE(store.Set("other", "o"));
            EXPECT_EQ(store.Get("token"), "new");
            // The token counts once even where the file holds it too: the value in memory covers
            // the row on disk and is not listed beside it.
            EXPECT_EQ(store.All().size(), 2u);
            ASSERT_EQ(lines_.size(), 1u);
            EXPECT_NE(lines_[0].find(c.line), std::string::npos) << lines_[0];
        }
        // The flag must be gone before the temporary folder is cleaned up at the end of the case.
        flag.reset();
        if (c.seed) {
            // Compared byte by byte, since even a damaged file must stay as it was when it cannot
            // be replaced.
            EXPECT_TRUE(ReadBytes(file) == before) << "the file was changed";
        }
        if (c.flagged) {
            EXPECT_FALSE(fs::exists(file.string() + ".corrupt"));
        }
    }
}

TEST_F(DamagedStoreTest, OpeningMakesExistingFilesOwnerOnly) {
    SqliteKeyValueStore first(File());
    // The first store stays open to the end of the test, which keeps the two side files in place
    // for the chmod and for the second store.
    first.Set("k", "v");  // its -wal and -shm exist while it is open
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string path = File().string() + suffix;
        // Opens the files to other users on purpose, so that 0600 below can only come from the
        // second start.
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0) << path;
    }
    SqliteKeyValueStore second(File(), "kv", Sink());
    EXPECT_EQ(second.Get("k"), "v");
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string path = File().string() + suffix;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    }
    EXPECT_TRUE(lines_.empty());
}

// The preference store on a full disk: Save says the values are not durable,
// they stay readable, and a later Save writes them.
TEST_F(DamagedStoreTest, PreferenceSaveOnAFullDiskIsRetriedByTheNextSave) {
    { platform::PreferenceStore(File()).Save(); }
    // The file was made beforehand, so the limit can be set to its present size: the store opens
    // as usual and the 64 KB value is what no longer fits.
    const int rc = testsupport::RunInChild([&] {
        std::vector<std::string> lines;
        platform::PreferenceStore prefs(File(), [&](const std::string& l) { lines.push_back(l); });
        testsupport::LimitFileSize(fs::file_size(File()));
        prefs.SetString("trace", std::string(64 * 1024, 't'));
        // The second Save runs only if the first one failed, and it must fail as well. An
        // unchanged store thus may not report success just because it has tried before.
        if (prefs.Save() || prefs.Save())
            return 1;
        // Two failed saves write one line between them, while the last error stays available to
        // the caller.
        if (prefs.GetString("trace") != std::string(64 * 1024, 't') || lines.size() != 1 ||
            prefs.LastSaveError().empty())
            return 2;
        testsupport::LimitFileSize(RLIM_INFINITY);
        // A successful Save also clears the error left by the failed ones.
        return prefs.Save() && prefs.LastSaveError().empty() ? 0 : 3;
    });
    EXPECT_EQ(rc, 0);
    // Read by a new store in the parent process, so the value must have come from the file.
    EXPECT_EQ(platform::PreferenceStore(File()).GetString("trace"), std::string(64 * 1024, 't'));
}

}  // namespace
