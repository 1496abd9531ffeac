/*
 * Prints the analyzer's console messages to standard output. Installing hands over a callback; the
 * two message listeners are added when that callback runs, and the close listener takes both off
 * again, so a later opening adds a fresh pair.
 */
#include "apps/player/PerfConsole.h"

#include <iostream>

#include "perf/MessageDebugConsole.h"

namespace player {
namespace {

using Quorvel::Perf::Message_DebugConsole;
using Quorvel::Perf::MessageManager;

// Only the address is used, as the owner key of both listeners; the value is never read.
int gConsole;  // the console's identity on the bus

}  // namespace

void InstallPerfConsole() {
    Message_DebugConsole::SetInitUICallBack([] {
        std::cout << "[console] view open" << std::endl;
        MessageManager::AddListener(
            Message_DebugConsole::KeyEventData::ID,
            Quorvel::Perf::MakeHandler<Message_DebugConsole::KeyEventData>(
                &gConsole, "console.KeyEvent", [](const Message_DebugConsole::KeyEventData& m) {
                    std::cout << "[console] 1_6 " << m.state << ": " << m.title << std::endl;
                }));
        MessageManager::AddListener(
            Message_DebugConsole::ClosePerfanalyzerUI::ID,
            Quorvel::Perf::MakeHandler<Message_DebugConsole::ClosePerfanalyzerUI>(
                &gConsole, "console.Close", [](const auto&) {
                    std::cout << "[console] view closed" << std::endl;
                    // Owner and name repeat those given when the listener was added; the handler
                    // itself is left empty.
                    MessageManager::RemoveListener(Message_DebugConsole::KeyEventData::ID,
                                                   {&gConsole, "console.KeyEvent", {}});
                    MessageManager::RemoveListener(Message_DebugConsole::ClosePerfanalyzerUI::ID,
                                                   {&gConsole, "console.Close", {}});
                }));
    });
}

}  // namespace player
