#pragma once
// What the analytics scenarios share: the run's key pair (the 0600 file
// whose path the run hands over as the game argument "analytics_key_file")
// and the backend's JSON answers (its summaries).
#include <optional>
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "platform/base/Json.h"
#include "platform/engine/Task.h"

namespace sample {

struct KeyPair {
    std::string id;
    std::string secret;
};

// nullopt when the run handed over none, or an incomplete one.
std::optional<KeyPair> ReadRunKeyPair();

// GET <backend><path> as JSON; null when unreadable.
platform::Task<platform::OrderedJson> BackendJson(ScenarioRun& run, std::string path);

}  // namespace sample
