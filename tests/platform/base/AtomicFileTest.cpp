/*
 * Checks that a file write replaces its target completely or leaves it untouched, and that stray
 * temp files can be cleared later. The fixture gives each test a fresh temp folder, and the tests
 * judge a write by the target's bytes, its mode and the folder's full listing, where a forgotten
 * temp file would show up. Failures are provoked in a child process, whose exit code carries the
 * verdict back to the parent.
 */
#include "platform/base/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <system_error>

#include "tests/support/FileFaults.h"
#include "tests/support/PlayerFixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ListFolder;
using testsupport::ReadBytes;

class AtomicFileTest : public ::testing::Test {
protected:
    fs::path File() const { return dir_.Path() / "state.bin"; }
    testsupport::TempDir dir_;
};

TEST_F(AtomicFileTest, ReplacesTheFileWithMode0600AndLeavesNothingElse) {
    std::ofstream(File()) << "old";
    // The old file starts as 0644, so the 0600 seen later must come from the write and not from
    // the file it replaced.
    fs::permissions(File(), fs::perms(0644));
    platform::WriteFileAtomically(File(), std::string(100000, 'x'));
    EXPECT_EQ(ReadBytes(File()), std::string(100000, 'x'));
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ListFolder(dir_.Path()), "state.bin");

    platform::WriteFileAtomically(File(), "");
    EXPECT_EQ(ReadBytes(File()), "");
}

TEST_F(AtomicFileTest, TempFileInAnotherFolderOfTheSameFileSystem) {
    fs::create_directories(dir_.Path() / "temp");
    platform::WriteFileAtomically(File(), "bytes", dir_.Path() / "temp");
    EXPECT_EQ(ReadBytes(File()), "bytes");
    EXPECT_EQ(ListFolder(dir_.Path() / "temp"), "");
}

// Each failing step leaves the old file as it was and no temp file behind.
TEST_F(AtomicFileTest, FailedWriteRemovesItsTempFileAndKeepsTheOldFile) {
    struct Case {
        const char* name;
        int error;
        std::function<void(const fs::path& file)> prepare;
        std::function<void()> inChild;  // runs in a child before the write
    };
    // 1,572,864 bytes against a limit of 65,536, so the write in the first case fails after part
    // of the data has gone out.
    const std::string big(1536 * 1024, 'b');
    const Case cases[] = {
        {"disk full while writing", EFBIG, [](const fs::path&) {},
         [] { testsupport::LimitFileSize(64 * 1024); }},
        {"target is a folder", EISDIR,
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_directories(file / "child");
         },
         [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the previous case left, be it a file or a folder with a child, so that
        // the stream below can create a plain file.
        fs::remove_all(File());
        std::ofstream(File()) << "old";
        c.prepare(File());
        // Taken after prepare, because the folder case changes what the listing should hold.
        const std::string before = ListFolder(dir_.Path());
        // The file size limit binds the whole process that sets it, so it is set in a child; set
        // here, it would also hit later cases and tests. Only the return code comes back, hence
        // the separate numbers for no error and wrong error.
        const int rc = testsupport::RunInChild([&] {
            c.inChild();
            try {
                platform::WriteFileAtomically(File(), big);
            } catch (const std::system_error& e) {
                return e.code().value() == c.error ? 0 : 2;
            }
            return 1;
        });
        EXPECT_EQ(rc, 0) << "1: no error, 2: another error";
        EXPECT_EQ(ListFolder(dir_.Path()), before);
        // In the folder case the target has no bytes to compare; the listing above covers it.
        if (fs::is_regular_file(File())) {
            EXPECT_EQ(ReadBytes(File()), "old");
        }
    }
}

TEST_F(AtomicFileTest, MissingTempFolderThrowsWithItsError) {
    try {
        platform::WriteFileAtomically(File(), "x", dir_.Path() / "absent");
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
    }
    EXPECT_FALSE(fs::exists(File()));
}

}  // namespace

namespace {

// A leftover is a regular file whose name is the target's name plus ".tmp-" and a suffix of
// whatever length: both "0123456789ab" and "ffff" go, while "state.bin.tmpx" lacks the hyphen and
// stays.
TEST_F(AtomicFileTest, LeftoverTempFilesOfOneFileAreRemovedAndNothingElse) {
    platform::WriteFileAtomically(File(), "whole");
    const fs::path dir = dir_.Path();
    std::ofstream(dir / "state.bin.tmp-0123456789ab") << "cut";
    std::ofstream(dir / "state.bin.tmp-ffff") << "cut";
    std::ofstream(dir / "state.bin.tmpx") << "other";
    std::ofstream(dir / "other.bin.tmp-0123456789ab") << "other's";
    std::ofstream(dir / "target") << "kept";
    // The link and the folder below match the name pattern but are not regular files, so both must
    // survive, as must the link's target.
    fs::create_symlink(dir / "target", dir / "state.bin.tmp-link");
    fs::create_directory(dir / "state.bin.tmp-folder");
    platform::RemoveLeftoverTempFiles(File());
    EXPECT_EQ(ListFolder(dir),
              "other.bin.tmp-0123456789ab state.bin state.bin.tmp-folder state.bin.tmp-link "
              "state.bin.tmpx target");
    EXPECT_EQ(ReadBytes(File()), "whole");
    EXPECT_EQ(ReadBytes(dir / "target"), "kept");
    platform::RemoveLeftoverTempFiles(dir / "missing-folder" / "state.bin");  // no error
}

}  // namespace
