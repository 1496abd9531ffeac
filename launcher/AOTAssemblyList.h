#pragma once
// The modules compiled ahead of time into the app whose supplementary
// metadata the interpreter needs before the game-logic module can use them.
#include <array>
#include <string_view>

namespace Quorvel::Launcher {

struct AOTAssemblyList {
    // In registration order: core library, base system library,
    // core extensions, async tasks, engine core, engine UI, state machine,
    // protocol-buffers runtime.
    static constexpr std::array<std::string_view, 8> All = {
        "QuorvelCore.dll",         "QuorvelSystem.dll",     "QuorvelSystemCore.dll",
        "QuorvelTasks.dll",        "QuorvelEngineCore.dll", "QuorvelEngineUI.dll",
        "QuorvelStateMachine.dll", "QuorvelProtobuf.dll",
    };
};

}  // namespace Quorvel::Launcher
