/*
 * Keeps a process-wide registry of modules, their types and their properties, so that a
 * component's values can be read by name alone. A module must be registered before a look-up finds
 * it. Look-ups return pointers into the maps: adding other entries leaves them valid, but
 * unregistering a module ends those to it, its types and their properties.
 */
#include "platform/ui/ComponentReflection.h"

#include "platform/ui/RichLabel.h"

namespace platform::ui {
namespace {

// Main thread.
std::map<std::string, ReflectedModule, std::less<>>& Modules() {
    static std::map<std::string, ReflectedModule, std::less<>> modules;
    return modules;
}

}  // namespace

const ReflectedProperty* ReflectedType::GetProperty(std::string_view name) const {
    const auto it = properties_.find(name);
    return it == properties_.end() ? nullptr : &it->second;
}

ReflectedType& ReflectedType::AddProperty(std::string name, ReflectedProperty::Getter get) {
    properties_.insert_or_assign(std::move(name), ReflectedProperty(std::move(get)));
    return *this;
}

const ReflectedType* ReflectedModule::GetType(std::string_view fullName) const {
    const auto it = types_.find(fullName);
    return it == types_.end() ? nullptr : &it->second;
}

ReflectedType& ReflectedModule::AddType(ReflectedType type) {
    // Copied out first, because the type is moved from in the next call.
    std::string key = type.FullName();
    // Replacing assigns into the existing entry, so pointers to the type survive but pointers to
    // its former properties must not be used.
    return types_.insert_or_assign(std::move(key), std::move(type)).first->second;
}

const ReflectedModule* ComponentReflection::LoadModule(std::string_view name) {
    const auto it = Modules().find(name);
    return it == Modules().end() ? nullptr : &it->second;
}

ReflectedModule& ComponentReflection::RegisterModule(const std::string& name) {
    // A name already registered keeps its module and the types in it.
    return Modules().try_emplace(name, name).first->second;
}

void ComponentReflection::UnregisterModule(std::string_view name) {
    if (const auto it = Modules().find(name); it != Modules().end())
        Modules().erase(it);
}

void RegisterRichTextModule() {
    ReflectedType type(RichLabel::kFullTypeName,
                       [](const GameObject& o) -> Component* { return o.GetComponent<RichLabel>(); });
    // The cast is unchecked; it holds for components obtained through this type's own finder.
    type.AddProperty("text", [](const Component& c) { return static_cast<const RichLabel&>(c).text; });
    ComponentReflection::RegisterModule(RichLabel::kModuleName).AddType(std::move(type));
}

}  // namespace platform::ui
