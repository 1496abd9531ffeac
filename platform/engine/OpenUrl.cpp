/*
 * Checks an address and hands it to the opener that is set or, without one, to xdg-open in a child
 * process. OpenUrl refuses what IsWebUrl rejects, copies the shared opener under its mutex and
 * calls the copy after unlocking. The log lines written here show addresses only as cut by
 * UrlForLog.
 */
#include "platform/engine/OpenUrl.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/Text.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"

extern char** environ;

namespace platform {

namespace {

std::mutex& OpenerMutex() {
    static std::mutex m;
    return m;
}
// Guarded by OpenerMutex (any thread).
UrlOpener& Opener() {
    static UrlOpener opener;
    return opener;
}

void Write(LogLevel level, const std::string& line) {
    // The Player's log only on its own thread; elsewhere standard error.
    if (Player::HasCurrent() && Player::Current().MainThread().IsMainThread()) {
        // On another thread the Player could be destroyed between the check and this call.
        Player::Current().Log().Write(level, line);
    } else {
        std::cerr << line << std::endl;
    }
}

bool SpawnXdgOpen(const std::string& url) {
    std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // The error comes back as the return value, not in errno. Success means only that the child
    // was started, not that a page opened.
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        Write(LogLevel::Warning, "[OpenUrl] xdg-open could not be started (" + std::string(std::strerror(rc)) +
                                     "): " + UrlForLog(url));
        return false;
    }
    // Reaped when it ends; the caller does not wait.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait, so it is repeated; giving up would leave the ended
        // child as a zombie.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

std::string UrlForLog(std::string_view url) {
    const auto cut = url.find_first_of("?#");
    if (cut == std::string_view::npos) return std::string(url);
    // "?params=" stays visible as a marker of what was cut.
    std::string out(url.substr(0, cut));
    // "page?params=abc" becomes "page?params=", while "page?q=1" becomes "page".
    if (url.substr(cut).starts_with("?params=")) out += "?params=";
    return out;
}

bool IsWebUrl(std::string_view url) {
    const std::string lower = ToLowerAscii(url.substr(0, 8));
    std::size_t hostStart = 0;
    if (lower.starts_with("https://")) {
        hostStart = 8;
    } else if (lower.starts_with("http://")) {
        hostStart = 7;
    } else {
        return false;
    }
    if (hostStart >= url.size()) return false;
    const char c = url[hostStart];
    if (c == '/' || c == '?' || c == '#') return false;
    // No control characters or spaces anywhere: one argument, one address.
    for (const unsigned char ch : url) {
        // As unsigned char, bytes above 0x7f pass; signed ones would be negative and refused.
        if (ch <= 0x20 || ch == 0x7f) return false;
    }
    return true;
}

bool OpenUrl(std::string_view url) {
    const std::string address(url);
    if (!IsWebUrl(address)) {
        Write(LogLevel::Warning, "[OpenUrl] not an http or https address, not opened: " + UrlForLog(address));
        return false;
    }
    UrlOpener opener;
    {
        // Held only for the copy, so an opener may itself call SetUrlOpener without a deadlock,
        // and a slow one does not block other threads.
        std::lock_guard lock(OpenerMutex());
        opener = Opener();
    }
    if (opener) return opener(address);
    return SpawnXdgOpen(address);
}

void SetUrlOpener(UrlOpener opener) {
    std::lock_guard lock(OpenerMutex());
    Opener() = std::move(opener);
}

void SetUrlOpenerLogOnly() {
    SetUrlOpener([](const std::string& url) {
        Write(LogLevel::Info, "[OpenUrl] open " + UrlForLog(url));
        // Counts as handed over, so OpenUrl answers true.
        return true;
    });
}

}  // namespace platform
