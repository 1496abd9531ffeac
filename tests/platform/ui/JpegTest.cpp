// JPG through libturbojpeg: rows top-down as the framebuffer keeps them
// (the top half stays the top half), colours close after quality 50, size
// mismatches and bytes that are not a JPG are clear errors.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/render/Jpeg.h"

namespace {

using platform::ui::DecodeJpg;
using platform::ui::EncodeJpg;
using platform::ui::JpegError;

// Top half red, bottom half blue, alpha 255.
std::vector<std::uint8_t> Halves(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool top = y < height / 2;
            p[0] = top ? 220 : 10;
            p[1] = 20;
            p[2] = top ? 10 : 230;
            p[3] = 255;
        }
    return rgba;
}

TEST(Jpeg, EncodesTopDownRowsThatDecodeCloseToTheOriginal) {
    const int w = 64, h = 48;
    const auto jpg = EncodeJpg(Halves(w, h), w, h, 50);
    ASSERT_GE(jpg.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(jpg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpg[1]), 0xD8);
    const auto picture = DecodeJpg(jpg);
    EXPECT_EQ(picture.width, w);
    EXPECT_EQ(picture.height, h);
    const auto at = [&](int x, int y) { return &picture.rgba[(static_cast<std::size_t>(y) * w + x) * 4]; };
    // Away from the edge between the halves.
    EXPECT_NEAR(at(32, 8)[0], 220, 20);
    EXPECT_NEAR(at(32, 8)[2], 10, 20);
    EXPECT_NEAR(at(32, 40)[0], 10, 20);
    EXPECT_NEAR(at(32, 40)[2], 230, 20);
    EXPECT_EQ(at(0, 0)[3], 255);
}

TEST(Jpeg, BadInputIsAJpegError) {
    const auto pixels = Halves(8, 8);
    EXPECT_THROW(EncodeJpg(pixels, 8, 7, 50), JpegError);
    EXPECT_THROW(EncodeJpg(pixels, 0, 0, 50), JpegError);
    EXPECT_THROW(EncodeJpg(std::vector<std::uint8_t>(20000 * 4 * 1), 20000, 1, 50), JpegError);
    EXPECT_THROW(DecodeJpg("not a jpg"), JpegError);
    auto jpg = EncodeJpg(pixels, 8, 8, 50);
    jpg.resize(jpg.size() / 3);
    EXPECT_THROW(DecodeJpg(jpg), JpegError);
}

}  // namespace
