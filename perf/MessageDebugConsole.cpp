/*
 * Keeps the last record of each message type and passes new ones to the bus. A record's Send ends
 * in Publish, which stores the record, copies it under the type's own lock and sends the copy
 * after unlocking; DocData reads the same slot. The UI callback is separate state with its own
 * mutex.
 */
#include "perf/MessageDebugConsole.h"

#include <mutex>

namespace Quorvel::Perf {
namespace {

// Mutex and value sit together, one pair for each record type, so senders of different types do
// not block each other.
template <class R>
struct Stored {
    std::mutex mutex;  // guards value; any thread sends
    R value;
};

// The static is built on first use, and that construction is thread-safe. Until a Send, the slot
// holds a default record, so DocData of FpsData gives fps 0.
template <class R>
Stored<R>& StoreOf() {
    static Stored<R> store;
    return store;
}

std::mutex gUiMutex;  // guards gInitUICallBack; set by the console, read on the main thread
std::function<void()> gInitUICallBack;

}  // namespace

template <class R>
R MessageRecord<R>::DocData() {
    auto& s = StoreOf<R>();
    std::lock_guard lock(s.mutex);
    return s.value;
}

template <class R>
void MessageRecord<R>::Publish(R record) {
    auto& s = StoreOf<R>();
    // Declared outside the locked block because it must outlive the lock.
    R copy;
    {
        std::lock_guard lock(s.mutex);
        s.value = std::move(record);
        // Copied while still locked: once the lock is gone, another sender may overwrite the slot.
        copy = s.value;
    }
    // The lock is released by now, so a handler may call DocData or Send for the same type;
    // std::mutex cannot be locked twice by one thread. With several senders, DocData may already
    // hold a newer record than the one a handler was given.
    MessageManager::Send(R::ID, copy);
}

void Message_DebugConsole::SetInitUICallBack(std::function<void()> callBack) {
    std::lock_guard lock(gUiMutex);
    gInitUICallBack = std::move(callBack);
}

// Hands out a copy, so the caller runs it without holding the lock.
std::function<void()> Message_DebugConsole::InitUICallBack() {
    std::lock_guard lock(gUiMutex);
    return gInitUICallBack;
}

// The template bodies exist only in this file, so a record type without a line here fails to link.
template struct MessageRecord<Message_DebugConsole::FpsData>;
template struct MessageRecord<Message_DebugConsole::SelfLog>;
template struct MessageRecord<Message_DebugConsole::SelfInfoEnabled>;
template struct MessageRecord<Message_DebugConsole::SaveReport>;
template struct MessageRecord<Message_DebugConsole::ClosePerfanalyzer>;
template struct MessageRecord<Message_DebugConsole::KeyEventData>;
template struct MessageRecord<Message_DebugConsole::HeapAllocData>;
template struct MessageRecord<Message_DebugConsole::NetworkData>;
template struct MessageRecord<Message_DebugConsole::SaveReportState>;
template struct MessageRecord<Message_DebugConsole::FpsCustomBtn>;
template struct MessageRecord<Message_DebugConsole::DebugConsoleStart>;
template struct MessageRecord<Message_DebugConsole::ChangeFpsCustomBtnName>;
template struct MessageRecord<Message_DebugConsole::DebugErrorLog>;
template struct MessageRecord<Message_DebugConsole::NetworkProtoData>;
template struct MessageRecord<Message_DebugConsole::CheckSaveUID>;
template struct MessageRecord<Message_DebugConsole::SetTag>;
template struct MessageRecord<Message_DebugConsole::GCData>;
template struct MessageRecord<Message_DebugConsole::ClearReport>;
template struct MessageRecord<Message_DebugConsole::GetProtoVersion>;
template struct MessageRecord<Message_DebugConsole::ClosePerfanalyzerUI>;
template struct MessageRecord<Message_DebugConsole::StartPerfDog>;
template struct MessageRecord<Message_DebugConsole::OpenPerfanalyzerUI>;
template struct MessageRecord<Message_DebugConsole::UpReportState>;
template struct MessageRecord<Message_DebugConsole::GetProfilerLevel>;
template struct MessageRecord<Message_DebugConsole::SetProfilerLevel>;
template struct MessageRecord<Message_DebugConsole::FpsJank>;
template struct MessageRecord<Message_DebugConsole::FpsBigJank>;
template struct MessageRecord<Message_DebugConsole::FpsStutter>;
template struct MessageRecord<Message_DebugConsole::ProfilerLevelChange>;
template struct MessageRecord<Message_DebugConsole::SetPlayerId>;
template struct MessageRecord<Message_DebugConsole::SaveReportStateList>;
template struct MessageRecord<Message_DebugConsole::ShotScene>;

}  // namespace Quorvel::Perf
