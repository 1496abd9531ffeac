#include "platform/base/FileStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "tests/support/FileFaults.h"
#include "tests/support/PlayerFixture.h"

namespace {

namespace fs = std::filesystem;
using platform::FileStore;

class FileStoreTest : public ::testing::Test {
protected:
    fs::path At(const std::string& name) const { return dir_.Path() / name; }
    // The errno of the read's failure, 0 when it succeeded.
    int ReadError(const fs::path& file, std::size_t cap) {
        try {
            FileStore::Local().ReadWhole(file, cap);
            return 0;
        } catch (const std::system_error& e) {
            return e.code().value();
        }
    }
    testsupport::TempDir dir_;
};

TEST_F(FileStoreTest, ReadsWholeFilesUpToTheCap) {
    testsupport::WriteBytes(At("a"), std::string("ab\0cd", 5));
    EXPECT_EQ(FileStore::Local().ReadWhole(At("a"), 5), std::string("ab\0cd", 5));
    EXPECT_EQ(ReadError(At("a"), 4), EFBIG);
    testsupport::WriteBytes(At("empty"), "");
    EXPECT_EQ(FileStore::Local().ReadWhole(At("empty"), 0), "");
}

TEST_F(FileStoreTest, SymlinksFoldersAndMissingFilesAreNotRegularFilesAndAreNotRead) {
    testsupport::WriteBytes(At("target"), "secret");
    fs::create_symlink(At("target"), At("link"));
    fs::create_directory(At("folder"));
    struct Case {
        const char* name;
        bool regular;
        int readError;
    };
    const Case cases[] = {
        {"target", true, 0}, {"link", false, ELOOP}, {"folder", false, EINVAL}, {"none", false, ENOENT}};
    for (const auto& c : cases) {
        EXPECT_EQ(FileStore::Local().IsRegularFile(At(c.name)), c.regular) << c.name;
        EXPECT_EQ(ReadError(At(c.name), 1024), c.readError) << c.name;
    }
}

TEST_F(FileStoreTest, ReplaceWritesPrivateFilesAndDeleteSaysWhetherOneWasThere) {
    auto& files = FileStore::Local();
    files.CreateFolder(At("x/y"));
    files.Replace(At("x/y/f.json"), "one");
    files.Replace(At("x/y/f.json"), "two");
    EXPECT_EQ(testsupport::ReadBytes(At("x/y/f.json")), "two");
    EXPECT_EQ(fs::status(At("x/y/f.json")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(testsupport::ListFolder(At("x/y")), "f.json");
    EXPECT_TRUE(files.Delete(At("x/y/f.json")));
    EXPECT_FALSE(files.Delete(At("x/y/f.json")));
    EXPECT_THROW(files.Replace(At("missing/f.json"), "z"), std::system_error);
}

}  // namespace
