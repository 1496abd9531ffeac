#pragma once
// Test helpers of the SDK (header-only, as is all of tests/support/sdk:
// tests/support is linked by tests that do not link the SDK).
//
// SdkFixture: a fresh Player with the Linux Android side registered, so the
// platform kit and the core logger work, and readers of the captured log
// lines of one SDK logger (by its tag) and of the core's network lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "host/android/AccountWrapper.h"
#include "host/android/CoreClasses.h"
#include "host/android/PayWrapper4Engine.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/sdk/RecordingAndroidSide.h"

namespace testsupport {

class SdkFixture : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        host::android::RegisterCoreClasses();
        host::android::RegisterAccountClasses();
        host::android::RegisterPaymentClasses();
    }
    // A restart of the process as far as the SDK's storage is concerned.
    void RestartSdkPlayer() {
        RestartPlayer();
        host::android::RegisterCoreClasses();
        host::android::RegisterAccountClasses();
        host::android::RegisterPaymentClasses();
    }

    // Lines of the logger with this tag (e.g. "[ ZeltoCore ]"), without it.
    std::vector<std::string> TaggedLines(const std::string& tag) const {
        const std::string prefix = tag + " ";
        std::vector<std::string> out;
        for (const auto& text : logs_->Texts()) {
            if (text.rfind(prefix, 0) == 0)
                out.push_back(text.substr(prefix.size()));
        }
        return out;
    }
    // Lines of the core logger, without the tag.
    std::vector<std::string> CoreLines() const { return TaggedLines("[ ZeltoCore ]"); }

    // Network lines of the core logger, without "<Network>-<thread=N> ".
    std::vector<std::string> NetworkLines() const {
        std::vector<std::string> out;
        for (const auto& line : CoreLines()) {
            if (line.rfind("<Network>-<thread=", 0) != 0)
                continue;
            const std::size_t end = line.find("> ");
            out.push_back(line.substr(end + 2));
        }
        return out;
    }
    std::size_t CountNetworkLines(const std::string& part) const {
        std::size_t n = 0;
        for (const auto& line : NetworkLines()) n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    bool HasNetworkLine(const std::string& text) const {
        const auto lines = NetworkLines();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    // Each of `expected` is a network line, in this order (others may come
    // between); "<message>" in them is replaced by `message`.
    void ExpectNetworkLinesInOrder(const std::vector<std::string>& expected,
                                   const std::string& message = "") const {
        const auto lines = NetworkLines();
        auto from = lines.begin();
        for (std::string text : expected) {
            const std::size_t at = text.find("<message>");
            if (at != std::string::npos)
                text.replace(at, std::string("<message>").size(), message);
            from = std::find(from, lines.end(), text);
            ASSERT_NE(from, lines.end()) << "no network line (in order): " << text;
            ++from;
        }
    }
};

// The same on the real clock, for tests against real servers (frames
// measure their time; RunUntil sleeps between them).
class RealClockSdkFixture : public SdkFixture {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto options = SdkFixture::MakeOptions();
        options.manualClock = false;
        return options;
    }
};

}  // namespace testsupport
