/*
 * Keeps the table of listeners by id and runs them on Send. Each change or lookup holds the bus
 * mutex briefly, while handlers, gate closing and logging happen after it is released. Entries are
 * shared pointers, so a Send in progress can still use one that was just removed, and the entry's
 * gate decides whether it is called.
 */
#include "perf/MessageManager.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/Event.h"
#include "platform/engine/Log.h"

namespace Quorvel::Perf {
namespace {

struct Entry {
    MessageHandler handler;
    platform::detail::CallGate gate;  // closed when removed: no call after that
};
using EntryList = std::vector<std::shared_ptr<Entry>>;

struct Bus {
    std::mutex mutex;  // guards listenerList; any thread
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, EntryList, std::less<>> listenerList;
};

Bus& TheBus() {
    static Bus bus;
    return bus;
}

// Not owned: whoever sets it must keep the log alive until it is replaced or cleared.
std::atomic<platform::EngineLog*> gLog{nullptr};  // set on the main thread, read on senders'

platform::EngineLog& Log() {
    auto* log = gLog.load();
    return log ? *log : platform::StderrLog();
}

}  // namespace

void MessageManager::SetLog(platform::EngineLog* log) {
    gLog.store(log);
}

void MessageManager::AddListener(std::string_view id, MessageHandler callBack) {
    auto& bus = TheBus();
    bool duplicate = false;
    {
        std::lock_guard lock(bus.mutex);
        auto it = bus.listenerList.find(id);
        if (it == bus.listenerList.end())
            it = bus.listenerList.emplace(std::string(id), EntryList{}).first;
        auto& list = it->second;
        // Compares identity only within this id; the same handler may sit on several ids.
        duplicate = std::any_of(list.begin(), list.end(),
                                [&](const auto& e) { return e->handler.SameAs(callBack); });
        if (!duplicate) {
            auto entry = std::make_shared<Entry>();
            entry->handler = std::move(callBack);
            list.push_back(std::move(entry));
        }
    }
    // Logged after unlocking, so the log runs without the bus lock.
    if (duplicate)
        Log().Error("同一个回调不能重复注册:" + std::string(id));
}

void MessageManager::RemoveListener(std::string_view id, const MessageHandler& callBack) {
    auto& bus = TheBus();
    std::shared_ptr<Entry> removed;
    {
        std::lock_guard lock(bus.mutex);
        auto it = bus.listenerList.find(id);
        if (it == bus.listenerList.end())
            return;
        auto& list = it->second;
        auto e = std::find_if(list.begin(), list.end(),
                              [&](const auto& x) { return x->handler.SameAs(callBack); });
        if (e == list.end())
            return;
        // Keeps the entry alive past the erase, because its gate is closed later.
        removed = *e;
        list.erase(e);
    }
    removed->gate.Close();  // outside the lock: waits for calls on other threads
}

void MessageManager::Send(std::string_view id, const IAbsMessageDoc& messageDoc) {
    auto& bus = TheBus();
    EntryList snapshot;
    {
        std::lock_guard lock(bus.mutex);
        auto it = bus.listenerList.find(id);
        // RemoveListener leaves an empty list behind, so an id can exist without handlers.
        if (it == bus.listenerList.end() || it->second.empty())
            return;
        snapshot = it->second;
    }
    // Walks the snapshot backwards: handlers added as A, B, C run as C, B, A.
    for (auto e = snapshot.rbegin(); e != snapshot.rend(); ++e) {
        // Held through the call, so a Close on another thread waits for it.
        platform::detail::GatePass pass((*e)->gate);
        if (!pass)
            continue;
        try {
            (*e)->handler.call(messageDoc);
        } catch (const std::exception& ex) {
            Log().Error("[PerfAnalyzer] MessageManager handler of " + std::string(id) +
                        " failed: " + ex.what());
        } catch (...) {
            Log().Error("[PerfAnalyzer] MessageManager handler of " + std::string(id) +
                        " failed: unknown error");
        }
    }
}

void MessageManager::Dispose() {
    auto& bus = TheBus();
    std::map<std::string, EntryList, std::less<>> dropped;
    {
        std::lock_guard lock(bus.mutex);
        // The swap empties the table in one step; a Send that starts now finds nothing, and the
        // gates stop those already under way.
        dropped.swap(bus.listenerList);
    }
    for (auto& [id, list] : dropped) {
        for (auto& e : list) e->gate.Close();
    }
}

std::size_t MessageManager::ListenerCount(std::string_view id) {
    auto& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    auto it = bus.listenerList.find(id);
    return it == bus.listenerList.end() ? 0 : it->second.size();
}

}  // namespace Quorvel::Perf
