/*
 * Keeps a process-wide table of loaded objects that can be listed by kind. Register adds an entry
 * and returns a registration holding its id; resetting or overwriting that registration removes
 * the entry. FindAll answers from the table, or from a script if one is set.
 */
#include "platform/engine/LoadedObjects.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {
namespace {

struct Entry {
    LoadedObjectKind kind;
    LoadedObject object;
};

struct Table {
    std::mutex mutex;  // guards entries and script; any thread
    std::map<std::int32_t, Entry> entries;  // by instance id: registration order
    std::shared_ptr<const LoadedObjects::Script> script;
    // Starts at 1 because a registration uses id 0 for "holds nothing".
    std::atomic<std::int32_t> nextId{1};
};

// Never destroyed: holders in other static storage (resource caches) end
// their registrations during the process's exit.
Table& T() {
    static Table* table = new Table;
    return *table;
}

}  // namespace

const char* LoadedObjectKindName(LoadedObjectKind kind) {
    switch (kind) {
        case LoadedObjectKind::Texture: return "Texture";
        case LoadedObjectKind::Mesh: return "Mesh";
        case LoadedObjectKind::Material: return "Material";
        case LoadedObjectKind::Shader: return "Shader";
        case LoadedObjectKind::AnimationClip: return "AnimationClip";
        case LoadedObjectKind::AudioClip: return "AudioClip";
        case LoadedObjectKind::Font: return "Font";
        case LoadedObjectKind::TextAsset: return "TextAsset";
    }
    return "Object";
}

LoadedObjectRegistration::LoadedObjectRegistration(LoadedObjectRegistration&& other) noexcept
    : id_(std::exchange(other.id_, 0)) {}

LoadedObjectRegistration& LoadedObjectRegistration::operator=(
    LoadedObjectRegistration&& other) noexcept {
    if (this != &other) {
        // Ends the registration held so far; otherwise its entry would stay in the table with no
        // owner left to remove it.
        Reset();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void LoadedObjectRegistration::Reset() noexcept {
    if (id_ == 0)
        return;
    auto& t = T();
    std::lock_guard lock(t.mutex);
    t.entries.erase(std::exchange(id_, 0));
}

LoadedObjectRegistration LoadedObjects::Register(LoadedObjectKind kind, std::string name,
                                                 std::int64_t runtimeMemorySize) {
    auto& t = T();
    // Taken outside the lock, so two threads may insert out of turn; the map still sorts the
    // entries by id.
    const std::int32_t id = t.nextId.fetch_add(1);
    std::lock_guard lock(t.mutex);
    t.entries.emplace(id, Entry{kind, {id, std::move(name), runtimeMemorySize}});
    return LoadedObjectRegistration(id);
}

std::vector<LoadedObject> LoadedObjects::FindAll(LoadedObjectKind kind) {
    auto& t = T();
    std::shared_ptr<const Script> script;
    std::vector<LoadedObject> out;
    {
        std::lock_guard lock(t.mutex);
        // The shared pointer keeps the script alive after the lock is released, even if another
        // thread replaces it meanwhile.
        script = t.script;
        if (!script) {
            for (const auto& [id, entry] : t.entries)
                if (entry.kind == kind)
                    out.push_back(entry.object);
        }
    }
    // Called unlocked, so the script may itself use Register or FindAll without deadlocking on the
    // mutex.
    if (script)
        return (*script)(kind);
    return out;
}

void LoadedObjects::SetScriptForTest(Script script) {
    auto& t = T();
    // An empty script becomes null, which sends FindAll back to the table.
    auto held = script ? std::make_shared<const Script>(std::move(script)) : nullptr;
    std::lock_guard lock(t.mutex);
    t.script = std::move(held);
}

}  // namespace platform
