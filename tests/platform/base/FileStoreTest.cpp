/*
 * Exercises the local file store: capped reads, private replacement, deletion, appending, and the
 * sorting of errors into access errors and others. Failures arrive as std::system_error, and the
 * tests compare the errno inside, so the exact code is part of the contract. Each test works in
 * its own temp folder through At, while the store itself is reached through FileStore::Local.
 */
#include "platform/base/FileStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The cap is inclusive: five bytes pass with a cap of 5, and a cap of 4 fails with EFBIG
    // instead of returning a shortened text.
    EXPECT_EQ(FileStore::Local().ReadWhole(At("a"), 5), std::string("ab\0cd", 5));
    EXPECT_EQ(ReadError(At("a"), 4), EFBIG);
    testsupport::WriteBytes(At("empty"), "");
    // An empty file fits even a cap of 0.
    EXPECT_EQ(FileStore::Local().ReadWhole(At("empty"), 0), "");
}

TEST_F(FileStoreTest, SymlinksFoldersAndMissingFilesAreNotRegularFilesAndAreNotRead) {
    testsupport::WriteBytes(At("target"), "secret");
    // The link leads to a readable regular file, so the ELOOP expected below shows that the link
    // itself is refused and not followed.
    fs::create_symlink(At("target"), At("link"));
    fs::create_directory(At("folder"));
    struct Case {
        const char* name;
        bool regular;
        int readError;
    };
    const Case cases[] = {{"target", true, 0},
                          {"link", false, ELOOP},
                          {"folder", false, EINVAL},
                          {"none", false, ENOENT}};
    for (const auto& c : cases) {
        EXPECT_EQ(FileStore::Local().IsRegularFile(At(c.name)), c.regular) << c.name;
        EXPECT_EQ(ReadError(At(c.name), 1024), c.readError) << c.name;
    }
}

TEST_F(FileStoreTest, ReplaceWritesPrivateFilesAndDeleteSaysWhetherOneWasThere) {
    auto& files = FileStore::Local();
    // Both x and y are missing at this point, so one call has to create the whole chain.
    files.CreateFolder(At("x/y"));
    files.Replace(At("x/y/f.json"), "one");
    files.Replace(At("x/y/f.json"), "two");
    EXPECT_EQ(testsupport::ReadBytes(At("x/y/f.json")), "two");
    EXPECT_EQ(fs::status(At("x/y/f.json")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(testsupport::ListFolder(At("x/y")), "f.json");
    EXPECT_TRUE(files.Delete(At("x/y/f.json")));
    // Deleting a file that is already gone is reported as false, not thrown.
    EXPECT_FALSE(files.Delete(At("x/y/f.json")));
    // Replace does not create a missing parent folder; the caller has to do that first.
    EXPECT_THROW(files.Replace(At("missing/f.json"), "z"), std::system_error);
}

}  // namespace

namespace {

TEST_F(FileStoreTest, AppendsReachTheFileAtOnceIntoAPrivateFileEmptiedWhenOpened) {
    auto& files = FileStore::Local();
    testsupport::WriteBytes(At("data"), "old period");
    auto file = files.OpenAppend(At("data"));
    EXPECT_EQ(testsupport::ReadBytes(At("data")), "") << "opening empties it";
    const std::uint8_t one[] = {1, 2, 3};
    const std::uint8_t two[] = {0, 4};
    file->Append(one);
    // Read back through the path while the handle is still open and with no flush call in between,
    // so bytes held in a process buffer would be missed here.
    EXPECT_EQ(testsupport::ReadBytes(At("data")), std::string("\x01\x02\x03", 3))
        << "in the file before Append returned";
    file->Append(two);
    // An empty append is valid and leaves the content as it was.
    file->Append({});
    EXPECT_EQ(testsupport::ReadBytes(At("data")), std::string("\x01\x02\x03\x00\x04", 5));
    file.reset();
    auto fresh = files.OpenAppend(At("new"));
    fresh->Append(one);
    EXPECT_EQ(fs::status(At("new")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileStoreTest, OpeningForAppendRefusesSymlinksAndMissingFolders) {
    testsupport::WriteBytes(At("target"), "kept");
    fs::create_symlink(At("target"), At("link"));
    struct Case {
        const char* name;
        int error;
    };
    for (const Case c : {Case{"link", ELOOP}, Case{"missing/data", ENOENT}}) {
        try {
            FileStore::Local().OpenAppend(At(c.name));
            // ADD_FAILURE records the fault and carries on, so the second case still runs; FAIL
            // would leave the test.
            ADD_FAILURE() << c.name << " opened";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.error) << c.name;
        }
    }
    // Opening empties an existing file, so intact bytes here show that the refusal came before the
    // link's target was touched.
    EXPECT_EQ(testsupport::ReadBytes(At("target")), "kept");
}

TEST_F(FileStoreTest, AccessErrorsAreTheReadOnlyFileSystemAndRefusedRights) {
    struct Case {
        int error;
        bool access;
    };
    const Case cases[] = {{EROFS, true},   {EACCES, true}, {EPERM, true},
                          {ENOSPC, false}, {EIO, false},   {EISDIR, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(FileStore::IsAccessError(std::system_error(c.error, std::generic_category())),
                  c.access)
            << c.error;
        // The same errno numbers must be recognised in the system category as well, since an error
        // may be built with either one.
        EXPECT_EQ(FileStore::IsAccessError(std::system_error(c.error, std::system_category())),
                  c.access)
            << c.error;
    }
}

TEST_F(FileStoreTest, ADeleteTheFolderRefusesIsAnAccessError) {
    fs::create_directory(At("locked"));
    // The file has to exist before the folder is locked, because a locked folder takes no new
    // entries.
    testsupport::WriteBytes(At("locked/f"), "x");
    // An immutable folder refuses everyone (root too); else one without
    // the write right refuses any user but root.
    testsupport::ImmutableFlag flag(At("locked"));
    const bool immutable = flag.Set();
    if (!immutable) {
        // Root ignores the permission bits, so without the immutable flag the delete would succeed
        // and the test would prove nothing.
        if (::geteuid() == 0)
            GTEST_SKIP() << "no immutable flag here and root deletes in any folder";
        // 0500 keeps the read and search rights: the file can still be found, and the delete fails
        // for want of the write right alone.
        fs::permissions(At("locked"), fs::perms(0500));
    }
    try {
        FileStore::Local().Delete(At("locked/f"));
        ADD_FAILURE() << "deleted";
    } catch (const std::system_error& e) {
        EXPECT_TRUE(FileStore::IsAccessError(e)) << e.what();
    }
    // Gives the write right back, without which the owner could not remove the file inside.
    if (!immutable)
        fs::permissions(At("locked"), fs::perms(0700));
}

}  // namespace
