/*
 * Carries the handles' constructions, calls and field reads over to the Android side's functions.
 * An AndroidObject holds its instance and an AndroidClass holds its definition, so neither goes
 * back to the registry for these once built. Standard exceptions from the called code are turned
 * into AndroidException on the way out.
 */
#include "platform/android/AndroidObject.h"

namespace platform::android {

AndroidValue InvokeChecked(AndroidInvocable& target, const std::string& method,
                           const AndroidArgs& args) {
    try {
        return target.Invoke(method, args);
    } catch (const AndroidException&) {
        // Rethrown as it is, so the caller still sees the original Java exception class instead of
        // kRuntime.
        throw;
    } catch (const std::exception& e) {
        throw AndroidException(java::kRuntime, e.what());
    }
}

namespace {

// Shared by AndroidObject's constructor and AndroidClass::New. It returns a non-null instance or
// throws.
std::shared_ptr<AndroidInstance> Construct(const std::string& className,
                                           const AndroidClassDefinition& definition,
                                           const AndroidArgs& args) {
    if (!definition.construct) {
        throw AndroidException(java::kNoSuchMethod, "no public constructor of " + className);
    }
    std::shared_ptr<AndroidInstance> instance;
    try {
        instance = definition.construct(args);
    } catch (const AndroidException&) {
        throw;
    } catch (const std::exception& e) {
        throw AndroidException(java::kRuntime, e.what());
    }
    // A registered factory may return null; this reports it with the class name, before the
    // handle's own null check could.
    if (!instance) {
        throw AndroidException(java::kRuntime, "constructor of " + className + " gave no object");
    }
    return instance;
}

}  // namespace

// The pointer Require returns is a temporary that lives until Construct has returned, so the
// definition stays valid even if the name is unregistered meanwhile.
AndroidObject::AndroidObject(const std::string& className, const AndroidArgs& constructorArgs)
    : instance_(Construct(className, *AndroidClassRegistry::Instance().Require(className),
                          constructorArgs)) {}

AndroidObject::AndroidObject(std::shared_ptr<AndroidInstance> instance)
    : instance_(std::move(instance)) {
    // Refusing null here lets the methods below dereference instance_ without checking.
    if (!instance_)
        throw AndroidException(java::kNullPointer, "null object");
}

AndroidValue AndroidObject::CallWith(const std::string& method, const AndroidArgs& args) const {
    return InvokeChecked(*instance_, method, args);
}

AndroidValue AndroidObject::GetFieldValue(const std::string& field) const {
    try {
        return instance_->GetField(field);
    } catch (const AndroidException&) {
        throw;
    } catch (const std::exception& e) {
        throw AndroidException(java::kRuntime, e.what());
    }
}

AndroidClass::AndroidClass(const std::string& className)
    : name_(className), definition_(AndroidClassRegistry::Instance().Require(className)) {}

AndroidValue AndroidClass::CallStaticWith(const std::string& method,
                                          const AndroidArgs& args) const {
    // A class without statics fails with the same exception type as one that lacks just this
    // method.
    if (!definition_->statics) {
        throw AndroidException(java::kNoSuchMethod, "no static method " + method + " in " + name_);
    }
    return InvokeChecked(*definition_->statics, method, args);
}

AndroidValue AndroidClass::GetStaticValue(const std::string& field) const {
    auto it = definition_->staticFields.find(field);
    if (it == definition_->staticFields.end()) {
        throw AndroidException(java::kNoSuchField, "no static field " + field + " in " + name_);
    }
    try {
        return it->second();
    } catch (const AndroidException&) {
        throw;
    } catch (const std::exception& e) {
        throw AndroidException(java::kRuntime, e.what());
    }
}

// Builds from the definition held since this handle was made, so a later Register under the same
// name does not change what New creates.
AndroidObject AndroidClass::New(const AndroidArgs& constructorArgs) const {
    return AndroidObject(Construct(name_, *definition_, constructorArgs));
}

}  // namespace platform::android
