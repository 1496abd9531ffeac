#pragma once
// Records of the launch trace and their JSON form (storage and wire): one
// object per record, members in field order. Reading keeps the default of a
// missing member, reads a null text or list as empty, and rejects a member of
// the wrong type.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::Launcher {

// One stage record.
struct LaunchTraceStageData {
    std::string stage;
    std::int32_t cost_ms = 0;
    bool ok = false;
    std::string code;

    bool operator==(const LaunchTraceStageData&) const = default;
};

// The persisted trace of one launch.
struct LaunchTraceState {
    std::string trace_id;
    std::string install_id;
    std::string uid;
    std::string platform;
    std::string channel;
    std::int32_t app_version = 0;
    std::string game_version;
    std::string env;
    std::int64_t started_at = 0;
    std::string last_stage;
    bool completed = false;
    std::vector<LaunchTraceStageData> stages;

    bool operator==(const LaunchTraceState&) const = default;
};

// One report.
struct LaunchTraceEvent {
    std::int32_t ver = 1;
    std::string event_id;
    std::string trace_id;
    std::string install_id;
    std::string uid;
    std::string platform;
    std::string env;
    std::string channel;
    std::string app_ver;
    std::string game_ver;
    std::string type;
    std::string stage;
    std::int64_t time = 0;
    std::int32_t cost_ms = 0;
    std::string code;
    std::string message;
    std::string host;
    std::string path_hash;
    std::string network;
    std::string device;
    std::string os;
    std::string sdk_ver;
    std::vector<LaunchTraceStageData> steps;

    bool operator==(const LaunchTraceEvent&) const = default;
};

// The offline queue, oldest first.
struct LaunchTraceQueue {
    std::vector<LaunchTraceEvent> events;

    bool operator==(const LaunchTraceQueue&) const = default;
};

// Body of a batch report.
struct LaunchTraceBatchRequest {
    std::int32_t ver = 1;
    std::vector<LaunchTraceEvent> items;

    bool operator==(const LaunchTraceBatchRequest&) const = default;
};

// Compact JSON text of a record (any of the five above). Invalid UTF-8
// inside texts is written as U+FFFD, so the result is always valid UTF-8.
template <class Record>
std::string ToJsonText(const Record& record);

// Parses a record; throws std::exception (nlohmann::json::exception or
// std::invalid_argument) when the text is not JSON of that record.
template <class Record>
Record ParseJsonText(std::string_view text);

// Writes one launch's trace again after each change, byte for byte as
// ToJsonText: the stages written before are kept as text, so a save escapes
// only the stages added since. Stages may only be appended between writes;
// Reset() after the list was replaced (a shorter list is written afresh).
class LaunchTraceStateWriter {
public:
    std::string Write(const LaunchTraceState& state);
    void Reset();

private:
    std::string stagesText_;         // the first stagesWritten_ stages, comma-separated
    std::size_t stagesWritten_ = 0;
};

}  // namespace Quorvel::Launcher
