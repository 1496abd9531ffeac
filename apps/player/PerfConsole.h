#pragma once
// A text stand-in for the analyzer's debug console (--perf-console): when
// the analyzer opens the console's view, it prints "[console] view open"
// and then every key event the analyzer echoes ("1_6") as a line, until
// the analyzer closes the view. Main thread.
namespace player {

void InstallPerfConsole();

}  // namespace player
