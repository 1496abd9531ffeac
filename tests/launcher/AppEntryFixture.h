#pragma once
// A Player on the manual clock booting real game-logic modules against the
// development backend on 127.0.0.1: the read-only assets folder holds the
// build's metadata files, the content folder is packed per test.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devserver/ContentPacker.h"
#include "devserver/DevServer.h"
#include "launcher/AppConfig.h"
#include "launcher/AppEntry.h"
#include "launcher/LaunchTraceRecords.h"
#include "platform/assets/AssetSystem.h"
#include "platform/engine/Player.h"
#include "tests/support/PlayerFixture.h"

namespace boottest {

using Quorvel::Launcher::AppConfig;
using Quorvel::Launcher::AppEntry;
using Quorvel::Launcher::LaunchTraceStageData;

inline constexpr const char* kDllName = QUORVEL_SAMPLE_DLL_NAME;
inline constexpr const char* kPackageVersion = "1.0.0";
// HTTP requests per boot attempt: main and fallback try of a version or
// manifest request; 1 + 2 tries of a bundle download.
inline constexpr int kMetaTriesPerAttempt = 2;
inline constexpr int kBundleTriesPerAttempt = 3;

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string SampleModuleBytes() {
    return ReadFile(QUORVEL_SAMPLE_MODULE_FILE);
}

// A module of tests/launcher/AppEntryModules by variant name ("no_entry"...).
inline std::string VariantModuleBytes(const std::string& variant) {
    return ReadFile(std::filesystem::path(QUORVEL_BOOT_TEST_MODULE_DIR) / (variant + ".so"));
}

// One stage record as (stage, ok, code), for readable comparisons.
struct Record {
    std::string stage;
    bool ok;
    std::string code;
    bool operator==(const Record&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Record& r) {
    return os << "{" << r.stage << ", " << (r.ok ? "ok" : "failed") << ", \"" << r.code << "\"}";
}
inline std::vector<Record> Records(const std::vector<LaunchTraceStageData>& stages) {
    std::vector<Record> out;
    for (const auto& s : stages) out.push_back({s.stage, s.ok, s.code});
    return out;
}

class BootFixture : public testsupport::PlayerFixture {
protected:
    void SetUp() override {
        std::filesystem::copy(std::filesystem::path(QUORVEL_SAMPLE_ASSETS_DIR) / "AOTDlls",
                              assetsDir_.Path() / "AOTDlls");
        PackContent(SampleModuleBytes());
        PlayerFixture::SetUp();
        devserver::DevServerOptions options;
        options.contentFolder = contentDir_.Path();
        options.out = [this](const std::string& line) {
            std::lock_guard lock(serverLinesMutex_);
            serverLines_.push_back(line);
        };
        server_ = std::make_unique<devserver::DevServer>(options);
        server_->Start();
        AppConfig::SetContentServerBaseUrl(server_->BaseUrl());
        AppConfig::SetLaunchTraceReportBaseUrl(server_->BaseUrl());
        AppConfig::SetHotUpdateDllName(kDllName);
    }

    void TearDown() override {
        entryObject_.reset();
        PlayerFixture::TearDown();
        server_.reset();
    }

    // The next launch: a new Player on the same folders.
    void Relaunch() {
        entryObject_.reset();
        RestartPlayer();
    }

    // Packs `moduleBytes` as the package's module into the served folder.
    devserver::PackedBundle PackContent(const std::string& moduleBytes) {
        std::filesystem::remove_all(contentDir_.Path());
        std::filesystem::create_directories(contentDir_.Path());
        auto bundles = devserver::WriteContentFolder(contentDir_.Path(), AppConfig::PackageName,
                                                     kPackageVersion, {{kDllName, moduleBytes}});
        bundle_ = bundles.at(0);
        return bundle_;
    }

    // The cached file of the module's bundle.
    std::filesystem::path CachedBundlePath() const {
        return platform::assets::AssetSystem::GetPackage(AppConfig::PackageName).CacheRoot() /
               "bundles" / bundle_.name;
    }

    // Adds the boot's scene object; the boot starts in the next frame.
    AppEntry& AddAppEntry() {
        entryObject_ = P().CreateObject("AppEntry");
        return entryObject_->AddComponent<AppEntry>();
    }

    // Runs frames with the clock still until pred() holds (real sockets and
    // worker threads answer meanwhile); false after `limit` of real time.
    bool Pump(const std::function<bool()>& pred,
              std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            P().RunFrame(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // A few frames with the clock still, time for sockets and worker threads
    // to answer whatever was started.
    void Settle() {
        for (int i = 0; i < 20; ++i) {
            P().RunFrame(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Runs frames until pred() holds. Each boot retry warning ("... in Nms
    // (n/5)") is answered by one frame of exactly N ms, so retry waits cost
    // their time and nothing else moves the clock.
    bool RunBoot(const std::function<bool()>& pred,
                 std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        static const std::regex retry(R"( in (\d+)ms \(\d+/5\)$)");
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            P().RunFrame(0);
            const auto lines = Logs().Lines();
            for (; seenLines_ < lines.size(); ++seenLines_) {
                std::smatch m;
                if (lines[seenLines_].level == platform::LogLevel::Warning &&
                    std::regex_search(lines[seenLines_].text, m, retry)) {
                    P().RunFrame(std::stoll(m[1].str()));
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool BootEnded(const AppEntry& entry) const {
        return entry.State() != AppEntry::BootState::Running &&
               entry.State() != AppEntry::BootState::NotStarted;
    }

    // Boots to its end (hand-over, give-up or error).
    void BootToEnd(const AppEntry& entry) {
        ASSERT_TRUE(RunBoot([&] { return BootEnded(entry); })) << "the boot did not end";
    }

    // Log lines of a level that start with `prefix`.
    std::vector<std::string> LinesStarting(platform::LogLevel level, const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& line : logs_->Lines()) {
            if (line.level == level && line.text.rfind(prefix, 0) == 0)
                out.push_back(line.text);
        }
        return out;
    }

    bool WaitForReports(std::size_t count) {
        return Pump([&] { return server_->Reports().size() >= count; });
    }

    testsupport::TempDir contentDir_;
    std::unique_ptr<devserver::DevServer> server_;
    devserver::PackedBundle bundle_;
    std::shared_ptr<platform::GameObject> entryObject_;
    std::size_t seenLines_ = 0;
    std::mutex serverLinesMutex_;  // the server's threads and the test
    std::vector<std::string> serverLines_;
};

}  // namespace boottest
