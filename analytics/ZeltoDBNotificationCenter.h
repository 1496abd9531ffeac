#pragma once
// The analytics module's own notification centre (not the SDK core's) and
// the Android-side listener that feeds it.
//
// Observers are ZeltoDBObserver objects, matched by identity; an observer
// has one handler per name (a replaced handler keeps its place in the
// order). Destroying an observer removes its handlers, also from a post
// under way. Post calls the handlers the name had when it started, in
// order, on the calling thread. Main thread only (debug assert).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/android/AndroidInvocable.h"
#include "platform/base/Json.h"

namespace platform {
class Dispatcher;
}

namespace Quorvel::Analytics {

// A notification payload: the raw text and, when it holds one JSON object,
// that object.
class ZeltoDBNotificationValue {
public:
    // The shared value of a post without payload: empty text, no object.
    static const std::shared_ptr<const ZeltoDBNotificationValue>& Empty();
    // Parses `value` as one JSON object; throws std::invalid_argument for
    // anything else ("", "null", "[]", malformed text).
    static std::shared_ptr<const ZeltoDBNotificationValue> Create(const std::string& value);
    explicit ZeltoDBNotificationValue(std::string value);
    ZeltoDBNotificationValue() = default;

    bool IsEmpty() const { return optional_.empty(); }
    const std::string& RawValue() const { return optional_; }
    bool HasJsonObject() const { return jsonData_.has_value(); }

    // target = T{}; false for an empty text; else the whole text read as T
    // (false when it does not read).
    template <class T>
    bool TryGet(T& target) const {
        target = T{};
        if (IsEmpty())
            return false;
        try {
            target = platform::ParseJson<platform::OrderedJson>(optional_).get<T>();
            return true;
        } catch (const std::exception&) {
            target = T{};
            return false;
        }
    }

    // The top-level member as T; T{} when it is missing. Throws
    // std::logic_error when the value holds no JSON object, and the JSON
    // reader's error when the member does not read as T.
    template <class T>
    T TryGetValue(const std::string& propertyName) const {
        if (!jsonData_)
            throw std::logic_error("the notification value holds no JSON object");
        auto it = jsonData_->find(propertyName);
        if (it == jsonData_->end())
            return T{};
        return it->template get<T>();
    }

private:
    std::string optional_;
    std::optional<platform::OrderedJson> jsonData_;
};

class ZeltoDBNotificationCenter;

// Base of everything that observes the centre; its destruction removes its
// handlers. Main thread.
class ZeltoDBObserver {
public:
    ZeltoDBObserver();
    virtual ~ZeltoDBObserver();
    ZeltoDBObserver(const ZeltoDBObserver&) = delete;
    ZeltoDBObserver& operator=(const ZeltoDBObserver&) = delete;
    std::uint64_t ObserverId() const { return id_; }

private:
    std::uint64_t id_;
};

class ZeltoDBNotificationCenter {
public:
    using ValueAction = std::function<void(const ZeltoDBNotificationValue&)>;

    static ZeltoDBNotificationCenter& Default();  // made once, thread-safe

    // An empty name is ignored; a null observer cannot be added.
    void AddObserver(const ZeltoDBObserver* observer, const std::string& name,
                     std::function<void()> action);
    void AddObserver(const ZeltoDBObserver* observer, const std::string& name,
                     ValueAction valueAction);
    void RemoveObserver(const ZeltoDBObserver* observer);
    void RemoveObserver(const ZeltoDBObserver* observer, const std::string& name);
    // Nothing when the name was never observed; null becomes Empty(). A
    // handler's exception ends the post (later handlers are skipped) and
    // reaches the caller.
    void Post(const std::string& name,
              std::shared_ptr<const ZeltoDBNotificationValue> value = nullptr);

    // Handlers the name has now (tests).
    std::size_t HandlerCount(const std::string& name) const;

private:
    friend class ZeltoDBObserver;
    struct Entry {
        std::uint64_t observer;
        std::shared_ptr<const ValueAction> action;
    };
    void Forget(std::uint64_t observer);  // the observer is gone

    // Main thread (the maps have no lock of their own).
    std::map<std::string, std::vector<Entry>> actions_;
    std::set<std::uint64_t> alive_;
    std::uint64_t nextId_ = 1;
};

// The Android-side listener "com.quorvel.eventAnalyzer.callBack.ZeltoSdkListener".
// Any thread may call it; every call is queued on the main-thread
// dispatcher (always, even from the main thread) and posted there to
// ZeltoDBNotificationCenter::Default(). A payload that is not one JSON
// object, or a handler that throws, gives one error line; the next queued
// call still runs.
class AndroidNotificationMessage final : public platform::android::AndroidProxy {
public:
    static constexpr const char* kInterfaceName =
        "com.quorvel.eventAnalyzer.callBack.ZeltoSdkListener";

    // Binds to the current Player's dispatcher, whatever thread makes it.
    AndroidNotificationMessage();
    explicit AndroidNotificationMessage(std::weak_ptr<platform::Dispatcher> originalContext);

    void Post(const std::string& identifier);
    void Post(const std::string& identifier, const std::string& jsonValue);

private:
    void Queue(std::string identifier, std::optional<std::string> jsonValue);

    std::weak_ptr<platform::Dispatcher> originalContext_;  // set once; any thread reads
};

}  // namespace Quorvel::Analytics
