#pragma once
// App and device facts the engine reports. Real values where Linux has them
// (Detect), settable for tests. Read on the main thread.
#include <string>

namespace platform {

enum class InternetReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork
};
// "NotReachable", "ReachableViaCarrierDataNetwork", "ReachableViaLocalAreaNetwork".
const char* ToString(InternetReachability r);

struct AppFacts {
    std::string appVersion = "1.0.0";  // the app's version text
    std::string deviceModel;           // e.g. from /sys/devices/virtual/dmi/id/product_name
    std::string operatingSystem;       // e.g. "Linux 6.1.0 (Debian GNU/Linux 12)"
    std::string engineVersion = "1.0.0-host";
    InternetReachability reachability = InternetReachability::ReachableViaLocalAreaNetwork;
    int screenWidth = 1920;
    int screenHeight = 1080;

    // Facts of this machine (device model, OS description, reachability).
    static AppFacts Detect();
};

}  // namespace platform
