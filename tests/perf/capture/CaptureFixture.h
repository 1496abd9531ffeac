#pragma once
// The analyzer running with real features in the rows a test names and
// journalling stand-ins in the others (header-only).
#include <initializer_list>
#include <string>
#include <vector>

#include "perf/MessageManager.h"
#include "perf/PerfAnalyzer.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "tests/support/perf/PerfFixture.h"

namespace perftest {

class CaptureFixture : public PerfFixture {
protected:
    static constexpr const char* kAllOpen = R"({"feature":"","device_level":2,"time":1767225600})";

    // Stand-ins everywhere, the real key-event log; then each registration.
    void Start(std::initializer_list<void (*)()> registrations, bool showDebugConsole = false) {
        RegisterStandIns();
        for (auto registration : registrations) registration();
        ASSERT_TRUE(StartAnalyzer(kAllOpen, showDebugConsole));
    }

    template <class T>
    static T* Running() {
        auto core = Quorvel::Perf::PerfAnalyzer::Running();
        if (!core)
            return nullptr;
        for (const auto& f : core->Features())
            if (auto* t = dynamic_cast<T*>(f.get()))
                return t;
        return nullptr;
    }

    // Texts of the period's key events of one type ("Error", "Log", ...).
    static std::vector<std::string> Events(const std::string& type) {
        std::vector<std::string> out;
        for (const auto& e : Quorvel::Perf::PerfAnalyzerKeyEventMessage::FrameMessages())
            if (e.messageType == type)
                out.push_back(e.messageInfo);
        return out;
    }

    // Counts the records sent under R::ID while the test runs.
    template <class R>
    struct BusCount {
        int count = 0;
        std::vector<R> records;
        explicit BusCount(const void* owner) : owner_(owner) {
            Quorvel::Perf::MessageManager::AddListener(
                R::ID, Quorvel::Perf::MakeHandler<R>(owner_, "test.count", [this](const R& r) {
                    ++count;
                    records.push_back(r);
                }));
        }
        ~BusCount() {
            Quorvel::Perf::MessageManager::RemoveListener(R::ID, {owner_, "test.count", {}});
        }
        const void* owner_;
    };
};

}  // namespace perftest
