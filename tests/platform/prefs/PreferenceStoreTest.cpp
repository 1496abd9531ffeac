/*
 * Checks when buffered preference writes become visible and when they become durable. A store that
 * has pending changes answers reads from them at once, while a second store opened on the same
 * file sees only what Save has written. The tests therefore write through one instance, then read
 * through a new one on the same path. The last test swaps the orderly close for a killed child
 * process.
 */
#include "platform/prefs/PreferenceStore.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PrefsTestDir.h"

namespace {

using platform::PreferenceStore;

class PreferenceStoreTest : public prefstest::TempDirTest {};

TEST_F(PreferenceStoreTest, ReadsSeePendingWritesBeforeSave) {
    PreferenceStore prefs(File());
    EXPECT_EQ(prefs.GetString("name", "fallback"), "fallback");
    EXPECT_FALSE(prefs.HasKey("name"));

    prefs.SetString("name", "value");
    EXPECT_TRUE(prefs.HasKey("name"));
    EXPECT_EQ(prefs.GetString("name"), "value");

    // Nothing reached the file yet.
    EXPECT_FALSE(PreferenceStore(File()).HasKey("name"));

    prefs.Save();
    EXPECT_EQ(PreferenceStore(File()).GetString("name"), "value");
}

TEST_F(PreferenceStoreTest, DeleteHidesSavedValueAndPersistsOnSave) {
    {
        PreferenceStore prefs(File());
        prefs.SetString("a", "1");
        prefs.SetString("b", "2");
        prefs.Save();

        prefs.DeleteKey("a");
        EXPECT_FALSE(prefs.HasKey("a"));
        EXPECT_EQ(prefs.GetString("a", "gone"), "gone");
        // Set, delete and set again on one key before a single Save: the last operation has to
        // win, so the reopened store must give 4, not 2 and not a missing key.
        prefs.SetString("b", "3");
        prefs.DeleteKey("b");
        prefs.SetString("b", "4");
        prefs.Save();
    }
    PreferenceStore reopened(File());
    EXPECT_FALSE(reopened.HasKey("a"));
    EXPECT_EQ(reopened.GetString("b"), "4");
}

TEST_F(PreferenceStoreTest, UnsavedWritesAreLostOnClose) {
    {
        PreferenceStore prefs(File());
        prefs.SetString("saved", "yes");
        prefs.Save();
        prefs.SetString("unsaved", "no");
        // The pending delete must be dropped along with the pending write, so the saved value is
        // still there after reopening.
        prefs.DeleteKey("saved");
    }
    PreferenceStore reopened(File());
    EXPECT_EQ(reopened.GetString("saved"), "yes");
    EXPECT_FALSE(reopened.HasKey("unsaved"));
}

TEST_F(PreferenceStoreTest, SqlLookingKeysAreStoredVerbatim) {
    const std::string key = "x' OR '1'='1'; DROP TABLE kv; --";
    {
        PreferenceStore prefs(File());
        prefs.SetString(key, "v");
        prefs.SetString("other", "o");
        prefs.Save();
    }
    PreferenceStore reopened(File());
    EXPECT_EQ(reopened.GetString(key), "v");
    EXPECT_EQ(reopened.GetString("other"), "o");
    EXPECT_FALSE(reopened.HasKey("x"));
}

TEST_F(PreferenceStoreTest, SavedValueSurvivesSigkillRightAfterSave) {
    // The child writes one byte to this pipe once its Save has returned, so the parent cannot kill
    // it too early.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        PreferenceStore prefs(File());
        prefs.SetString("token", "durable");
        prefs.Save();
        prefs.SetString("late", "never saved");
        const char ready = 'k';
        if (::write(fds[1], &ready, 1) != 1) {
            ::_exit(2);
        }
        // Keeps the child alive until the signal, so no destructor or exit handler gets to flush
        // the unsaved write.
        for (;;) {
            ::pause();
        }
    }
    ::close(fds[1]);
    char byte = 0;
    // Blocks until the byte arrives. The parent has closed its own write end, so a child that dies
    // early gives 0 here instead of a hang.
    const ssize_t n = ::read(fds[0], &byte, 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    // Checked only after the kill and the wait, so a failure here leaves no child process behind.
    ASSERT_EQ(n, 1);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    PreferenceStore reopened(File());
    EXPECT_EQ(reopened.GetString("token"), "durable");
    EXPECT_FALSE(reopened.HasKey("late"));
}

}  // namespace
