#pragma once
// The message of an error raised while a server text was read, for log lines
// and failure messages: the JSON reader's quote of the text it stopped at
// ("; last read: '...'") is left out, since it may be a piece of a secret.
#include <exception>
#include <string>

namespace Quorvel::Sdk::Core {

std::string NetworkErrorText(const std::exception_ptr& error);

}  // namespace Quorvel::Sdk::Core
