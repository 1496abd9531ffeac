/*
 * Builds live objects from a JSON tree in two stages. Load finds, parses and shape-checks a file
 * and caches the result; Instantiate then walks that checked tree without repeating those checks.
 * It works in passes: all objects first, then all components, then all fields, so a reference can
 * name a node that comes later in the file. The root is held inactive through these passes and
 * joins its parent at the end. Errors in the file leave through Fail, which names the place.
 */
#include "platform/ui/UIResource.h"

#include <filesystem>
#include <map>
#include <vector>

#include "platform/engine/EngineResources.h"
#include "platform/engine/Player.h"
#include "platform/ui/TypeRegistry.h"

namespace platform::ui {
namespace {

// Joins a component's JSON to the component made from it, for the binding pass. The data pointer
// leads into the resource's root_, so an entry must not outlive the resource.
struct Entry {
    const Json* data;
    const TypeInfo* type;
    Component* component;
};

// One made node. The list of these is in parent-before-child order, so its front is the root.
struct Built {
    const Json* node;
    GameObject* object;
    std::string nodePath;  // "Root/Panel/Label"
    std::vector<Entry> entries;
};

// Empty parts are left out of the message, so a fault of the whole file names the resource only.
[[noreturn]] void Fail(const std::string& resource, const std::string& node,
                       const std::string& field, const std::string& what) {
    std::string message = "UI resource \"" + resource + "\"";
    if (!node.empty())
        message += ", node \"" + node + "\"";
    if (!field.empty())
        message += ", field \"" + field + "\"";
    throw UiResourceError(message + ": " + what);
}

// Checks the shape of a node (names, lists) before anything is made.
void CheckNode(const std::string& resource, const Json& node, const std::string& parentPath) {
    // A node without a usable name has no path of its own, so this check and the next report the
    // parent's path; at the root that is empty.
    if (!node.is_object())
        Fail(resource, parentPath, "", "a node is not an object");
    const auto name = node.find("name");
    // Slashes separate names in paths, so a name holding one could not be told from two levels.
    // The type test must come before get, which throws on other types.
    if (name == node.end() || !name->is_string() || name->get<std::string>().empty() ||
        name->get<std::string>().find('/') != std::string::npos)
        Fail(resource, parentPath, "name", "every node needs a name without '/'");
    const std::string path =
        parentPath.empty() ? name->get<std::string>() : parentPath + "/" + name->get<std::string>();
    // Instantiate reads this with a bool default, and that read throws on a value of another type.
    if (auto a = node.find("active"); a != node.end() && !a->is_boolean())
        Fail(resource, path, "active", "expected true or false");
    for (const char* key : {"components", "children"}) {
        if (auto list = node.find(key); list != node.end() && !list->is_array())
            Fail(resource, path, key, "expected a list");
    }
    // Rejecting other keys makes a misspelled "childern" an error instead of a silently lost
    // subtree.
    for (const auto& [key, value] : node.items()) {
        if (key != "name" && key != "active" && key != "components" && key != "children")
            Fail(resource, path, key, "unknown node member");
    }
    if (auto components = node.find("components"); components != node.end()) {
        for (const auto& c : *components) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                Fail(resource, path, "type", "every component needs a type name");
        }
    }
    // Each level passes its full path down, so a fault deep in the tree is reported as
    // "Root/Panel/Label".
    if (auto children = node.find("children"); children != node.end()) {
        for (const auto& child : *children) CheckNode(resource, child, path);
    }
}

}  // namespace

UIResource::UIResource(std::string path, Json root, std::int64_t textBytes)
    : path_(std::move(path)),
      root_(std::move(root)),
      registration_(LoadedObjects::Register(LoadedObjectKind::TextAsset, path_, textBytes)) {}

// The cache shares ownership, so a parsed resource lives on after its callers drop it, until a
// newer parse of the same file replaces it. Callers holding the older one keep it unchanged.
std::shared_ptr<const UIResource> UIResource::Load(std::string_view path) {
    const auto file = EngineResources::Find(path, {".json"});
    if (!file)
        return nullptr;
    // Parsed resources by file and modification time. Main thread.
    static std::map<std::filesystem::path,
                    std::pair<std::filesystem::file_time_type, std::shared_ptr<const UIResource>>>
        cache;
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(*file, ec);
    // When the modification time cannot be read, the cached entry is not used and the file is
    // parsed again.
    if (auto it = cache.find(*file); it != cache.end() && !ec && it->second.first == stamp)
        return it->second.second;
    const auto text = EngineResources::ReadFile(*file);
    if (!text)
        Fail(std::string(path), "", "", "cannot be read");
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception, so it can be reported through Fail.
    Json root = Json::parse(*text, nullptr, false);
    if (root.is_discarded())
        Fail(std::string(path), "", "", "not valid JSON");
    // Runs before the cache is written: a malformed tree throws here and is never stored, so the
    // next Load examines the file afresh.
    CheckNode(std::string(path), root, "");
    auto resource = std::make_shared<const UIResource>(
        std::string(path), std::move(root), static_cast<std::int64_t>(text->size()));
    cache[*file] = {stamp, resource};
    return resource;
}

