#include "launcher/LaunchTraceStorage.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/engine/Player.h"

namespace Quorvel::Launcher {

namespace {

platform::PreferenceStore& Prefs() {
    return platform::Player::Current().Prefs();
}

template <class Record>
Record ReadRecord(const char* key) {
    const std::string text = Prefs().GetString(key);
    if (text.empty()) {
        return Record{};
    }
    try {
        return ParseJsonText<Record>(text);
    } catch (const std::exception& e) {
        platform::Player::Current().Log().Warning(std::string("[LaunchTrace] Stored ") + key +
                                                  " unreadable, ignored: " + e.what());
        return Record{};
    }
}

template <class Record>
void WriteRecord(const char* key, const Record& record) {
    platform::PreferenceStore& prefs = Prefs();
    prefs.SetString(key, ToJsonText(record));
    prefs.Save();
}

}  // namespace

std::int64_t LaunchTraceStorage::NowMs() {
    return platform::Player::Current().Clock().UtcNowMs();
}

LaunchTraceState LaunchTraceStorage::ReadTrace() {
    return ReadRecord<LaunchTraceState>(TraceKey);
}

void LaunchTraceStorage::WriteTrace(const LaunchTraceState& state) {
    WriteRecord(TraceKey, state);
}

void LaunchTraceStorage::ClearTrace() {
    platform::PreferenceStore& prefs = Prefs();
    prefs.DeleteKey(TraceKey);
    prefs.Save();
}

LaunchTraceQueue LaunchTraceStorage::ReadQueue() {
    return ReadRecord<LaunchTraceQueue>(QueueKey);
}

void LaunchTraceStorage::WriteQueue(LaunchTraceQueue queue) {
    auto& events = queue.events;
    if (events.size() > static_cast<std::size_t>(MaxQueueCount)) {
        events.erase(events.begin(), events.end() - MaxQueueCount);
    }
    WriteRecord(QueueKey, queue);
}

void LaunchTraceStorage::AddQueue(LaunchTraceEvent item) {
    LaunchTraceQueue queue = ReadQueue();
    queue.events.push_back(std::move(item));
    WriteQueue(std::move(queue));
}

}  // namespace Quorvel::Launcher
