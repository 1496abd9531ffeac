#pragma once
// A game-logic module loaded from bytes, and reflection over its exported
// descriptor (see ModuleDescriptor.h). Loaded modules stay loaded for the
// life of the process. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/modules/ModuleDescriptor.h"
#include "platform/modules/ReflectionError.h"

namespace platform::modules {

class PropertyInfo {
public:
    explicit PropertyInfo(const QuorvelPropertyDescriptor& d) : d_(&d) {}
    std::string Name() const { return d_->name; }
    bool IsText() const { return d_->kind == QUORVEL_VALUE_TEXT; }
    bool IsInt() const { return d_->kind == QUORVEL_VALUE_INT; }
    // Type-checked: ArgumentException for the other kind; an error thrown
    // by the setter becomes TargetInvocationException.
    void SetValue(std::string_view text) const;
    void SetValue(int value) const;
    // ArgumentException for the other kind or without a getter.
    std::string GetText() const;
    int GetInt() const;

private:
    const QuorvelPropertyDescriptor* d_;
};

class MethodInfo {
public:
    explicit MethodInfo(const QuorvelMethodDescriptor& d) : d_(&d) {}
    std::string Name() const { return d_->name; }
    // Calls the static method; anything it throws becomes
    // TargetInvocationException.
    void Invoke() const;

private:
    const QuorvelMethodDescriptor* d_;
};

class Type {
public:
    explicit Type(const QuorvelTypeDescriptor& d);
    const std::string& Name() const { return name_; }
    // Null when missing.
    const PropertyInfo* GetProperty(std::string_view name) const;
    const MethodInfo* GetMethod(std::string_view name) const;

private:
    std::string name_;
    std::map<std::string, PropertyInfo, std::less<>> properties_;
    std::map<std::string, MethodInfo, std::less<>> methods_;
};

class Assembly {
public:
    // Loads a module from its bytes (a memory file opened by the dynamic
    // loader, RTLD_NOW | RTLD_LOCAL) and reads its descriptor. Bytes
    // identical to a module loaded before give that module (same statics).
    // BadImageFormatException when the bytes are not a module with a valid
    // descriptor; FileLoadException when the memory file fails.
    static std::shared_ptr<Assembly> Load(std::string_view bytes);
    // The same for a caller that has computed the bytes' SHA-256 (32 raw
    // bytes, platform::Sha256) already, to check them: not hashed again.
    static std::shared_ptr<Assembly> Load(std::string_view bytes, const std::string& sha256);
    // Writes the memory file a later Load of the same bytes opens, so that
    // Load need not copy them (work for another thread: any thread). Kept
    // by the bytes' own SHA-256 and sealed against writes; a failure only
    // leaves Load to write its own.
    static void Stage(std::string_view bytes);

    ~Assembly();  // keeps the library loaded (the process may hold its code)
    Assembly(const Assembly&) = delete;
    Assembly& operator=(const Assembly&) = delete;

    const std::string& FullName() const { return fullName_; }
    // Null when missing.
    const Type* GetType(std::string_view name) const;
    std::vector<std::string> TypeNames() const;

private:
    Assembly(void* handle, const QuorvelModuleDescriptor& d);
    void* handle_;
    std::string fullName_;
    std::map<std::string, Type, std::less<>> types_;
};

}  // namespace platform::modules
