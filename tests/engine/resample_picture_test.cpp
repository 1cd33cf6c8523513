/*
 * Tests resamplePicture on pictures built pixel by pixel: flat colour must stay exact at any size,
 * shrinking must average the covered area, enlarging must be smooth and monotonic, overshoot on
 * hard edges must be clamped, and empty sizes must throw ImageError.
 */
#include "engine/resample_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace pictavo::engine {
namespace {

// Fills three bytes per pixel in channel order 0, 1, 2 from value(x, y, channel); values are cast
// to uint8_t, so callers keep them within 0 to 255.
Picture make(std::int32_t w, std::int32_t h, const std::function<int(std::int32_t, std::int32_t, int)>& value) {
    Picture p(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) p.row(y)[x * 3 + c] = static_cast<std::uint8_t>(value(x, y, c));
    return p;
}

int at(const Picture& p, std::int32_t x, std::int32_t y, int c) { return p.row(y)[x * 3 + c]; }

TEST(Resample, FlatColourStaysExactAtEverySize) {
    for (auto [w, h] : {std::pair{1, 1}, {3, 7}, {480, 360}, {1919, 1}, {2000, 1500}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // The source is 960x720 with channel values 40, 130, 220; the sizes cover shrink, enlarge,
        // 1x1 and one-row extremes, and every fifth row and column is sampled, e.g. 1919x1 checks
        // x = 0, 383, 766 and onward.
        Picture out = resamplePicture(make(960, 720, [](auto, auto, int c) { return 40 + 90 * c; }), w, h);
        ASSERT_EQ(out.width(), w);
        ASSERT_EQ(out.height(), h);
        for (std::int32_t y = 0; y < h; y += std::max(1, h / 5))
            for (std::int32_t x = 0; x < w; x += std::max(1, w / 5))
                for (int c = 0; c < 3; ++c) ASSERT_EQ(at(out, x, y, c), 40 + 90 * c);
    }
}

// 8x6 to 4x3 is an exact 2:1 both ways, so each output pixel covers two black and two white
// pixels; their mean of 127.5 may round to 127 or 128, hence the tolerance of 1.
TEST(Resample, ShrinkingAveragesTheCoveredArea) {
    // A one-pixel checkerboard halved becomes its mean grey, not a moire of black and white.
    Picture out = resamplePicture(make(8, 6, [](auto x, auto y, int) { return (x + y) % 2 ? 255 : 0; }), 4, 3);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 4; ++x) EXPECT_NEAR(at(out, x, y, 0), 128, 1);
    // A 3:1 shrink takes each output pixel from exactly its three source pixels.
    Picture row = resamplePicture(make(6, 1, [](auto x, auto, int) { return x < 3 ? 30 : 90; }), 2, 1);
    // Channel 1 is checked; make writes the same value into all three.
    EXPECT_EQ(at(row, 0, 0, 1), 30);
    EXPECT_EQ(at(row, 1, 0, 1), 90);
}

TEST(Resample, EnlargingIsSmoothAndMonotonicOnAGradient) {
    // Source values 0, 16, ..., 240 across 16 pixels, enlarged 4x in width and 2.5x in height; row
    // 2 is checked to never decrease from left to right.
    Picture out = resamplePicture(make(16, 2, [](auto x, auto, int) { return x * 16; }), 64, 5);
    for (std::int32_t x = 1; x < 64; ++x) EXPECT_GE(at(out, x, 2, 0), at(out, x - 1, 2, 0));
    EXPECT_LE(at(out, 0, 0, 0), 4);
    EXPECT_GE(at(out, 63, 4, 0), 236);
    // Interior steps are small: no blocky repetition of source pixels.
    for (std::int32_t x = 8; x < 56; ++x) EXPECT_LE(at(out, x, 0, 0) - at(out, x - 1, 0, 0), 6);
}

TEST(Resample, OvershootOnHardEdgesIsClampedAndMixedScalesWork) {
    // A hard 0-to-255 edge enlarged 100x in width while halved in height; the corner pixels must
    // come out exactly at the two extremes.
    Picture out = resamplePicture(make(4, 4, [](auto x, auto, int) { return x < 2 ? 0 : 255; }), 400, 2);
    EXPECT_EQ(at(out, 0, 0, 0), 0);
    EXPECT_EQ(at(out, 399, 1, 2), 255);
    // A zero target width and a zero-width source both throw.
    EXPECT_THROW(resamplePicture(make(4, 4, [](auto, auto, int) { return 0; }), 0, 4), ImageError);
    EXPECT_THROW(resamplePicture(Picture(0, 4), 2, 2), ImageError);
}

}  // namespace
}  // namespace pictavo::engine
