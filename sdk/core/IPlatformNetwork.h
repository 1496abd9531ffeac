#pragma once
// A transport of the network module: builds the wire request of a request
// object and answers its callable.
#include <memory>

#include "sdk/core/Services.h"
#include "sdk/core/ZeltoRequestAbstract.h"

namespace Quorvel::Sdk::Core {

class IPlatformNetwork {
public:
    virtual ~IPlatformNetwork() = default;
    // Once, from the network module's Setup.
    virtual void Init() = 0;
    // Errors building the request reach the caller (the callable is then not
    // called); otherwise the callable is answered once, later.
    virtual void Send(std::shared_ptr<ZeltoRequestBase> request, ErasedResultCallable callable) = 0;
};

}  // namespace Quorvel::Sdk::Core
