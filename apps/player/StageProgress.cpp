/*
 * Prints stage records once each, by keeping a count of those already printed for each recorder.
 * Repeated Poll calls print what was added since the last one; the client recorder is ignored
 * until it carries the boot's non-empty trace id.
 */
#include "apps/player/StageProgress.h"

#include <algorithm>

namespace player {

void StageProgress::Poll(const Quorvel::Launcher::LaunchTraceRecorder& boot,
                         const Quorvel::Launcher::LaunchTraceRecorder& client) {
    PrintFrom(boot.State(), bootPrinted_);
    const auto& clientState = client.State();
    if (!clientSeen_ && !clientState.trace_id.empty() &&
        clientState.trace_id == boot.State().trace_id) {
        clientSeen_ = true;
        const auto& a = boot.State().stages;
        const auto& b = clientState.stages;
        // Printing starts after the leading records that equal the boot's: with 5 boot records and
        // 7 client ones whose first 5 match, it starts at index 5. The smaller size keeps mismatch
        // inside both lists.
        const std::size_t n = std::min(a.size(), b.size());
        clientPrinted_ = static_cast<std::size_t>(
            std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first -
            a.begin());
    }
    if (clientSeen_) {
        PrintFrom(clientState, clientPrinted_);
        if (clientState.completed && !completedPrinted_) {
            completedPrinted_ = true;
            out_ << "[player] launch trace completed by the game" << std::endl;
        }
    }
}

void StageProgress::PrintFrom(const Quorvel::Launcher::LaunchTraceState& state,
                              std::size_t& printed) {
    for (; printed < state.stages.size(); ++printed) {
        const auto& s = state.stages[printed];
        out_ << "[player] stage " << s.stage << (s.ok ? " ok" : " FAILED") << " (" << s.cost_ms
             << " ms" << (s.code.empty() ? "" : ", code " + s.code) << ")" << std::endl;
    }
}

}  // namespace player
