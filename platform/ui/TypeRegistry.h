#pragma once
// Component types that UI resources name: each registers under a type name
// with its fields (set from a resource's values) and its methods (the
// targets of event bindings), through explicit registration functions
// (RegisterUiTypes for the widgets; each module its own). Main thread.
//
// Field values in a resource: numbers, booleans, texts, colours
// "#RRGGBB[AA]", [x, y] for vectors, enum names, "@path" for an object or a
// component of the object (the path from the resource's root, "@" for the
// root itself), a list of those, a picture path for a sprite, and a list of
// bindings for an event:
//   {"target": "@Panel", "component": "SDKUIAlert", "method": "OnOk",
//    "argument": "text" | true | 1.5}        (or "dynamic": true)
// "component" may be "GameObject" (method SetActive with a bool).
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/Json.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/Vector2.h"

namespace platform::ui {

// A value that does not fit its field; the loader adds resource, node and field.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Finds the object at "@path" of the resource being instantiated; throws
// FieldError when there is none.
using ObjectResolver = std::function<GameObject&(std::string_view reference)>;

enum class ArgumentKind { None, Text, Bool, Number };

struct MethodInfo {
    ArgumentKind kind = ArgumentKind::None;
    std::function<void(Component&, const EventArgument&)> call;
};

struct FieldInfo {
    bool required = false;
    std::function<void(Component&, const Json&, const ObjectResolver&)> set;
};

struct TypeInfo {
    std::string name;
    std::function<Component&(GameObject&)> add;
    std::function<Component*(const GameObject&)> find;
    std::map<std::string, FieldInfo, std::less<>> fields;
    std::map<std::string, MethodInfo, std::less<>> methods;
};

class TypeRegistry {
public:
    static const TypeInfo* Find(std::string_view name);
    // Replaces a type of the same name.
    static TypeInfo& Add(TypeInfo info);
};

namespace detail {

template <class T>
struct IsComponentRef : std::false_type {};
template <class T>
struct IsComponentRef<ComponentRef<T>> : std::true_type {
    using Type = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
    using Type = T;
};

std::string_view RequireReference(const Json& value);
std::vector<PersistentCall> ParseBindings(const Json& value, const ObjectResolver& resolve,
                                          ArgumentKind eventKind);
std::shared_ptr<Sprite> ParseSprite(const Json& value);
Color ParseColor(const Json& value);
Vector2 ParseVector2(const Json& value);
float ParseNumber(const Json& value);
bool ParseBool(const Json& value);
std::string ParseText(const Json& value);
int ParseInt(const Json& value);

template <class Event>
constexpr ArgumentKind EventKind() {
    if constexpr (std::is_same_v<Event, UIEvent<>>)
        return ArgumentKind::None;
    else if constexpr (std::is_same_v<Event, UIEvent<std::string>>)
        return ArgumentKind::Text;
    else if constexpr (std::is_same_v<Event, UIEvent<bool>>)
        return ArgumentKind::Bool;
    else
        return ArgumentKind::Number;
}

// Converts a resource value into a field of type M.
template <class M>
M Convert(const Json& value, const ObjectResolver& resolve) {
    if constexpr (std::is_same_v<M, float> || std::is_same_v<M, double>) {
        return static_cast<M>(ParseNumber(value));
    } else if constexpr (std::is_same_v<M, bool>) {
        return ParseBool(value);
    } else if constexpr (std::is_same_v<M, int>) {
        return ParseInt(value);
    } else if constexpr (std::is_same_v<M, std::string>) {
        return ParseText(value);
    } else if constexpr (std::is_same_v<M, Color>) {
        return ParseColor(value);
    } else if constexpr (std::is_same_v<M, Vector2>) {
        return ParseVector2(value);
    } else if constexpr (std::is_same_v<M, std::shared_ptr<Sprite>>) {
        return ParseSprite(value);
    } else if constexpr (std::is_same_v<M, ObjectRef>) {
        return ObjectRef(&resolve(RequireReference(value)));
    } else if constexpr (IsComponentRef<M>::value) {
        using C = typename IsComponentRef<M>::Type;
        const std::string_view ref = RequireReference(value);
        GameObject& object = resolve(ref);
        C* c = object.GetComponent<C>();
        if (!c)
            throw FieldError("\"" + std::string(ref) + "\" (" + object.Name() +
                             ") has no component of the field's type");
        return M(c);
    } else if constexpr (IsVector<M>::value) {
        if (!value.is_array())
            throw FieldError("expected a list");
        M list;
        for (const auto& item : value)
            list.push_back(Convert<typename IsVector<M>::Type>(item, resolve));
        return list;
    } else {
        static_assert(sizeof(M) == 0, "no conversion for this field type");
    }
}

}  // namespace detail

// Registration of one component type T.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(std::string name) {
        info_.name = std::move(name);
        info_.add = [](GameObject& o) -> Component& { return o.AddComponent<T>(); };
        info_.find = [](const GameObject& o) -> Component* { return o.GetComponent<T>(); };
    }
    // Copies the fields and methods of a registered base type.
    TypeBuilder& Inherit(std::string_view base) {
        if (const TypeInfo* b = TypeRegistry::Find(base)) {
            for (const auto& [k, v] : b->fields) info_.fields[k] = v;
            for (const auto& [k, v] : b->methods) info_.methods[k] = v;
        }
        return *this;
    }
    // A data member (of T or a base of T).
    template <class B, class M>
    TypeBuilder& Field(std::string name, M B::*member, bool required = false) {
        static_assert(std::is_base_of_v<B, T>);
        FieldInfo f;
        f.required = required;
        if constexpr (std::is_base_of_v<UIEventBase, M>) {
            f.set = [member](Component& c, const Json& v, const ObjectResolver& r) {
                (static_cast<B&>(static_cast<T&>(c)).*member).bindings =
                    detail::ParseBindings(v, r, detail::EventKind<M>());
            };
        } else {
            f.set = [member](Component& c, const Json& v, const ObjectResolver& r) {
                static_cast<B&>(static_cast<T&>(c)).*member = detail::Convert<M>(v, r);
            };
        }
        info_.fields[std::move(name)] = std::move(f);
        return *this;
    }
    TypeBuilder& Required(std::string name, auto member) { return Field(std::move(name), member, true); }
    // An enum member set by name.
    template <class B, class E>
    TypeBuilder& Enum(std::string name, E B::*member, std::vector<std::pair<std::string, E>> names) {
        FieldInfo f;
        f.set = [member, names](Component& c, const Json& v, const ObjectResolver&) {
            const std::string text = detail::ParseText(v);
            for (const auto& [n, e] : names) {
                if (n == text) {
                    static_cast<B&>(static_cast<T&>(c)).*member = e;
                    return;
                }
            }
            throw FieldError("unknown value \"" + text + "\"");
        };
        info_.fields[std::move(name)] = std::move(f);
        return *this;
    }
    // A field set through a function.
    template <class M>
    TypeBuilder& Setter(std::string name, std::function<void(T&, M)> set, bool required = false) {
        FieldInfo f;
        f.required = required;
        f.set = [set](Component& c, const Json& v, const ObjectResolver& r) {
            set(static_cast<T&>(c), detail::Convert<M>(v, r));
        };
        info_.fields[std::move(name)] = std::move(f);
        return *this;
    }
    template <class B>
    TypeBuilder& Method(std::string name, void (B::*method)()) {
        info_.methods[std::move(name)] = {ArgumentKind::None, [method](Component& c, const EventArgument&) {
                                              (static_cast<B&>(static_cast<T&>(c)).*method)();
                                          }};
        return *this;
    }
    template <class B>
    TypeBuilder& Method(std::string name, void (B::*method)(const std::string&)) {
        info_.methods[std::move(name)] = {ArgumentKind::Text, [method](Component& c, const EventArgument& a) {
                                              (static_cast<B&>(static_cast<T&>(c)).*method)(
                                                  std::get<std::string>(a));
                                          }};
        return *this;
    }
    template <class B>
    TypeBuilder& Method(std::string name, void (B::*method)(bool)) {
        info_.methods[std::move(name)] = {ArgumentKind::Bool, [method](Component& c, const EventArgument& a) {
                                              (static_cast<B&>(static_cast<T&>(c)).*method)(std::get<bool>(a));
                                          }};
        return *this;
    }
    template <class B>
    TypeBuilder& Method(std::string name, void (B::*method)(float)) {
        info_.methods[std::move(name)] = {ArgumentKind::Number, [method](Component& c, const EventArgument& a) {
                                              (static_cast<B&>(static_cast<T&>(c)).*method)(std::get<float>(a));
                                          }};
        return *this;
    }
    // Registers the type (the builder's end of scope does too).
    ~TypeBuilder() { TypeRegistry::Add(std::move(info_)); }

private:
    TypeInfo info_;
};

template <class T>
TypeBuilder<T> RegisterType(std::string name) {
    return TypeBuilder<T>(std::move(name));
}

// The widgets of this layer: RectTransform, Canvas, CanvasScaler,
// CanvasGroup, Image, Text, Button, Toggle, ToggleGroup, InputField,
// VerticalLayoutGroup, HorizontalLayoutGroup, ContentSizeFitter, EventSystem,
// StandaloneInputModule, RichLabel (and the rich-text package's reflected
// module).
void RegisterUiTypes();

}  // namespace platform::ui
