#include "sdk/core/NetworkErrorText.h"

#include "sdk/core/Results.h"

namespace Quorvel::Sdk::Core {

std::string NetworkErrorText(const std::exception_ptr& error) {
    std::string text = ExceptionMessage(error);
    const std::size_t quote = text.find("; last read: ");
    if (quote != std::string::npos)
        text.erase(quote);
    return text;
}

}  // namespace Quorvel::Sdk::Core
