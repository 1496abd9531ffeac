/*
 * Maps a caught exception to a type name by trying dynamic casts in order, the first match
 * winning.
 */
#include "platform/modules/ReflectionError.h"

#include <new>
#include <system_error>
#include <typeinfo>

namespace platform::modules {

std::string ErrorTypeName(const std::exception& error) {
    if (auto* r = dynamic_cast<const ReflectionError*>(&error))
        return r->TypeName();
    // Most specific standard classes first.
    if (dynamic_cast<const std::invalid_argument*>(&error))
        return "ArgumentException";
    if (dynamic_cast<const std::out_of_range*>(&error))
        return "ArgumentOutOfRangeException";
    if (dynamic_cast<const std::system_error*>(&error))
        return "IOException";
    // Base of invalid_argument and out_of_range, so testing it earlier would hide both; a
    // std::length_error, for example, ends here.
    if (dynamic_cast<const std::logic_error*>(&error))
        return "InvalidOperationException";
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return "OutOfMemoryException";
    if (dynamic_cast<const std::bad_cast*>(&error))
        return "InvalidCastException";
    // A plain std::runtime_error matches none of the casts.
    return "Exception";
}

}  // namespace platform::modules
