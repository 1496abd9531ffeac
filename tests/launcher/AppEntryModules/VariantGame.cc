// Game-logic modules with parts of the hand-over contract missing or broken,
// for the boot tests. One source, built once per variant:
//   VARIANT_NO_STATE   GameEntry.Start only (no GameEntryState)
//   VARIANT_NO_ENTRY   GameEntryState only (no GameEntry)
//   VARIANT_NO_START   GameEntryState and a GameEntry without Start
//   VARIANT_THROWING   GameEntry.Start throws
//   VARIANT_IMPOSTOR   a complete module that must never be run
// Start writes "[<variant>] Start" to the player's log.
#include <stdexcept>
#include <string>

#include "platform/engine/Player.h"
#include "platform/modules/ModuleDescriptor.h"

namespace {

#if defined(VARIANT_NO_STATE)
constexpr const char* kName = "NoStateGame";
#elif defined(VARIANT_NO_ENTRY)
constexpr const char* kName = "NoEntryGame";
#elif defined(VARIANT_NO_START)
constexpr const char* kName = "NoStartGame";
#elif defined(VARIANT_THROWING)
constexpr const char* kName = "ThrowingGame";
#elif defined(VARIANT_IMPOSTOR)
constexpr const char* kName = "ImpostorGame";
#else
#error "define one VARIANT_*"
#endif

std::string channel;

void Start() {
#if defined(VARIANT_THROWING)
    throw std::runtime_error("game start failed");
#else
    platform::Player::Current().Log().Log(std::string("[") + kName + "] Start");
#endif
}

const QuorvelPropertyDescriptor kStateProperties[] = {
    {"Channel", QUORVEL_VALUE_TEXT, [](const char* s, size_t n) { channel.assign(s, n); },
     [] { return channel.c_str(); }, nullptr, nullptr},
};
#if defined(VARIANT_NO_START)
const QuorvelMethodDescriptor kEntryMethods[] = {{"Begin", Start}};
#else
const QuorvelMethodDescriptor kEntryMethods[] = {{"Start", Start}};
#endif

const QuorvelTypeDescriptor kTypes[] = {
#if !defined(VARIANT_NO_STATE)
    {"GameEntryState", kStateProperties, 1, nullptr, 0},
#endif
#if !defined(VARIANT_NO_ENTRY)
    {"GameEntry", nullptr, 0, kEntryMethods, 1},
#endif
};

const std::string kFullName = std::string(kName) + ", Version=1.0.0";
const QuorvelModuleDescriptor kModule = {QUORVEL_MODULE_MAGIC, QUORVEL_MODULE_ABI_VERSION,
                                         kFullName.c_str(), kTypes,
                                         sizeof(kTypes) / sizeof(kTypes[0])};

}  // namespace

extern "C" QUORVEL_EXPORT const QuorvelModuleDescriptor* quorvel_module_descriptor() {
    return &kModule;
}
