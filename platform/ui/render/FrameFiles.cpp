/*
 * Names a rendered frame's PNG and writes it, creating the folder first if it does not exist yet.
 */
#include "platform/ui/render/FrameFiles.h"

#include <cstdio>

namespace platform::ui {

std::filesystem::path FrameFilePath(const std::filesystem::path& folder, const RenderedFrame& frame,
                                    const std::string& shotName) {
    if (!shotName.empty())
        return folder / ("shot-" + shotName + ".png");
    char name[32];
    // Frame 42 becomes frame-000042.png; longer ids just widen the name, and the longest 64-bit
    // value still fits the 32 bytes.
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(frame.frameId));
    return folder / name;
}

std::filesystem::path WriteFrameFile(const std::filesystem::path& folder, const RenderedFrame& frame,
                                     const std::string& shotName) {
    std::filesystem::create_directories(folder);
    const auto file = FrameFilePath(folder, frame, shotName);
    WritePngFile(file, frame.pixels);
    return file;
}

}  // namespace platform::ui
