#pragma once
// The A/B request runner: a component on the persistent scene object
// "[ZeltoDB]<ABTest>", whose routines send the signed POST through the
// engine's web request (polled every frame). SetupPrefab makes the object
// whenever none is alive. A request whose runner is destroyed in flight
// answers its callback once with failure. Main thread.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"

namespace platform {
class WebRequest;
}

namespace Quorvel::Analytics {

class ABTestNetworkComponent final : public platform::Component {
public:
    static constexpr const char* kObjectName = "[ZeltoDB]<ABTest>";
    using Callback = std::function<void(const std::string& text, bool success)>;

    // Makes the runner object (persistent) when none is alive and hands it
    // to ABTestService::Instance().
    static void SetupPrefab();
    static bool IsPrefabSetup();

    // Starts the request as a routine of this component.
    void FetchExperiments(Callback callbackAction);
    // The request task (see ABTestService for the body, headers and signature).
    platform::Task<void> SendRequest(Callback callbackAction);

    // Base64(HMAC-SHA256(secret, the strings joined, then data)).
    static std::string GenSignature(const std::vector<std::string>& signArray,
                                    const std::string& secret, const std::string* data);

    // Tests: sees each request before it is sent (headers and body set);
    // the nonce source (production: DrawRequestNonce).
    static void SetRequestObserver(std::function<void(const platform::WebRequest&)> observer);
    static void SetNonceSource(std::function<std::string()> source);

private:
    static std::mutex _lock;  // guards the creation
};

}  // namespace Quorvel::Analytics
