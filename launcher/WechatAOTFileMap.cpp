#include "launcher/WechatAOTFileMap.h"

#include <array>

#include "launcher/AOTAssemblyList.h"

namespace Quorvel::Launcher {

namespace {

// MD5 of each module's metadata file as the build writes it, in the order of
// AOTAssemblyList::All.
constexpr std::array<std::string_view, 8> kDigests = {
    "c24614437abfabd159d91688df68207f",  // QuorvelCore.dll
    "b9b9287997ff3a297586f9465fcc3a28",  // QuorvelSystem.dll
    "566d0668487979eeb9b0772616663275",  // QuorvelSystemCore.dll
    "a0e41d737a9c3d2e0680feade359122d",  // QuorvelTasks.dll
    "12b467846083b4d835d81ad6c3cd29e0",  // QuorvelEngineCore.dll
    "9ffb94ccd57b965398d79298be6c7f81",  // QuorvelEngineUI.dll
    "687b31a98ff0dd0d62f7416c7f380259",  // QuorvelStateMachine.dll
    "1ddd41c4fcc34f69b46c527bb2402a68",  // QuorvelProtobuf.dll
};
static_assert(kDigests.size() == AOTAssemblyList::All.size());

constexpr std::string_view kDllSuffix = ".dll";

}  // namespace

std::string WechatAOTFileMap::GetFileName(std::string_view dllName) {
    for (std::size_t i = 0; i < AOTAssemblyList::All.size(); ++i) {
        const std::string_view name = AOTAssemblyList::All[i];
        if (name == dllName) {
            std::string file(name.substr(0, name.size() - kDllSuffix.size()));
            file.append("_").append(kDigests[i]).append(".dll.bytes");
            return file;
        }
    }
    return std::string(dllName) + ".bytes";
}

}  // namespace Quorvel::Launcher
