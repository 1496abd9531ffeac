#pragma once
// The analyzer's message bus between its features and the debug console: a
// table from message id ("1_1" ... "1_34") to handlers, each taking the
// record sent under the id.
//
// Send calls the handlers present when it starts, newest first, on the
// sender's thread, never under the bus's lock: a handler may send, add or
// remove in turn; one added during a send is not called by it; one removed
// before its turn (by itself, another handler or another thread) is not
// called. Once RemoveListener (or Dispose) returns, the handler is never
// called again and no call of it runs on another thread (a call on the
// removing thread itself is not waited for), so do not remove while holding
// a lock the handler takes. An exception of a handler is logged (an error
// line with the id) and the next handler runs. Any thread.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace platform {
class EngineLog;
}

namespace Quorvel::Perf {

// Every message record implements it.
struct IAbsMessageDoc {
    virtual ~IAbsMessageDoc() = default;
};

// A handler with an identity: equal when target and operation name are
// (the same object's same operation), whatever the callable holds.
struct MessageHandler {
    const void* target = nullptr;
    const char* operation = "";
    std::function<void(const IAbsMessageDoc&)> call;

    bool SameAs(const MessageHandler& o) const {
        return target == o.target && std::strcmp(operation, o.operation) == 0;
    }
};

// A handler of one record type, which reads the record it is given.
template <class R, class F>
MessageHandler MakeHandler(const void* target, const char* operation, F f) {
    return MessageHandler{target, operation, [f = std::move(f)](const IAbsMessageDoc& doc) {
                              if (auto* r = dynamic_cast<const R*>(&doc))
                                  f(*r);
                          }};
}

class MessageManager {
public:
    // A duplicate (an equal handler already on the id) logs the error
    // "同一个回调不能重复注册:" + id and is ignored.
    static void AddListener(std::string_view id, MessageHandler callBack);
    // Removes the first equal handler (nothing when none).
    static void RemoveListener(std::string_view id, const MessageHandler& callBack);
    static void Send(std::string_view id, const IAbsMessageDoc& messageDoc);
    // Drops every id with its handlers.
    static void Dispose();
    // Handlers on the id (tests, diagnostics).
    static std::size_t ListenerCount(std::string_view id);

    // Where the bus writes its lines (the analyzer sets the Player's log on
    // the main thread at start and clears it at the end; nullptr: stderr).
    static void SetLog(platform::EngineLog* log);
};

}  // namespace Quorvel::Perf
