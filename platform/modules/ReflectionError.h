#pragma once
// Errors of module loading and reflection. Each carries a stable type name
// so callers can write "<type name>: <message>".
#include <stdexcept>
#include <string>

namespace platform::modules {

class ReflectionError : public std::runtime_error {
public:
    ReflectionError(std::string typeName, const std::string& message)
        : std::runtime_error(message), typeName_(std::move(typeName)) {}
    const std::string& TypeName() const { return typeName_; }

private:
    std::string typeName_;
};

// The bytes are not a loadable module, or it exports no valid descriptor.
class BadImageFormatException : public ReflectionError {
public:
    explicit BadImageFormatException(const std::string& message)
        : ReflectionError("BadImageFormatException", message) {}
};

// The bytes could not be handed to the loader (memory file failed).
class FileLoadException : public ReflectionError {
public:
    explicit FileLoadException(const std::string& message)
        : ReflectionError("FileLoadException", message) {}
};

// A value of the wrong type for a property, or a property without setter.
class ArgumentException : public ReflectionError {
public:
    explicit ArgumentException(const std::string& message)
        : ReflectionError("ArgumentException", message) {}
};

// A static method (or property setter) of the module threw. InnerMessage()
// is the thrown error's text.
class TargetInvocationException : public ReflectionError {
public:
    explicit TargetInvocationException(std::string innerMessage)
        : ReflectionError(
              "TargetInvocationException",
              "Exception has been thrown by the target of an invocation: " + innerMessage),
          innerMessage_(std::move(innerMessage)) {}
    const std::string& InnerMessage() const { return innerMessage_; }

private:
    std::string innerMessage_;
};

// Stable type name of any caught error: TypeName() for a ReflectionError,
// else a readable name for the standard exceptions ("Exception" otherwise).
std::string ErrorTypeName(const std::exception& error);

}  // namespace platform::modules
