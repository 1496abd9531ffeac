#pragma once
// Rendered frames as PNG files: "<folder>/frame-<frame id, 6 digits>.png",
// or "<folder>/shot-<name>.png" for a named shot.
#include <filesystem>
#include <string>

#include "platform/ui/render/SoftwareRenderer.h"

namespace platform::ui {

std::filesystem::path FrameFilePath(const std::filesystem::path& folder, const RenderedFrame& frame,
                                    const std::string& shotName = {});
// Writes the frame (atomically); the file written. Throws std::system_error
// or PngError.
std::filesystem::path WriteFrameFile(const std::filesystem::path& folder, const RenderedFrame& frame,
                                     const std::string& shotName = {});

}  // namespace platform::ui
