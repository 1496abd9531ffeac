#pragma once
// Decoded pictures: RGBA8 pixels, rows top-down. PNG files are decoded with
// libpng; picture resources ("<path>.png" under the resources root) are
// cached by file. Main thread (the cache).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, rows top-down
    bool operator==(const Picture&) const = default;
};

class PngError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws PngError for a file that is not a readable PNG.
Picture DecodePng(const std::string& bytes);
Picture ReadPngFile(const std::filesystem::path& file);
// An RGBA8 PNG of the pixels (rows top-down).
std::string EncodePng(const Picture& picture);
// Writes atomically; throws std::system_error or PngError.
void WritePngFile(const std::filesystem::path& file, const Picture& picture);

// The picture resource "<path>.png" (listed in the loaded-object registry
// as a Texture while held); null when there is none. A file that
// does not decode throws PngError naming it.
std::shared_ptr<const Picture> LoadPictureResource(std::string_view path);

}  // namespace platform::ui
