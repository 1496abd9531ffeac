/*
 * Turns a method name plus an argument list into a call of a registered handler. On and OnAny fill
 * the method table while an object is built; Invoke then looks up the handler by name and argument
 * count and runs it. The table has no lock, which is why registration must be over before other
 * threads call in. Instance fields follow the same pattern with a map of getters.
 */
#include "platform/android/AndroidInvocable.h"

namespace platform::android {

void AndroidMethodTable::Add(const std::string& name, int arity, Handler handler) {
    methods_[name][arity] = std::move(handler);
}

bool AndroidMethodTable::Has(const std::string& name) const {
    return methods_.count(name) != 0;
}

// Tries the exact count first, then the kAnyArity entry. With handlers for 1 and kAnyArity under
// one name, one argument picks the first and three arguments pick the second. The result points
// into the table, so it must not outlive it.
const AndroidMethodTable::Handler* AndroidMethodTable::Find(const std::string& name,
                                                            std::size_t argCount) const {
    auto byName = methods_.find(name);
    if (byName == methods_.end())
        return nullptr;
    auto exact = byName->second.find(static_cast<int>(argCount));
    if (exact != byName->second.end())
        return &exact->second;
    auto any = byName->second.find(kAnyArity);
    return any != byName->second.end() ? &any->second : nullptr;
}

std::vector<std::string> AndroidMethodTable::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, overloads] : methods_) names.push_back(name);
    return names;
}

AndroidInvocable::AndroidInvocable(std::string description)
    : description_(std::move(description)) {}

AndroidInvocable::~AndroidInvocable() = default;

AndroidValue AndroidInvocable::Invoke(const std::string& method, const AndroidArgs& args) {
    const auto* handler = methods_.Find(method, args.size());
    // A known name with an unsupported argument count also ends here, hence the count in the
    // message.
    if (!handler) {
        throw AndroidException(java::kNoSuchMethod, "no method " + method + " taking " +
                                                        std::to_string(args.size()) +
                                                        " arguments in " + description_);
    }
    return (*handler)(args);
}

void AndroidInvocable::OnAny(const std::string& name, AndroidMethodTable::Handler handler) {
    methods_.Add(name, AndroidMethodTable::kAnyArity, std::move(handler));
}

void AndroidInvocable::ThrowBadArgument(const std::string& method, std::size_t index,
                                        const AndroidException& cause) {
    // The index counts from 0 and the message from 1: index 0 is reported as "argument 1".
    throw AndroidException(java::kIllegalArgument, "argument " + std::to_string(index + 1) +
                                                       " of " + method + ": " + cause.Detail());
}

AndroidProxy::AndroidProxy(std::string interfaceName)
    : AndroidInvocable("proxy " + interfaceName), interfaceName_(std::move(interfaceName)) {}

// The base gets a copy because bases are initialised before members; moving the name there would
// leave nothing reliable for className_.
AndroidInstance::AndroidInstance(std::string className)
    : AndroidInvocable(className), className_(std::move(className)) {}

AndroidValue AndroidInstance::GetField(const std::string& field) const {
    auto it = fields_.find(field);
    if (it == fields_.end()) {
        throw AndroidException(java::kNoSuchField, "no field " + field + " in " + className_);
    }
    return it->second();
}

void AndroidInstance::Field(const std::string& name, std::function<AndroidValue()> getter) {
    fields_[name] = std::move(getter);
}

AndroidStatics::AndroidStatics(const std::string& className)
    : AndroidInvocable("static " + className) {}

}  // namespace platform::android
