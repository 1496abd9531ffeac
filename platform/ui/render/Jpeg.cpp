/*
 * Converts between RGBA8 pixels and JPG bytes through libturbojpeg. Both directions open a handle
 * for the one call, check the size against the same side limit, run the codec and turn a failure
 * into a JpegError carrying the library's text. Handles are released on every path, exceptions
 * included.
 */
#include "platform/ui/render/Jpeg.h"

#include <turbojpeg.h>

#include <memory>

namespace platform::ui {
namespace {

struct HandleDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleDeleter>;

constexpr int kMaxSide = 16384;

std::string ErrorText(void* handle) {
    return tjGetErrorStr2(handle);
}

}  // namespace

std::string EncodeJpg(std::span<const std::uint8_t> rgba, int width, int height, int quality) {
    // The encoder is given a pointer and dimensions but no length, so a span shorter than width x
    // height x 4 would be read past its end.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        rgba.size() != static_cast<std::size_t>(width) * height * 4)
        throw JpegError("JPG: the pixels do not match " + std::to_string(width) + "x" +
                        std::to_string(height));
    Handle handle(tjInitCompress());
    if (!handle)
        throw JpegError("JPG: the encoder cannot start");
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(handle.get(), rgba.data(), width, width * 4, height, TJPF_RGBA,
                               &out, &size, TJSAMP_420, quality, 0);
    // Takes over the buffer the library allocated before rc is looked at, so it is freed on the
    // throw below too.
    std::unique_ptr<unsigned char, decltype(&tjFree)> held(out, &tjFree);
    if (rc != 0)
        throw JpegError("JPG: " + ErrorText(handle.get()));
    return std::string(reinterpret_cast<const char*>(out), size);
}

Picture DecodeJpg(const std::string& bytes) {
    Handle handle(tjInitDecompress());
    if (!handle)
        throw JpegError("JPG: the decoder cannot start");
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // The header alone gives the size, so the limit is checked before memory for the pixels is
    // allocated.
    if (tjDecompressHeader3(handle.get(), data, bytes.size(), &width, &height, &subsampling,
                            &colorspace) != 0)
        throw JpegError("JPG: " + ErrorText(handle.get()));
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        throw JpegError("JPG: unsupported size");
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    if (tjDecompress2(handle.get(), data, bytes.size(), picture.rgba.data(), width, width * 4,
                      height, TJPF_RGBA, 0) != 0)
        throw JpegError("JPG: " + ErrorText(handle.get()));
    return picture;
}

}  // namespace platform::ui
