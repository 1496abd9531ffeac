/*
 * Maps class names to shared, read-only definitions. A writer builds its definition before taking
 * the lock and then only stores the pointer. A lookup copies the pointer out under the lock, so
 * its caller can go on using the definition after the name is replaced or removed.
 */
#include "platform/android/AndroidClassRegistry.h"

namespace platform::android {

AndroidClassRegistry& AndroidClassRegistry::Instance() {
    static AndroidClassRegistry registry;
    return registry;
}

void AndroidClassRegistry::Register(const std::string& className,
                                    AndroidClassDefinition definition) {
    auto shared = std::make_shared<const AndroidClassDefinition>(std::move(definition));
    std::lock_guard lock(mutex_);
    classes_[className] = std::move(shared);
}

void AndroidClassRegistry::RegisterFactory(const std::string& className, Factory factory) {
    AndroidClassDefinition definition;
    // The constructor outlives this call, so it holds its own copies of the name and the factory.
    definition.construct = [className, factory = std::move(factory)](const AndroidArgs& args) {
        if (!args.empty()) {
            throw AndroidException(java::kNoSuchMethod,
                                   "no constructor of " + className + " taking " +
                                       std::to_string(args.size()) + " arguments");
        }
        return factory();
    };
    Register(className, std::move(definition));
}

bool AndroidClassRegistry::Unregister(const std::string& className) {
    std::lock_guard lock(mutex_);
    return classes_.erase(className) != 0;
}

void AndroidClassRegistry::Clear() {
    std::lock_guard lock(mutex_);
    classes_.clear();
}

bool AndroidClassRegistry::Contains(const std::string& className) const {
    std::lock_guard lock(mutex_);
    return classes_.count(className) != 0;
}

std::shared_ptr<const AndroidClassDefinition> AndroidClassRegistry::Find(
    const std::string& className) const {
    std::lock_guard lock(mutex_);
    auto it = classes_.find(className);
    return it != classes_.end() ? it->second : nullptr;
}

std::shared_ptr<const AndroidClassDefinition> AndroidClassRegistry::Require(
    const std::string& className) const {
    // Find takes and releases mutex_ itself. The mutex is not recursive, so this method must not
    // hold it around the call.
    auto definition = Find(className);
    if (!definition)
        throw AndroidException(java::kClassNotFound, className);
    return definition;
}

std::vector<std::string> AndroidClassRegistry::ClassNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    // std::map iterates in key order, which gives the sorted result without a separate sort.
    for (const auto& [name, definition] : classes_) names.push_back(name);
    return names;
}

}  // namespace platform::android
