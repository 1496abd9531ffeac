/*
 * Keeps the trace and the queue as JSON texts under two keys of the preference store. Writes pass
 * through SaveValue, which sets the text and then flushes; reads parse the stored text anew, with
 * no copy held here. AddQueue and RemoveQueued read, change and rewrite the whole queue, so
 * nothing else may write it between those steps.
 */
#include "launcher/LaunchTraceStorage.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "platform/engine/Player.h"

namespace Quorvel::Launcher {

namespace {

platform::PreferenceStore& Prefs() {
    return platform::Player::Current().Prefs();
}

platform::EngineLog& Log() {
    return platform::Player::Current().Log();
}

// Flushes the store after a change of `key`. The launch trace never stops
// the boot: a failure is one warning line, and the change stays pending in
// the store for its next flush.
void Flush(const std::string& key) {
    if (!Prefs().Save()) {
        Log().Warning("[LaunchTrace] Save of " + key + " failed: " + Prefs().LastSaveError());
    }
}

template <class Record>
Record ReadRecord(const char* key) {
    const std::string text = Prefs().GetString(key);
    // An empty text is no JSON; returning early gives the default record without the warning
    // below.
    if (text.empty()) {
        return Record{};
    }
    try {
        return ParseJsonText<Record>(text);
    } catch (const std::exception& e) {
        Log().Warning(std::string("[LaunchTrace] Stored ") + key + " unreadable, ignored: " +
                      e.what());
        return Record{};
    }
}

template <class Record>
void WriteRecord(const char* key, const Record& record) {
    LaunchTraceStorage::SaveValue(key, ToJsonText(record));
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

void LaunchTraceStorage::WriteTrace(const LaunchTraceState& state,
                                    LaunchTraceStateWriter& writer) {
    // The writer must have followed this same trace: it reuses the text of stages it wrote before,
    // so call its Reset after replacing the list.
    SaveValue(TraceKey, writer.Write(state));
}

void LaunchTraceStorage::ClearTrace() {
    Prefs().DeleteKey(TraceKey);
    Flush(TraceKey);
}

LaunchTraceQueue LaunchTraceStorage::ReadQueue() {
    return ReadRecord<LaunchTraceQueue>(QueueKey);
}

void LaunchTraceStorage::WriteQueue(LaunchTraceQueue queue) {
    auto& events = queue.events;
    // With 12 events the first 2 go, the oldest. The test is needed because end() - MaxQueueCount
    // would lie before begin() in a shorter list.
    if (events.size() > static_cast<std::size_t>(MaxQueueCount)) {
        events.erase(events.begin(), events.end() - MaxQueueCount);
    }
    WriteRecord(QueueKey, queue);
}

void LaunchTraceStorage::AddQueue(LaunchTraceEvent item) {
    LaunchTraceQueue queue = ReadQueue();
    queue.events.push_back(std::move(item));
    // When the queue is already full, this write pushes out its oldest event.
    WriteQueue(std::move(queue));
}

void LaunchTraceStorage::RemoveQueued(const std::set<std::string>& eventIds) {
    LaunchTraceQueue queue = ReadQueue();
    const auto removed = std::erase_if(queue.events, [&](const LaunchTraceEvent& e) {
        return eventIds.contains(e.event_id);
    });
    if (removed > 0) {
        WriteQueue(std::move(queue));
    }
}

void LaunchTraceStorage::SaveValue(const std::string& key, const std::string& value) {
    // Set before the flush, so that a failed flush still leaves the new value in memory.
    Prefs().SetString(key, value);
    Flush(key);
}

}  // namespace Quorvel::Launcher
