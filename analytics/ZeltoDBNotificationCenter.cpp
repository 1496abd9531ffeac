/*
 * Delivers named notifications to handlers on the main thread and brings the Android listener's
 * calls over to that thread. An observer takes a numeric id when constructed; handlers are filed
 * under a name with that id, and the destructor withdraws both. A listener call travels through
 * Queue to the dispatcher, and the queued task builds the payload and posts it to the shared
 * centre. The centre's maps have no lock, so correctness rests on everything but the queueing step
 * staying on one thread.
 */
#include "analytics/ZeltoDBNotificationCenter.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/Dispatcher.h"
#include "platform/engine/Player.h"
#include "sdk/core/Results.h"

namespace Quorvel::Analytics {

namespace {

// Passes when there is no current Player, so observers made or destroyed outside the player's
// lifetime do not trip it.
void AssertMainThread() {
    assert(!platform::Player::HasCurrent() ||
           platform::Player::Current().MainThread().IsMainThread());
}

}  // namespace

const std::shared_ptr<const ZeltoDBNotificationValue>& ZeltoDBNotificationValue::Empty() {
    static const auto empty = std::make_shared<const ZeltoDBNotificationValue>();
    return empty;
}

ZeltoDBNotificationValue::ZeltoDBNotificationValue(std::string value)
    : optional_(std::move(value)) {
    // Reads the member because the parameter has already been moved from. The object is stored
    // only after the type check, so a value built from text either holds an object or is never
    // constructed.
    auto parsed = platform::ParseJson<platform::OrderedJson>(optional_);
    if (!parsed.is_object())
        throw std::invalid_argument("the notification payload is not one JSON object");
    jsonData_ = std::move(parsed);
}

std::shared_ptr<const ZeltoDBNotificationValue> ZeltoDBNotificationValue::Create(
    const std::string& value) {
    return std::make_shared<const ZeltoDBNotificationValue>(value);
}

ZeltoDBObserver::ZeltoDBObserver() {
    auto& center = ZeltoDBNotificationCenter::Default();
    AssertMainThread();
    // Ids only count up and are not handed out again, so an id left in a running post's snapshot
    // cannot match an observer made later.
    id_ = center.nextId_++;
    center.alive_.insert(id_);
}

ZeltoDBObserver::~ZeltoDBObserver() {
    ZeltoDBNotificationCenter::Default().Forget(id_);
}

ZeltoDBNotificationCenter& ZeltoDBNotificationCenter::Default() {
    // Lives to the end of the process: observers held by other statics
    // leave it during exit.
    static auto* center = new ZeltoDBNotificationCenter;
    return *center;
}

void ZeltoDBNotificationCenter::AddObserver(const ZeltoDBObserver* observer,
                                            const std::string& name,
                                            std::function<void()> action) {
    // The wrapper itself is never empty, so Post's own test for an empty handler cannot catch an
    // empty action; the check inside does that.
    AddObserver(observer, name,
                ValueAction([action = std::move(action)](const ZeltoDBNotificationValue&) {
                    if (action)
                        action();
                }));
}

void ZeltoDBNotificationCenter::AddObserver(const ZeltoDBObserver* observer,
                                            const std::string& name, ValueAction valueAction) {
    AssertMainThread();
    if (!observer || name.empty())
        return;
    auto& entries = actions_[name];
    // Shared ownership makes a snapshot cheap to copy and keeps a handler alive while it runs,
    // even when it replaces or removes itself.
    auto action = std::make_shared<const ValueAction>(std::move(valueAction));
    const auto id = observer->ObserverId();
    auto it = std::find_if(entries.begin(), entries.end(),
                           [id](const Entry& e) { return e.observer == id; });
    if (it != entries.end())
        it->action = std::move(action);
    else
        entries.push_back({id, std::move(action)});
}

// The observer stays in alive_, so a post already under way still calls its handler; only
// destruction stops that.
void ZeltoDBNotificationCenter::RemoveObserver(const ZeltoDBObserver* observer) {
    AssertMainThread();
    if (!observer)
        return;
    const auto id = observer->ObserverId();
    for (auto& [name, entries] : actions_)
        std::erase_if(entries, [id](const Entry& e) { return e.observer == id; });
}

void ZeltoDBNotificationCenter::RemoveObserver(const ZeltoDBObserver* observer,
                                               const std::string& name) {
    AssertMainThread();
    if (!observer)
        return;
    auto it = actions_.find(name);
    if (it == actions_.end())
        return;
    const auto id = observer->ObserverId();
    std::erase_if(it->second, [id](const Entry& e) { return e.observer == id; });
}

// Leaving alive_ silences the observer in posts already running on a snapshot; erasing its entries
// silences it in later ones.
void ZeltoDBNotificationCenter::Forget(std::uint64_t observer) {
    AssertMainThread();
    alive_.erase(observer);
    for (auto& [name, entries] : actions_)
        std::erase_if(entries, [observer](const Entry& e) { return e.observer == observer; });
}

void ZeltoDBNotificationCenter::Post(const std::string& name,
                                     std::shared_ptr<const ZeltoDBNotificationValue> value) {
    AssertMainThread();
    auto it = actions_.find(name);
    if (it == actions_.end())
        return;
    if (!value)
        value = ZeltoDBNotificationValue::Empty();
    // Handlers may add or remove entries, which would invalidate a loop over the live vector. With
    // observers 1, 2 and 3, if handler 1 destroys 2 and adds 4, this post runs 1 and 3, and 4
    // waits for the next post.
    const auto snapshot = it->second;
    for (const auto& entry : snapshot) {
        // A handler earlier in this post may have destroyed a later observer.
        if (!alive_.contains(entry.observer))
            continue;
        if (*entry.action)
            (*entry.action)(*value);
    }
}

std::size_t ZeltoDBNotificationCenter::HandlerCount(const std::string& name) const {
    // Uses find rather than the index operator, so asking about an unknown name adds no entry.
    auto it = actions_.find(name);
    return it == actions_.end() ? 0 : it->second.size();
}

AndroidNotificationMessage::AndroidNotificationMessage()
    : AndroidNotificationMessage(platform::Player::Current().MainThreadHandle()) {}

AndroidNotificationMessage::AndroidNotificationMessage(
    std::weak_ptr<platform::Dispatcher> originalContext)
    : AndroidProxy(kInterfaceName), originalContext_(std::move(originalContext)) {
    // Both callbacks capture this, so they must not run after the listener is destroyed.
    On("Post", [this](const std::string& identifier) { Post(identifier); });
    On("Post", [this](const std::string& identifier, const std::string& jsonValue) {
        Post(identifier, jsonValue);
    });
}

void AndroidNotificationMessage::Post(const std::string& identifier) {
    Queue(identifier, std::nullopt);
}

void AndroidNotificationMessage::Post(const std::string& identifier,
                                      const std::string& jsonValue) {
    Queue(identifier, jsonValue);
}

// The optional keeps "no payload" apart from "empty payload": nullopt becomes a null pointer and
// is delivered as Empty(), while "" goes to Create, fails to parse and ends as an error line.
void AndroidNotificationMessage::Queue(std::string identifier,
                                       std::optional<std::string> jsonValue) {
    auto dispatcher = originalContext_.lock();
    if (!dispatcher)
        return;  // the player is gone: nothing can deliver it
    // The task owns its strings and does not capture this, so it can outlive the listener.
    dispatcher->Post([identifier = std::move(identifier), jsonValue = std::move(jsonValue)] {
        try {
            // The payload is parsed inside the try, so a bad text and a throwing handler are
            // caught in the same place.
            ZeltoDBNotificationCenter::Default().Post(
                identifier, jsonValue ? ZeltoDBNotificationValue::Create(*jsonValue) : nullptr);
        } catch (...) {
            if (platform::Player::HasCurrent()) {
                platform::Player::Current().Log().Error(
                    "[ ZeltoDB ] notification \"" + identifier +
                    "\" failed: " + Sdk::Core::ExceptionMessage(std::current_exception()));
            }
        }
    });
}

}  // namespace Quorvel::Analytics