std::shared_ptr<GameObject> UIResource::Instantiate(std::string_view path, GameObject* parent) {
    auto resource = Load(path);
    if (!resource)
        Fail(std::string(path), "", "", "no such resource");
    return resource->Instantiate(parent);
}

// The order of steps matters: make the objects, add the components, bind the fields, attach to the
// parent, activate. Activating earlier would wake components whose fields are not yet set.
std::shared_ptr<GameObject> UIResource::Instantiate(GameObject* parent) const {
    Player& player = Player::Current();
    std::vector<Built> built;
    // Holds a share of every object during the build, since built keeps raw pointers only.
    std::vector<std::shared_ptr<GameObject>> keep;
    // The root stays inactive until every field is bound: nothing wakes.
    const std::function<void(const Json&, GameObject*, const std::string&)> make =
        [&](const Json& node, GameObject* under, const std::string& parentPath) {
            const std::string name = node["name"].get<std::string>();
            auto object = player.CreateObject(name, under);
            keep.push_back(object);
            const bool active = node.value("active", true);
            // The root is forced inactive whatever the file says; its own flag is applied at the
            // end. Children take their flag now, which cannot wake them under an inactive root.
            object->SetActive(under ? active : false);
            const std::string nodePath = parentPath.empty() ? name : parentPath + "/" + name;
            built.push_back({&node, object.get(), nodePath, {}});
            if (auto children = node.find("children"); children != node.end()) {
                for (const auto& child : *children) make(child, object.get(), nodePath);
            }
        };
    make(root_, nullptr, "");
    GameObject& rootObject = *built.front().object;
    try {
        // Components of the whole tree are added before any field is bound, so a field may refer
        // to a component on any node.
        for (Built& b : built) {
            if (auto components = b.node->find("components"); components != b.node->end()) {
                for (const auto& c : *components) {
                    const std::string type = c["type"].get<std::string>();
                    const TypeInfo* info = TypeRegistry::Find(type);
                    if (!info)
                        Fail(path_, b.nodePath, "type", "unknown component type \"" + type + "\"");
                    b.entries.push_back({&c, info, &info->add(*b.object)});
                }
            }
        }
        // Paths start below the root: "@Panel/Title" drops the "@" and looks up "Panel/Title" from
        // the root object. The FieldError thrown here knows no node or field; the binding loop
        // catches it and adds both.
        const ObjectResolver resolve = [&](std::string_view ref) -> GameObject& {
            if (ref.empty() || ref.front() != '@')
                throw FieldError("expected a reference \"@path\", got \"" + std::string(ref) + "\"");
            GameObject* found = rootObject.Find(ref.substr(1));
            if (!found)
                throw FieldError("no object at \"" + std::string(ref) + "\"");
            return *found;
        };
        for (const Built& b : built) {
            for (const Entry& entry : b.entries) {
                const Json& c = *entry.data;
                const TypeInfo* info = entry.type;
                const std::string& type = info->name;
                Component* component = entry.component;
                for (const auto& [key, value] : c.items()) {
                    if (key == "type")
                        continue;
                    auto field = info->fields.find(key);
                    if (field == info->fields.end())
                        Fail(path_, b.nodePath, key, "unknown field of " + type);
                    try {
                        // The setter converts the value and may call resolve. A bad reference
                        // arrives as FieldError and a JSON type mismatch as Json::exception; both
                        // become a UiResourceError.
                        field->second.set(*component, value, resolve);
                    } catch (const FieldError& e) {
                        Fail(path_, b.nodePath, key, e.what());
                    } catch (const Json::exception& e) {
                        Fail(path_, b.nodePath, key, e.what());
                    }
                }
                // Tests only that the key is present; the value itself was already judged by the
                // setter above.
                for (const auto& [key, field] : info->fields) {
                    if (field.required && !c.contains(key))
                        Fail(path_, b.nodePath, key, "required field of " + type + " is missing");
                }
            }
        }
    } catch (...) {
        // Nothing woke; the objects leave at the end of the frame.
        player.Destroy(rootObject);
        // Passes the original exception on, so the caller still sees the node and field.
        throw;
    }
    // The parent is set first so that components wake in their final place. With "active": false
    // in the file the tree is attached but stays inactive.
    rootObject.SetParent(parent);
    rootObject.SetActive(root_.value("active", true));
    return keep.front();
}

}  // namespace platform::ui
