/*
 * Checks a key store that keeps one 32-byte key per alias as a file in a private folder, and its
 * in-memory counterpart. Each file-based call builds a new store on the same folder, so whatever
 * carries over between calls must have come from disk. Refusals are read from the result: no key
 * is set, and for a damaged file the error text is not empty.
 */
#include "platform/prefs/SecureKeyStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "PrefsTestDir.h"

namespace {

using platform::FileSecureKeyStore;
using platform::MemorySecureKeyStore;

class SecureKeyStoreTest : public prefstest::TempDirTest {
protected:
    std::filesystem::path Keys() const { return dir_ / "keys"; }
    std::filesystem::path KeyFile(const std::string& alias = "tokens") const {
        return Keys() / (alias + ".key");
    }
    // Uses lstat so that a symbolic link would report its own mode instead of its target's. The
    // mask 07777 keeps the setuid, setgid and sticky bits too, so a folder with one of those set
    // would not equal 0700.
    static mode_t Mode(const std::filesystem::path& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
};

TEST_F(SecureKeyStoreTest, MakesOneKeyPerAliasOnceAndKeepsItPrivate) {
    const auto first = FileSecureKeyStore(Keys()).GetOrCreateKey("tokens");
    ASSERT_TRUE(first.key) << first.error;
    EXPECT_EQ(first.key->size(), 32u);
    EXPECT_EQ(Mode(Keys()), 0700u);
    EXPECT_EQ(Mode(KeyFile()), 0600u);

    // Another store on the folder (a restart) reads the same key.
    const auto again = FileSecureKeyStore(Keys()).GetOrCreateKey("tokens");
    ASSERT_TRUE(again.key) << again.error;
    EXPECT_EQ(*again.key, *first.key);

    const auto other = FileSecureKeyStore(Keys()).GetOrCreateKey("other.alias-1");
    ASSERT_TRUE(other.key);
    EXPECT_NE(*other.key, *first.key);
}

TEST_F(SecureKeyStoreTest, RefusesAKeyFileOthersCouldReadOrThatIsNotAKey) {
    // One way to spoil a good key file, applied to its path after the store has created it.
    struct Case {
        const char* name;
        void (*damage)(const std::filesystem::path& file);
    };
    const Case cases[] = {
        {"group readable", [](const std::filesystem::path& f) { ::chmod(f.c_str(), 0640); }},
        {"other readable", [](const std::filesystem::path& f) { ::chmod(f.c_str(), 0604); }},
        {"group writable", [](const std::filesystem::path& f) { ::chmod(f.c_str(), 0620); }},
        {"too short", [](const std::filesystem::path& f) { std::filesystem::resize_file(f, 31); }},
        {"too long", [](const std::filesystem::path& f) { std::filesystem::resize_file(f, 33); }},
        {"a link",
         [](const std::filesystem::path& f) {
             // The target keeps the original bytes and mode and stays in the same folder, so being
             // a link is the only thing left to refuse.
             const auto target = f.parent_path() / "elsewhere";
             std::filesystem::rename(f, target);
             std::filesystem::create_symlink(target, f);
         }},
        {"a folder",
         [](const std::filesystem::path& f) {
             std::filesystem::remove(f);
             std::filesystem::create_directory(f);
         }},
    };
    for (const auto& c : cases) {
        // Clears the previous case's damage, which would otherwise make the creation step below
        // fail.
        std::filesystem::remove_all(Keys());
        // Proves that the folder and the fresh key are accepted first, so the later refusal can
        // only come from the damage.
        ASSERT_TRUE(FileSecureKeyStore(Keys()).GetOrCreateKey("tokens").key);
        c.damage(KeyFile());
        // Must report an error and not quietly make a replacement key, since data encrypted under
        // the old key would become unreadable.
        const auto key = FileSecureKeyStore(Keys()).GetOrCreateKey("tokens");
        EXPECT_FALSE(key.key) << c.name;
        EXPECT_FALSE(key.error.empty()) << c.name;
    }
}

TEST_F(SecureKeyStoreTest, RefusesAFolderOthersCanEnterAndBadAliases) {
    // The folder exists before the store sees it, with a mode that lets others list and enter it.
    std::filesystem::create_directory(Keys());
    ::chmod(Keys().c_str(), 0755);
    EXPECT_FALSE(FileSecureKeyStore(Keys()).GetOrCreateKey("tokens").key);
    EXPECT_FALSE(std::filesystem::exists(KeyFile())) << "no key is made in an open folder";

    ::chmod(Keys().c_str(), 0700);
    // With the folder private again, only the alias can cause a refusal. The list covers an empty
    // name, dot names, path separators, a space and a name of 129 characters.
    for (const std::string& alias :
         {std::string(), std::string("."), std::string(".."), std::string("../x"),
          std::string("a/b"), std::string("a b"), std::string(129, 'a')})
        EXPECT_FALSE(FileSecureKeyStore(Keys()).GetOrCreateKey(alias).key) << alias;
    MemorySecureKeyStore memory;
    EXPECT_FALSE(memory.GetOrCreateKey("../x").key);
}

TEST_F(SecureKeyStoreTest, MemoryStoreKeepsItsKeysForItsLife) {
    MemorySecureKeyStore a;
    MemorySecureKeyStore b;
    const auto first = a.GetOrCreateKey("tokens");
    ASSERT_TRUE(first.key);
    EXPECT_EQ(first.key->size(), 32u);
    EXPECT_EQ(a.GetOrCreateKey("tokens").key, first.key);
    // Two memory stores share nothing: the same alias gives a different random key in each.
    EXPECT_NE(b.GetOrCreateKey("tokens").key, first.key);
    EXPECT_NE(a.GetOrCreateKey("other").key, first.key);
}

}  // namespace
