#include "sdk/core/NetworkErrorText.h"

#include "sdk/core/Results.h"

namespace Quorvel::Sdk::Core {

// ExceptionMessage leaves the reader's quote out.
std::string NetworkErrorText(const std::exception_ptr& error) {
    return ExceptionMessage(error);
}

}  // namespace Quorvel::Sdk::Core
