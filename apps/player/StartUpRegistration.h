#pragma once
// The player's start-up registration of the Android side, the SDK modules,
// the analyzer's features and the UI types, in the player's order (after
// the Player exists, before the boot). The boot benchmark registers the
// same, so it loads and registers what the player does.
namespace player {

void RegisterStartUp();

}  // namespace player
