#pragma once
// The engine's registry of loaded objects by kind: what a memory census
// enumerates. The host's engine objects register while they are loaded
// (decoded UI pictures as Texture, the renderer's font as Font, parsed UI
// resource files as TextAsset) and leave when their registration ends.
// Kinds nothing of ours loads (meshes, materials, ...) answer empty.
//
// Threads: any thread; one lock guards the table (a script set by a test
// is called outside it).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class LoadedObjectKind : std::int32_t {
    Texture = 0,
    Mesh = 1,
    Material = 2,
    Shader = 3,
    AnimationClip = 4,
    AudioClip = 5,
    Font = 6,
    TextAsset = 7,
};

// The engine type's name of a kind ("Texture", ..., "TextAsset").
const char* LoadedObjectKindName(LoadedObjectKind kind);

struct LoadedObject {
    std::int32_t instanceId = 0;
    std::string name;
    std::int64_t runtimeMemorySize = 0;  // bytes
    bool operator==(const LoadedObject&) const = default;
};

// One object's entry; ending it (destruction, Reset, a move over it)
// removes the object from the registry. Move-only.
class LoadedObjectRegistration {
public:
    LoadedObjectRegistration() = default;
    LoadedObjectRegistration(LoadedObjectRegistration&& other) noexcept;
    LoadedObjectRegistration& operator=(LoadedObjectRegistration&& other) noexcept;
    LoadedObjectRegistration(const LoadedObjectRegistration&) = delete;
    LoadedObjectRegistration& operator=(const LoadedObjectRegistration&) = delete;
    ~LoadedObjectRegistration() { Reset(); }

    void Reset() noexcept;
    std::int32_t InstanceId() const { return id_; }

private:
    friend class LoadedObjects;
    explicit LoadedObjectRegistration(std::int32_t id) : id_(id) {}
    std::int32_t id_ = 0;  // 0: none
};

class LoadedObjects {
public:
    // A new entry with a fresh instance id (positive, never reused).
    static LoadedObjectRegistration Register(LoadedObjectKind kind, std::string name,
                                             std::int64_t runtimeMemorySize);
    // Every loaded object of the kind, in registration order (inactive and
    // hidden ones too: the registry knows no activity).
    static std::vector<LoadedObject> FindAll(LoadedObjectKind kind);

    // Tests: while set, FindAll answers from the script instead.
    using Script = std::function<std::vector<LoadedObject>(LoadedObjectKind)>;
    static void SetScriptForTest(Script script);
};

}  // namespace platform
