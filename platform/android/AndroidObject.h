#pragma once
// Handles to Android-side objects and classes, as the SDK uses them:
//   AndroidObject logger("com.quorvel.sdk.bridge.base.engine.Logger4Engine");
//   logger.Call("LogInfo", tag, text);
//   std::optional<std::string> v = basic.Call<std::optional<std::string>>("StorageGet", key);
//   bool has = basic.Call<bool>("StorageHasKey", key);
//   AndroidClass("a.b.Bridge").CallStatic<AndroidObject>("getInstance");
// Calls run synchronously on the caller's thread. Every failure of the
// Android side (unknown class or method, wrong arguments or result type, an
// exception inside the method) reaches the caller as AndroidException.
// Handles are cheap to copy; copies share the object.
#include <memory>
#include <string>
#include <utility>

#include "platform/android/AndroidClassRegistry.h"
#include "platform/android/AndroidInvocable.h"
#include "platform/android/AndroidValue.h"

namespace platform::android {

// Calls target.Invoke; an exception other than AndroidException becomes
// AndroidException(RuntimeException, its text). Used for every call into
// the Android side, and by the Android side for calls into proxies.
AndroidValue InvokeChecked(AndroidInvocable& target, const std::string& method,
                           const AndroidArgs& args);

namespace detail {
template <class R>
R ResultAs(const AndroidValue& v) {
    if constexpr (std::is_void_v<R>) {
        (void)v;
    } else {
        return v.As<R>();
    }
}
}  // namespace detail

class AndroidObject {
public:
    // New object of the registered class `className` (constructor arguments
    // optional). Throws AndroidException: ClassNotFoundException for an
    // unknown class, NoSuchMethodError when no constructor takes the args.
    explicit AndroidObject(const std::string& className, const AndroidArgs& constructorArgs = {});
    // Wraps an object; throws AndroidException (NullPointerException) on null.
    explicit AndroidObject(std::shared_ptr<AndroidInstance> instance);

    const std::string& ClassName() const { return instance_->ClassName(); }
    const std::shared_ptr<AndroidInstance>& Instance() const { return instance_; }

    // Instance method; R is void (result ignored) or any AndroidConvert type.
    template <class R = void, class... A>
    R Call(const std::string& method, A&&... args) const {
        return detail::ResultAs<R>(
            CallWith(method, AndroidArgs{AndroidValue(std::forward<A>(args))...}));
    }
    AndroidValue CallWith(const std::string& method, const AndroidArgs& args) const;

    // Instance field; R is any AndroidConvert type ("versionCode": int).
    // NoSuchFieldError when the object has no such field.
    template <class R>
    R Get(const std::string& field) const {
        return detail::ResultAs<R>(GetFieldValue(field));
    }
    AndroidValue GetFieldValue(const std::string& field) const;

    // Static method of this object's class (looked up by its name now).
    template <class R = void, class... A>
    R CallStatic(const std::string& method, A&&... args) const;

    // Passes the object as an argument.
    operator AndroidValue() const { return AndroidValue(instance_); }

private:
    std::shared_ptr<AndroidInstance> instance_;
};

class AndroidClass {
public:
    // Throws AndroidException (ClassNotFoundException) for an unknown class.
    explicit AndroidClass(const std::string& className);

    const std::string& Name() const { return name_; }

    template <class R = void, class... A>
    R CallStatic(const std::string& method, A&&... args) const {
        return detail::ResultAs<R>(
            CallStaticWith(method, AndroidArgs{AndroidValue(std::forward<A>(args))...}));
    }
    AndroidValue CallStaticWith(const std::string& method, const AndroidArgs& args) const;

    // Static field; NoSuchFieldError when the class has no such field.
    template <class R>
    R GetStatic(const std::string& field) const {
        return detail::ResultAs<R>(GetStaticValue(field));
    }
    AndroidValue GetStaticValue(const std::string& field) const;

    AndroidObject New(const AndroidArgs& constructorArgs = {}) const;

private:
    std::string name_;
    std::shared_ptr<const AndroidClassDefinition> definition_;
};

template <class R, class... A>
R AndroidObject::CallStatic(const std::string& method, A&&... args) const {
    return AndroidClass(ClassName()).CallStatic<R>(method, std::forward<A>(args)...);
}

// Static method of a class by name.
template <class R = void, class... A>
R CallStatic(const std::string& className, const std::string& method, A&&... args) {
    return AndroidClass(className).CallStatic<R>(method, std::forward<A>(args)...);
}

// An object result or argument as a handle; null gives NullPointerException.
template <>
struct AndroidConvert<AndroidObject> {
    static AndroidObject From(const AndroidValue& v) {
        return AndroidObject(AndroidConvert<std::shared_ptr<AndroidInstance>>::From(v));
    }
};

}  // namespace platform::android
