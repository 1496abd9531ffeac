// Opening addresses: xdg-open gets the address as its one argument, no shell;
// refused addresses and a missing xdg-open are one warning and false.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/engine/OpenUrl.h"
#include "tests/support/PlayerFixture.h"

namespace {

namespace fs = std::filesystem;

// Opens addresses through a fake xdg-open, an opener function or the log-only mode, and checks
// what each receives. The opener and PATH belong to the whole process, so the fixture clears or
// restores them around each test. The fake program runs separately and reports through a file,
// which has to be installed before and read after the call.
class OpenUrlTest : public testsupport::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        // getenv may return null, which a string cannot be built from. The value is copied because
        // changing PATH can invalidate the pointer.
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        // An empty opener leaves the launch to xdg-open.
        platform::SetUrlOpener({});
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        platform::SetUrlOpener({});
        PlayerFixture::TearDown();
    }
    // A fake xdg-open that writes its argument count and arguments to a file.
    fs::path InstallFakeXdgOpen() {
        const fs::path bin = dataDir_.Path() / "bin";
        fs::create_directories(bin);
        record_ = dataDir_.Path() / "xdg-open.args";
        const fs::path script = bin / "xdg-open";
        // Writes to a temporary name and then renames it, so the record is complete as soon as it
        // exists. ReadRecord relies on that, as it waits for existence alone.
        std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"" << record_.string()
                              << ".tmp\"\nmv \"" << record_.string() << ".tmp\" \"" << record_.string() << "\"\n";
        // Without the execute permission the script could not be started.
        chmod(script.c_str(), 0700);
        // The fake's folder comes first to win over an installed xdg-open; the others are still
        // needed for mv.
        setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
        return record_;
    }
    // The fake's record; it runs on its own, so this waits for its file
    // (bounded; the test fails on an absent record, it times nothing).
    std::string ReadRecord() {
        // At most 500 waits of 10 ms, about 5 seconds. If the file never appears, the result is an
        // empty string.
        for (int i = 0; i < 500 && !fs::exists(record_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(record_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string oldPath_;
    fs::path record_;
};

TEST_F(OpenUrlTest, HandsTheAddressToXdgOpenAsItsOnlyArgumentWithoutAShell) {
    InstallFakeXdgOpen();
    const fs::path canary = dataDir_.Path() / "canary";
    const std::string url = "https://example.test/a b?x=$(touch " + canary.string() + ");y=`id`&z='q'";
    // A space is refused (one address, one argument); the shell text is not.
    EXPECT_FALSE(platform::OpenUrl(url));
    // The space is written as %20, so this address passes the check that refused the one above,
    // with its shell characters intact.
    const std::string shellText = "https://example.test/a?x=$(touch%20" + canary.string() + ");y=`id`&z='q'|w";
    ASSERT_TRUE(platform::OpenUrl(shellText));
    // The count comes first, then the address unchanged. Expansion by a shell would have altered
    // the text.
    EXPECT_EQ(ReadRecord(), "1\n" + shellText + "\n");
    EXPECT_FALSE(fs::exists(canary));
}

TEST_F(OpenUrlTest, RefusesEverythingButWebAddresses) {
    std::vector<std::string> opened;
    // Replaces the launch, so nothing is started and the accepted addresses can be compared.
    platform::SetUrlOpener([&](const std::string& u) {
        opened.push_back(u);
        return true;
    });
    struct Case {
        std::string url;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.test/terms", true},
        {"HTTP://127.0.0.1:8004/pages/index/index?params=abc", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"intent://x", false},
        {"https://", false},
        {"http:///path", false},
        {"", false},
        {"https://example.test/\nsecond", false},
        {"-https://example.test", false},
    };
    for (const auto& c : cases) {
        Logs().Clear();
        EXPECT_EQ(platform::OpenUrl(c.url), c.opens) << c.url;
        // A refusal logs exactly one line, an accepted address none.
        EXPECT_EQ(Logs().Matching("not an http or https address").size(), c.opens ? 0u : 1u) << c.url;
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.test/terms",
                                                "HTTP://127.0.0.1:8004/pages/index/index?params=abc"}));
}

TEST_F(OpenUrlTest, WithoutXdgOpenOneWarningAndFalse) {
    const fs::path empty = dataDir_.Path() / "empty-bin";
    fs::create_directories(empty);
    // PATH holds a single empty folder, so even an installed xdg-open is not found.
    setenv("PATH", empty.c_str(), 1);
    EXPECT_FALSE(platform::OpenUrl("https://example.test/help?params=c2VjcmV0"));
    const auto lines = Logs().Matching("[OpenUrl]");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("xdg-open could not be started"), std::string::npos);
    // The query's value must not appear in the warning.
    EXPECT_EQ(lines[0].find("c2VjcmV0"), std::string::npos);
}

TEST_F(OpenUrlTest, LogModeWritesTheAddressWithoutItsQuery) {
    platform::SetUrlOpenerLogOnly();
    EXPECT_TRUE(platform::OpenUrl("https://help.example.test/pages/index/index?params=eyJ0b2tlbiI6InMifQ=="));
    EXPECT_TRUE(platform::OpenUrl("https://example.test/terms?token=abc#frag"));
    // Both calls succeed without a launch. The first keeps the name "params=" and loses its value;
    // the second loses its whole query and the fragment.
    EXPECT_EQ(Logs().Matching("[OpenUrl] open"),
              (std::vector<std::string>{"[OpenUrl] open https://help.example.test/pages/index/index?params=",
                                        "[OpenUrl] open https://example.test/terms"}));
}

}  // namespace
