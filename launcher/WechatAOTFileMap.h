#pragma once
// Content-addressed names of the supplementary-metadata files as the WeChat
// mini-game build stores them.
#include <string>
#include <string_view>

namespace Quorvel::Launcher {

class WechatAOTFileMap {
public:
    // "<name without .dll>_<md5 of the metadata file>.dll.bytes" for a module
    // of AOTAssemblyList::All (exact match); "<dllName>.bytes" otherwise.
    static std::string GetFileName(std::string_view dllName);
};

}  // namespace Quorvel::Launcher
