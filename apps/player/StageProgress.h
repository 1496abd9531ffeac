#pragma once
// Prints the launch trace's stage records as they are added: the boot's
// recorder first, then the game's client recorder (skipping the records it
// took over from the boot). Main thread.
#include <cstddef>
#include <ostream>

#include "launcher/LaunchTraceRecorder.h"

namespace player {

class StageProgress {
public:
    explicit StageProgress(std::ostream& out) : out_(out) {}

    void Poll(const Quorvel::Launcher::LaunchTraceRecorder& boot,
              const Quorvel::Launcher::LaunchTraceRecorder& client);

private:
    void PrintFrom(const Quorvel::Launcher::LaunchTraceState& state, std::size_t& printed);

    std::ostream& out_;
    std::size_t bootPrinted_ = 0;
    std::size_t clientPrinted_ = 0;
    bool clientSeen_ = false;
    bool completedPrinted_ = false;
};

}  // namespace player
