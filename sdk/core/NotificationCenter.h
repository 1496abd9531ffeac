#pragma once
// Named in-process notifications with payloads.
//
// An observer is a NotificationObserver object, matched by identity (two
// observers are two, whatever they hold). It removes its subscriptions when it
// is destroyed and, if one of its handlers is running on another thread then,
// waits until that handler has returned (a call on the destroying thread
// itself is not waited for); from then on it is never called. Owners keep it
// as their last member, so it goes before the state its handlers use.
//
// One handler per (name, observer): the first stays. Post copies the
// handler list under the lock and calls the handlers outside it, on the
// posting thread, in subscription order; a handler that throws gives the core
// Error line "Notification handler error: {0}" and the next one runs. An
// observer unsubscribed (but alive) during a post is still called in that
// post. Any thread may subscribe, unsubscribe and post.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sdk/core/Configuration.h"
#include "sdk/core/Event.h"
#include "sdk/core/JsonCodec.h"
#include "sdk/core/Logging.h"
#include "sdk/core/Results.h"

namespace Quorvel::Sdk::Core {

// A posted payload: empty (null), a text (Android-side posts), or a value.
using NotificationPayload = std::any;

class NotificationObserver {
public:
    NotificationObserver() : state_(std::make_shared<detail::SlotBase>()) {}
    ~NotificationObserver();
    NotificationObserver(const NotificationObserver&) = delete;
    NotificationObserver& operator=(const NotificationObserver&) = delete;

    const std::shared_ptr<detail::SlotBase>& State() const { return state_; }

private:
    std::shared_ptr<detail::SlotBase> state_;
};

// A key without payload (T = void) or with a payload of type T.
template <class T = void>
class NotificationKey {
public:
    explicit NotificationKey(std::string identifier) : Identifier(std::move(identifier)) {}

    // The posted payload as a T: a T as it is; null -> T{}; a text -> its
    // JSON decoded into T (a decoding error gives a core Error line and T{});
    // anything else -> T{}.
    T Wapper(const NotificationPayload& param) const {
        if (const T* value = std::any_cast<T>(&param))
            return *value;
        if (!param.has_value())
            return T{};
        std::string text;
        if (const auto* s = std::any_cast<std::string>(&param)) {
            text = *s;
        } else if (const auto* c = std::any_cast<const char*>(&param); c && *c) {
            text = *c;
        } else {
            return T{};
        }
        try {
            return DecodeJson<T>(text);
        } catch (...) {
            Logger::Error(ExceptionMessage(std::current_exception()));
            return T{};
        }
    }

    std::string Identifier;
};

template <>
class NotificationKey<void> {
public:
    explicit NotificationKey(std::string identifier) : Identifier(std::move(identifier)) {}
    std::string Identifier;
};

struct NotificationSdkKeys {
    // Posted once, when every module is set up.
    inline static const NotificationKey<> Initialize{"quorvel.sdk.initialize"};
    // Posted with each stored server configuration.
    inline static const NotificationKey<AppServerConfigPtr> ServerConfigUpdated{
        "quorvel.sdk.server.config.updated"};
    inline static const NotificationKey<> AgreementAccepted{"quorvel.sdk.agreement.accepted"};
};

class NotificationCenter {
public:
    using Handler = std::function<void(const NotificationPayload&)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& Default();  // created on first use, lives until the process ends

    // Handler ignoring the payload.
    void AddObserver(const NotificationObserver& observer, const std::string& name,
                     std::function<void()> handler);
    // Handler receiving the payload unchanged.
    void AddObserver(const NotificationObserver& observer, const std::string& name,
                     Handler handler);
    void AddObserver(const NotificationObserver& observer, const NotificationKey<>& key,
                     std::function<void()> handler) {
        AddObserver(observer, key.Identifier, std::move(handler));
    }
    // Handler receiving key.Wapper(payload); an empty handler is kept and
    // does nothing.
    template <class T>
    void AddObserver(const NotificationObserver& observer, const NotificationKey<T>& key,
                     std::type_identity_t<std::function<void(const T&)>> handler) {
        Subscribe(observer, key.Identifier,
                  [key, handler = std::move(handler)](const NotificationPayload& payload) {
                      if (handler)
                          handler(key.Wapper(payload));
                  });
    }

    void RemoveObserver(const NotificationObserver& observer, const std::string& name);
    template <class T>
    void RemoveObserver(const NotificationObserver& observer, const NotificationKey<T>& key) {
        RemoveObserver(observer, key.Identifier);
    }
    void RemoveObserverAll(const NotificationObserver& observer);

    void Post(const std::string& name, NotificationPayload data = {});
    void Post(const std::string& name, const char* text) {
        Post(name, text ? NotificationPayload(std::string(text)) : NotificationPayload());
    }
    void Post(const NotificationKey<>& key) { Post(key.Identifier); }
    // The payload is passed on unchanged, without a type check.
    template <class T>
    void Post(const NotificationKey<T>& key, NotificationPayload data) {
        Post(key.Identifier, std::move(data));
    }

    // Names that have subscriptions.
    std::vector<std::string> Names() const;

private:
    struct Entry {
        std::shared_ptr<detail::SlotBase> observer;
        Handler handler;
    };
    void Subscribe(const NotificationObserver& observer, const std::string& name, Handler handler);

    mutable std::mutex mutex_;  // guards handlers_; never held while a handler runs
    std::map<std::string, std::vector<Entry>> handlers_;  // name -> entries in subscription order
};

}  // namespace Quorvel::Sdk::Core
