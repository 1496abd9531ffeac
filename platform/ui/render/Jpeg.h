#pragma once
// JPG of RGBA8 pixels through libturbojpeg: tightly packed rows, top-down
// as the framebuffer keeps them (TJPF_RGBA, no bottom-up flag), 4:2:0
// chroma subsampling. Any thread (each call has its own handle).
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/ui/Picture.h"

namespace platform::ui {

class JpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws JpegError when the size does not match the pixels or the encoder fails.
std::string EncodeJpg(std::span<const std::uint8_t> rgba, int width, int height, int quality);
// RGBA8 pixels of a JPG (alpha 255); throws JpegError for bytes that are
// not one (pictures beyond 16384 pixels a side are refused).
Picture DecodeJpg(const std::string& bytes);

}  // namespace platform::ui
