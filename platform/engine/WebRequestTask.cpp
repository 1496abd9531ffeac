#include "platform/engine/WebRequestTask.h"

#include "platform/engine/Awaitables.h"
#include "platform/net/WebRequest.h"

namespace platform {

Task<void> SendRequestAsync(std::shared_ptr<WebRequest> request) {
    request->SendWebRequest();
    // The frame keeps the request; the predicate holds no owning copy (a
    // temporary of a co_await expression must own nothing).
    WebRequest* sent = request.get();
    co_await WaitUntil([sent] { return sent->IsDone(); });
    if (request->Result() != WebRequestResult::Success)
        throw WebRequestFailed(request->Error());
}

}  // namespace platform
