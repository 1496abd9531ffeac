/*
 * Collects tags, scene names, free text, timings and log messages as events stamped with the
 * current frame index. The static entry points run without an instance, so they share one
 * process-wide store guarded by a mutex. Most go through Record, which echoes to the console and
 * then stores; timings call Echo and GetMessageData themselves because the two texts differ.
 * OnInit opens the store and OnClear closes it, and outside that span events are dropped. Readers
 * get a copy of the period's events from FrameMessages.
 */
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"

#include <charconv>
#include <mutex>
#include <utility>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfNumeric.h"
#include "platform/base/Format.h"
#include "platform/base/LocalTime.h"
#include "platform/base/Text.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {
namespace {

// Invariant: count never exceeds frameMessages.size(). Records from position count on are
// leftovers waiting to be overwritten and must not be read as events.
struct Store {
    std::mutex mutex;  // guards the fields below; main thread and upload workers
    bool isInit = false;
    // The period's events are the first `count`; a restart keeps the
    // records so their texts' room is reused (a restart allocates nothing).
    std::vector<PerfAnalyzerProtoData::MessageFrameData> frameMessages;
    std::size_t count = 0;
};

Store& TheStore() {
    static Store store;
    return store;
}

constexpr const char* kTagOp = "PerfAnalyzerKeyEventMessage.SetTag";

// 24 characters hold the longest 64-bit value (20 with its minus sign), so the conversion cannot
// run out of room. to_chars writes no terminator, hence the end pointer.
void AppendDecimal(std::string& text, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

// Empty, over 800 bytes or not UTF-8: not recorded.
bool Recordable(const std::string& text) {
    // The limit counts bytes, not characters: at three bytes per Chinese character, 800 bytes hold
    // 266 of them.
    return !text.empty() && text.size() <= PerfAnalyzerKeyEventMessage::kMaxTextBytes &&
           platform::IsValidUtf8(text);
}

// type indexes messageTyps, so it must be one of the KEY_ constants, 0 to 5.
void Echo(std::int32_t type, const std::string& text) {
    if (type != PerfAnalyzerKeyEventMessage::KEY_ERROR && PerfAnalyzerHost::IsOpenUI)
        Message_DebugConsole::KeyEventData::Send(PerfAnalyzerKeyEventMessage::messageTyps[type],
                                                 text, "");
}

void GetMessageData(std::int32_t type, const std::string& text) {
    if (!Recordable(text))
        return;
    auto& store = TheStore();
    std::string failure;
    {
        std::lock_guard lock(store.mutex);
        // Tested again under the lock that guards the write: Record's own check has released it,
        // and OnClear may have run since.
        if (!store.isInit)
            return;
        try {
            // With 30 records left from before a restart and count at 0, the next 30 events
            // overwrite them and the 31st is appended.
            if (store.count < store.frameMessages.size()) {
                auto& m = store.frameMessages[store.count];
                m.frameId = PerfAnalyzer::FrameIndex();
                m.messageType.assign(PerfAnalyzerKeyEventMessage::messageTyps[type]);
                m.messageInfo.assign(text);
            } else {
                store.frameMessages.push_back({PerfAnalyzer::FrameIndex(),
                                               PerfAnalyzerKeyEventMessage::messageTyps[type],
                                               text});
            }
            // Advanced last, so a record left half-written by an exception stays outside the
            // counted range and is overwritten by the next event.
            ++store.count;
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    // Logged only after the lock is released, so no log listener runs while the store is held. The
    // tag at the start makes OnSetErrorLog drop this message when the log capture brings it back,
    // which keeps a storing failure from feeding itself.
    if (!failure.empty() && platform::Player::HasCurrent()) {
        platform::Player::Current().Log().Error(
            "[PerfAnalyzer Error] GetMessageData [KEY_TYPE]:" + std::to_string(type) +
            "  [INFO]：" + text + " -- [E.Message]" + failure);
    }
}

// Checks the text before Echo, so one that cannot be stored is not shown on the console either.
void Record(std::int32_t type, const std::string& text) {
    if (!PerfAnalyzerKeyEventMessage::IsInit() || !Recordable(text))
        return;
    Echo(type, text);
    GetMessageData(type, text);
}

}  // namespace

bool PerfAnalyzerKeyEventMessage::IsInit() {
    auto& store = TheStore();
    std::lock_guard lock(store.mutex);
    return store.isInit;
}

void PerfAnalyzerKeyEventMessage::OnInit() {
    {
        auto& store = TheStore();
        std::lock_guard lock(store.mutex);
        store.isInit = true;
        store.frameMessages.clear();
        store.frameMessages.reserve(20);
        store.count = 0;
    }
    MessageManager::AddListener(Message_DebugConsole::SetTag::ID,
                                MakeHandler<Message_DebugConsole::SetTag>(
                                    this, kTagOp, [](const auto& m) { OnSetTag(m.tag); }));
}

void PerfAnalyzerKeyEventMessage::OnClear() {
    {
        auto& store = TheStore();
        std::lock_guard lock(store.mutex);
        // Closed first, so late events from other threads are dropped from here on. The lock must
        // end with this block: OnReStart takes the same mutex, which is not recursive.
        store.isInit = false;
    }
    // Passes the same object and operation name as OnInit with an empty function; keep the two
    // calls in step.
    MessageManager::RemoveListener(Message_DebugConsole::SetTag::ID,
                                   MessageHandler{this, kTagOp, {}});
    OnReStart();
}

void PerfAnalyzerKeyEventMessage::OnReStart() {
    auto& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.count = 0;
}

void PerfAnalyzerKeyEventMessage::OnSetTag(const std::string& tag) {
    Record(KEY_TAG, tag);
}

void PerfAnalyzerKeyEventMessage::OnSetCustomLog(const std::string& text) {
    Record(KEY_CustomLOG, text);
}

void PerfAnalyzerKeyEventMessage::OnSetScene(const std::string& scene) {
    Record(KEY_SCENE, scene);
}

void PerfAnalyzerKeyEventMessage::OnSetWarning(const std::string& text) {
    Record(KEY_Warning, text);
}

void PerfAnalyzerKeyEventMessage::OnSetLog(const std::string& text) {
    Record(KEY_LOG, text);
}

void PerfAnalyzerKeyEventMessage::OnSetErrorLog(const std::string& text) {
    // Searched anywhere in the text, because PerfAnalyzerLog puts "Condition:" in front of the
    // original message.
    if (text.find("[PerfAnalyzer Error]") != std::string::npos)
        return;
    Record(KEY_ERROR, text);
}

void PerfAnalyzerKeyEventMessage::OnSetLogUseTime(const std::string& key, float ms) {
    if (!IsInit())
        return;
    // The list gets the text with markup and the console a plain one. The colour depends on the
    // unformatted ms: exactly 50 is not yet red.
    const std::string v = FormatF2(ms);
    const std::string text = platform::Format(
        "【{0}】耗时: <span style='color:{1}'>{2}</span> 毫秒", key, ms > 50 ? "red" : "000000", v);
    if (!Recordable(text))
        return;
    Echo(KEY_CustomLOG, platform::Format("【{0}】 耗时 {1} 毫秒", key, v));
    GetMessageData(KEY_CustomLOG, text);
}

void PerfAnalyzerKeyEventMessage::OnSetNowTimeLog(const std::string& title) {
    if (!IsInit())
        return;
    const auto now = platform::ToLocalTime(platform::Player::Current().Clock().UtcNowMs());
    // "{title} : {year} 年 {month} 月 {day} 日 - {hour} : {minute} : {second}", composed in
    // a text of this thread's that keeps its room.
    thread_local std::string text;
    text.assign(title);
    const std::pair<const char*, int> parts[] = {{" : ", now.year},   {" 年 ", now.month},
                                                 {" 月 ", now.day},   {" 日 - ", now.hour},
                                                 {" : ", now.minute}, {" : ", now.second}};
    for (const auto& [separator, value] : parts) {
        // Numbers get no leading zeros, so five past nine and three seconds ends in "9 : 5 : 3".
        text += separator;
        AppendDecimal(text, value);
    }
    Record(KEY_CustomLOG, text);
}

std::vector<PerfAnalyzerProtoData::MessageFrameData> PerfAnalyzerKeyEventMessage::FrameMessages() {
    auto& store = TheStore();
    std::lock_guard lock(store.mutex);
    if (!store.isInit)
        return {};
    return {store.frameMessages.begin(),
            store.frameMessages.begin() + static_cast<std::ptrdiff_t>(store.count)};
}

void RegisterKeyEventMessageFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerKeyEventMessage",
                                  [] { return std::make_shared<PerfAnalyzerKeyEventMessage>(); });
}

}  // namespace Quorvel::Perf
