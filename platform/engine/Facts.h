#pragma once
// App and device facts the engine reports. Real values where Linux has them
// (Detect), settable for tests. Read on the main thread.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class SystemFiles;

// The platform the engine runs as. Declared by the player (its --platform
// flag) or by a test, never guessed from the machine.
enum class RuntimePlatform {
    Android,
    IPhonePlayer,
    LinuxPlayer,
    WebGLPlayer,
    WindowsPlayer,
    OSXPlayer,
    Editor
};
// "Android", "IPhonePlayer", "LinuxPlayer", "WebGLPlayer", "WindowsPlayer",
// "OSXPlayer", "Editor".
const char* ToString(RuntimePlatform p);
// The player flag's names: "android", "iphone", "linux", "webgl", "windows",
// "osx", "editor"; nullopt for any other text.
std::optional<RuntimePlatform> ParseRuntimePlatform(std::string_view name);

enum class InternetReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork
};
// "NotReachable", "ReachableViaCarrierDataNetwork", "ReachableViaLocalAreaNetwork".
const char* ToString(InternetReachability r);

struct AppFacts {
    std::string appVersion = "1.0.0";  // the app's version text
    std::string productName = "Thornlark";  // the app's product name (the sample game's)
    std::string deviceModel;           // e.g. from /sys/devices/virtual/dmi/id/product_name
    std::string operatingSystem;       // e.g. "Linux 6.1.0 (Debian GNU/Linux 12)"
    std::string engineVersion = "1.0.0-host";
    InternetReachability reachability = InternetReachability::ReachableViaLocalAreaNetwork;
    int screenWidth = 1920;
    int screenHeight = 1080;

    RuntimePlatform platform = RuntimePlatform::Android;
    bool isEditor = false;
    std::string engineName = "Quorvel";  // the engine's own name (crash lines)
    std::string deviceName;              // the host name
    std::string processorType;           // "model name" of /proc/cpuinfo
    int processorFrequencyMHz = 0;       // cpufreq maximum, else "cpu MHz"
    int processorCount = 1;
    int systemMemorySizeMB = 0;          // MemTotal of /proc/meminfo
    // Our software renderer.
    std::string graphicsDeviceName = "Quorvel Software Renderer";
    std::string graphicsDeviceVersion = "Software 1.0";
    std::string graphicsDeviceVendor = "Quorvel";
    int graphicsMemorySizeMB = 0;  // the software renderer draws in system memory
    // The engine's name of the system language ("English", "ChineseSimplified", ...).
    std::string systemLanguage = "English";
    bool supportsAsyncGPUReadback = true;  // its frame is read back from memory

    // Facts of this machine (device model, OS description, reachability,
    // host name, processor and memory figures).
    static AppFacts Detect();
    // The same, with the /proc and /sys figures read through `files`.
    static AppFacts Detect(const SystemFiles& files);
};

}  // namespace platform
