/*
 * Starts a program and keeps its process id until its end is collected. Poll, WaitFor and Kill
 * share one record, end_: the waitpid that reaps the child fills it, and later calls answer from
 * it, because the system may give a reaped id to another process. WaitFor repeats Poll, and the
 * destructor goes through Kill, so a running child is also reaped.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// A child that exits with 3 gives {false, 3}; one ended by SIGKILL gives {true, 9}. The signal is
// tested first because WEXITSTATUS means something only after a normal exit.
ChildEnd FromStatus(int status) {
    ChildEnd end;
    if (WIFSIGNALED(status)) {
        end.signalled = true;
        end.code = WTERMSIG(status);
    } else {
        end.code = WEXITSTATUS(status);
    }
    return end;
}

// posix_spawn's file actions, destroyed on every path.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

}  // namespace

std::string ChildEnd::Text() const {
    return (signalled ? "signal " : "exit ") + std::to_string(code);
}

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnv,
                           const std::optional<std::filesystem::path>& output) {
    std::vector<std::string> argvText;
    argvText.push_back(program.string());
    argvText.insert(argvText.end(), args.begin(), args.end());
    // The pointers are taken once argvText is complete: a later push_back could move the strings
    // and leave them dangling.
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The extra entries go first because getenv takes the first match: with an extra A=1 and an
    // inherited A=2, the child reads 1.
    std::vector<std::string> envText(extraEnv.begin(), extraEnv.end());
    for (char** e = environ; e && *e; ++e) envText.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    FileActions actions;
    if (output) {
        const std::string path = output->string();
        posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Added after the open, as the actions run in order. Both streams then share one file
        // offset and do not overwrite each other.
        posix_spawn_file_actions_adddup2(actions.Get(), STDOUT_FILENO, STDERR_FILENO);
    }
    // posix_spawn returns the error number instead of setting errno, so rc goes straight into the
    // exception.
    const int rc =
        posix_spawn(&pid_, argvText[0].c_str(), actions.Get(), nullptr, argv.data(), envp.data());
    if (rc != 0) {
        pid_ = -1;
        throw std::system_error(rc, std::generic_category(), "posix_spawn " + argvText[0]);
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !end_)
        Kill(SIGKILL);
}

std::optional<ChildEnd> ChildProcess::Poll() {
    if (end_ || pid_ <= 0)
        return end_;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_)
        end_ = FromStatus(status);
    return end_;
}

std::optional<ChildEnd> ChildProcess::WaitFor(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // Polls before it looks at the clock, so a limit of zero still notices a child that has ended.
    while (!Poll()) {
        if (std::chrono::steady_clock::now() >= until)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return end_;
}

ChildEnd ChildProcess::Kill(int signal) {
    // Until it is reaped, the child keeps its id, so the signal cannot reach another process.
    if (!Poll())
        ::kill(pid_, signal);
    int status = 0;
    while (!end_) {
        const pid_t r = waitpid(pid_, &status, 0);
        if (r == pid_)
            end_ = FromStatus(status);
        else if (r < 0 && errno != EINTR)
            end_ = ChildEnd{true, signal};  // reaped elsewhere
    }
    return *end_;
}

}  // namespace testsupport
