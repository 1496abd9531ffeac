// The fetch of one package file: its check (parsing a manifest, hashing a
// bundle) runs beside the frames, never inside one.
#include "platform/assets/RemoteFileFetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "tests/platform/assets/AssetTestFixture.h"

namespace assettest {
namespace {

using platform::assets::detail::RemoteFileFetch;

class RemoteFileFetchTest : public AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        std::ofstream(content_.Path() / "file.bytes", std::ios::binary) << "hello";
    }

    // A check that holds until Release(), then accepts "hello".
    RemoteFileFetch::Check HeldCheck() {
        return [this](const std::string& bytes) {
            checkThread_ = std::this_thread::get_id();
            checking_.store(true);
            // Bounded so that a check run inside a frame fails the test
            // instead of hanging it.
            released_.wait_for(std::chrono::seconds(10));
            checkEnded_.store(true);
            return bytes == "hello" ? std::string() : std::string("unexpected bytes");
        };
    }
    void Release() { release_.set_value(); }

    // Frames until the check has started; Poll never reports done meanwhile.
    void FramesUntilChecking(RemoteFileFetch& fetch) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!checking_.load() && std::chrono::steady_clock::now() < deadline) {
            ASSERT_FALSE(fetch.Poll());
            P().RunFrame(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(checking_.load());
    }

    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::atomic<bool> checking_{false};
    std::atomic<bool> checkEnded_{false};
    std::thread::id checkThread_;
};

TEST_F(RemoteFileFetchTest, FramesGoOnWhileTheCheckRunsOnItsOwnThread) {
    RemoteFileFetch fetch(*remote_, "file.bytes", 2, 30, {}, HeldCheck());
    FramesUntilChecking(fetch);
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_FALSE(fetch.Poll()) << "done before its check ended";
        P().RunFrame(16);
    }
    EXPECT_NE(checkThread_, std::this_thread::get_id());

    Release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fetch.Poll() && std::chrono::steady_clock::now() < deadline) {
        P().RunFrame(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(fetch.Succeeded()) << fetch.Error();
    EXPECT_EQ(fetch.Bytes(), "hello");
    EXPECT_EQ(server_->RequestCount(devserver::RequestKind::Bundle), 1);
}

// The check reads the fetched bytes: destroying the fetch waits for it.
TEST_F(RemoteFileFetchTest, DestroyingTheFetchWaitsForARunningCheck) {
    auto fetch = std::make_unique<RemoteFileFetch>(*remote_, "file.bytes", 1, 30, std::string(),
                                                   HeldCheck());
    FramesUntilChecking(*fetch);
    Release();
    fetch.reset();
    EXPECT_TRUE(checkEnded_.load());
}

}  // namespace
}  // namespace assettest
