#pragma once
// The Android-side classes of this process, by exact full class name. The
// Linux Android side registers its classes at start-up; tests register
// recording fakes. Thread-safe (one lock; definitions are called outside it).
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/android/AndroidInvocable.h"
#include "platform/android/AndroidValue.h"

namespace platform::android {

struct AndroidClassDefinition {
    using Constructor = std::function<std::shared_ptr<AndroidInstance>(const AndroidArgs&)>;
    // Builds an instance from the constructor arguments; it throws
    // AndroidException for arguments it does not take. Empty: the class
    // cannot be instantiated.
    Constructor construct;
    // Static methods; null: the class has none.
    std::shared_ptr<AndroidStatics> statics;
    // Static fields; each read calls the getter.
    std::map<std::string, std::function<AndroidValue()>> staticFields;
};

class AndroidClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<AndroidInstance>()>;

    static AndroidClassRegistry& Instance();  // process-wide, created on first use

    // Registers the class under its exact name. A name already taken is
    // replaced: later lookups and new objects use the new definition, while
    // objects and class handles made before keep the one they were made from.
    void Register(const std::string& className, AndroidClassDefinition definition);
    // A class with a no-argument constructor only: each new object is
    // factory(); constructor arguments give NoSuchMethodError.
    void RegisterFactory(const std::string& className, Factory factory);
    // False when the name was not registered.
    bool Unregister(const std::string& className);
    void Clear();

    bool Contains(const std::string& className) const;
    // Null when the name is unknown.
    std::shared_ptr<const AndroidClassDefinition> Find(const std::string& className) const;
    // Throws AndroidException (ClassNotFoundException) when the name is unknown.
    std::shared_ptr<const AndroidClassDefinition> Require(const std::string& className) const;
    std::vector<std::string> ClassNames() const;  // sorted

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const AndroidClassDefinition>> classes_;
};

}  // namespace platform::android
