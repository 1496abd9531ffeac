#pragma once
// The guest sign-in of the scenarios: overseas the automatic guest login
// (ZeltoAccount::Login; run.sh's scripts/account/auto-guest.json turns the
// guest item on), on the mainland the API guest login. Main thread.
#include "apps/sample_game/scenario/ScenarioRun.h"
#include "platform/engine/Task.h"

namespace sample {

// One step "a guest signs in" with its check; true when signed in.
platform::Task<bool> SignInAsGuest(ScenarioRun& run);

}  // namespace sample
