/*
 * Instantiates the log facade once, matching the header's extern template declaration.
 */
#include "sdk/account/Logger.h"

namespace Quorvel::Sdk::Account {

template class TaggedLogger<LogManager>;

}  // namespace Quorvel::Sdk::Account
