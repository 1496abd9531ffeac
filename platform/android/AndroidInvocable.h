#pragma once
// Things the bridge calls by method name: proxies (implemented on our side
// for an Android-side interface), Android-side objects and the static
// methods of Android-side classes.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/android/AndroidValue.h"

namespace platform::android {

// Methods by name. Overloads are told apart by their number of arguments,
// as Java overloads of one name are; an any-arity handler answers when no
// handler of the exact count exists.
class AndroidMethodTable {
public:
    using Handler = std::function<AndroidValue(const AndroidArgs&)>;
    static constexpr int kAnyArity = -1;

    // Adds or replaces the handler of (name, arity).
    void Add(const std::string& name, int arity, Handler handler);
    bool Has(const std::string& name) const;
    // Null when no handler answers this name with this many arguments.
    const Handler* Find(const std::string& name, std::size_t argCount) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, std::map<int, Handler>> methods_;
};

// Base of everything the bridge calls by method name.
// Handlers are registered while the object is built (constructor) and never
// after, so Invoke may run on any thread; handlers guard their own state.
class AndroidInvocable {
public:
    explicit AndroidInvocable(std::string description);
    virtual ~AndroidInvocable();
    AndroidInvocable(const AndroidInvocable&) = delete;
    AndroidInvocable& operator=(const AndroidInvocable&) = delete;

    // Runs the handler of the method; throws AndroidException
    // (NoSuchMethodError) when none answers `method` with args.size()
    // arguments, IllegalArgumentException when an argument does not convert
    // to the handler's parameter type. A handler's own exception passes
    // through unchanged. Override to dispatch differently.
    virtual AndroidValue Invoke(const std::string& method, const AndroidArgs& args);
    bool HasMethod(const std::string& method) const { return methods_.Has(method); }
    // "proxy <interface>", "<class name>" or "static <class name>".
    const std::string& Description() const { return description_; }

protected:
    // Typed handler: a lambda or function with parameters of the types
    // AndroidConvert knows and a result that builds an AndroidValue (or
    // void). Its parameter count is its arity.
    //   On("StorageGet", [this](const std::string& key) -> std::optional<std::string> {...});
    template <class F>
    void On(const std::string& name, F&& f) {
        Bind(name, std::function{std::forward<F>(f)});
    }
    // Raw handler for any number of arguments.
    void OnAny(const std::string& name, AndroidMethodTable::Handler handler);

private:
    template <class T>
    static T ArgAs(const std::string& name, const AndroidArgs& args, std::size_t i) {
        try {
            return AndroidConvert<T>::From(args[i]);
        } catch (const AndroidException& e) {
            ThrowBadArgument(name, i, e);
        }
    }
    template <class R, class... A, std::size_t... I>
    static AndroidValue Apply(const std::string& name, const std::function<R(A...)>& fn,
                              const AndroidArgs& args, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            fn(ArgAs<std::decay_t<A>>(name, args, I)...);
            return AndroidValue();
        } else {
            return AndroidValue(fn(ArgAs<std::decay_t<A>>(name, args, I)...));
        }
    }
    template <class R, class... A>
    void Bind(const std::string& name, std::function<R(A...)> fn) {
        methods_.Add(name, static_cast<int>(sizeof...(A)),
                     [name, fn = std::move(fn)](const AndroidArgs& args) {
                         return Apply(name, fn, args, std::index_sequence_for<A...>{});
                     });
    }
    [[noreturn]] static void ThrowBadArgument(const std::string& method, std::size_t index,
                                              const AndroidException& cause);

    std::string description_;
    AndroidMethodTable methods_;
};

// A proxy: our implementation of an Android-side interface, handed to the
// Android side as an argument and called back by it by method name.
// Subclasses register their methods in their constructor with On/OnAny.
class AndroidProxy : public AndroidInvocable {
public:
    explicit AndroidProxy(std::string interfaceName);
    // Full name of the implemented interface, e.g.
    // "com.quorvel.sdk.base.engine.listener.ZeltoSdkEngineListener".
    const std::string& InterfaceName() const { return interfaceName_; }

private:
    std::string interfaceName_;
};

// Android-side interfaces that the SDK implements as proxies.
inline constexpr const char* kEngineCallBackInterface =
    "com.quorvel.sdk.base.engine.callback.ZeltoSdkEngineCallBack";  // InvokeSuccessHandler(String),
                                                                    // InvokeFailureHandler(int,
                                                                    // String)
inline constexpr const char* kEngineListenerInterface =
    "com.quorvel.sdk.base.engine.listener.ZeltoSdkEngineListener";  // Post(String), Post(String,
                                                                    // String)

// An object on the Android side: an instance of a registered class,
// answering its instance methods and fields by name. Implementations
// register their methods and fields in their constructor and are safe to
// call from any thread.
class AndroidInstance : public AndroidInvocable {
public:
    explicit AndroidInstance(std::string className);
    const std::string& ClassName() const { return className_; }

    // Reads an instance field: its getter's value; AndroidException
    // (NoSuchFieldError) when the object has no such field.
    virtual AndroidValue GetField(const std::string& field) const;

protected:
    // Adds or replaces a field (constructor only); each read calls the getter.
    void Field(const std::string& name, std::function<AndroidValue()> getter);

private:
    std::string className_;
    std::map<std::string, std::function<AndroidValue()>> fields_;
};

// The static methods of a registered class. Fill it with On/OnAny before it
// is registered; it is read-only afterwards.
class AndroidStatics : public AndroidInvocable {
public:
    explicit AndroidStatics(const std::string& className);
    using AndroidInvocable::On;
    using AndroidInvocable::OnAny;
};

}  // namespace platform::android
