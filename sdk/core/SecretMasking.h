#pragma once
// The SDK masks log lines with the project's one masker (platform/base).
#include "platform/base/SecretMasking.h"

namespace Quorvel::Sdk::Core {

using platform::SecretMasking;

}  // namespace Quorvel::Sdk::Core
