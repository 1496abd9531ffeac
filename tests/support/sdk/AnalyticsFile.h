#pragma once
// Reads the analytics events that the Linux account wrapper appended to
// "<data folder>/account_analytics.jsonl": one {"name", "properties"} a line.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Json.h"

namespace testsupport {

struct AnalyticsEvent {
    std::string name;
    platform::OrderedJson properties;
};

inline std::vector<AnalyticsEvent> ReadAnalyticsEvents(const std::filesystem::path& dataFolder) {
    std::vector<AnalyticsEvent> events;
    std::ifstream in(dataFolder / "account_analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        auto j = platform::OrderedJson::parse(line);
        events.push_back({j.at("name").get<std::string>(), j.at("properties")});
    }
    return events;
}

// The events of that name, in order.
inline std::vector<AnalyticsEvent> AnalyticsEventsNamed(const std::filesystem::path& dataFolder,
                                                        const std::string& name) {
    std::vector<AnalyticsEvent> out;
    for (auto& e : ReadAnalyticsEvents(dataFolder)) {
        if (e.name == name)
            out.push_back(std::move(e));
    }
    return out;
}

}  // namespace testsupport
