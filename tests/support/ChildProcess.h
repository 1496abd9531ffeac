#pragma once
// A program started with posix_spawn (never fork: the test process has
// threads), its output into a file, waited for with a limit and killed by
// its parent. A child still running when its handle goes is killed and
// reaped. The thread that started it owns the handle.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// How a child ended.
struct ChildEnd {
    bool signalled = false;
    int code = 0;  // the exit code, or the signal number when signalled
    bool KilledBy(int signal) const { return signalled && code == signal; }
    bool ExitedWith(int exitCode) const { return !signalled && code == exitCode; }
    std::string Text() const;  // "exit 3", "signal 9"
};

class ChildProcess {
public:
    // Starts `program` with `args` (argv[1..]); the environment is this
    // process's plus `extraEnv` ("KEY=VALUE"). stdout and stderr go to
    // `output` (truncated) when given, else they are this process's.
    // Throws std::system_error when the program cannot be started.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnv = {},
                 const std::optional<std::filesystem::path>& output = std::nullopt);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Its end, once it has ended (reaped here); nothing while it runs.
    std::optional<ChildEnd> Poll();
    // Waits up to `limit`; nothing when it still runs then.
    std::optional<ChildEnd> WaitFor(std::chrono::milliseconds limit);
    // Sends `signal` (no effect once it ended) and waits for its end.
    ChildEnd Kill(int signal);

private:
    pid_t pid_ = -1;
    std::optional<ChildEnd> end_;
};

}  // namespace testsupport
