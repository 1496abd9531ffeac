#pragma once
// Constants of the build that identify this app to its servers.

namespace Quorvel::Launcher {

struct AppChannel {
    // Distribution-channel code.
    static constexpr const char* Channel = "velmarsk";
    // The launcher's app version.
    static constexpr int AppVersion = 9;
};

}  // namespace Quorvel::Launcher
