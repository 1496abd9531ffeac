#pragma once
// The SDK's events are the project's one event form (platform/base).
#include "platform/base/Event.h"

namespace Quorvel::Sdk::Core {

using platform::Event;
using platform::Subscription;

namespace detail {
using platform::detail::CallGate;
using platform::detail::GatePass;
using platform::detail::SlotBase;
using platform::detail::SlotList;
}  // namespace detail

}  // namespace Quorvel::Sdk::Core
