#pragma once
// Reflection over scene components by name: a module (a UI package) by its
// name, a type in it by its full name, that type's component on an object,
// a readable property of it by name. Every look-up answers null for what is
// missing. Main thread.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/Scene.h"

namespace platform::ui {

class ReflectedProperty {
public:
    using Getter = std::function<std::string(const Component&)>;
    explicit ReflectedProperty(Getter get) : get_(std::move(get)) {}
    // The value's text; `component` must be of the property's type.
    std::string GetValue(const Component& component) const { return get_(component); }

private:
    Getter get_;
};

class ReflectedType {
public:
    using Finder = std::function<Component*(const GameObject&)>;
    ReflectedType(std::string fullName, Finder find) : fullName_(std::move(fullName)), find_(std::move(find)) {}
    const std::string& FullName() const { return fullName_; }
    // The object's component of this type, or null.
    Component* GetComponent(const GameObject& object) const { return find_(object); }
    const ReflectedProperty* GetProperty(std::string_view name) const;
    ReflectedType& AddProperty(std::string name, ReflectedProperty::Getter get);

private:
    std::string fullName_;
    Finder find_;
    std::map<std::string, ReflectedProperty, std::less<>> properties_;
};

class ReflectedModule {
public:
    explicit ReflectedModule(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    const ReflectedType* GetType(std::string_view fullName) const;
    // Replaces a type of the same full name.
    ReflectedType& AddType(ReflectedType type);

private:
    std::string name_;
    std::map<std::string, ReflectedType, std::less<>> types_;
};

class ComponentReflection {
public:
    // The module registered under `name`, or null.
    static const ReflectedModule* LoadModule(std::string_view name);
    // Registers (or finds) the module of that name.
    static ReflectedModule& RegisterModule(const std::string& name);
    // Removes it (tests: a missing package).
    static void UnregisterModule(std::string_view name);
};

}  // namespace platform::ui
